# Runs tavolin-rvf on the text-box fixtures: cmake -DTOOL=... -DFIXTURES=... -DWORK=... -P check_tool.cmake
function(run_tool expected_rc out_var err_var)
  execute_process(COMMAND ${TOOL} ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL expected_rc)
    message(FATAL_ERROR "tavolin-rvf ${ARGN}: exit ${rc}, expected ${expected_rc}\n${out}\n${err}")
  endif()
  set(${out_var} "${out}" PARENT_SCOPE)
  set(${err_var} "${err}" PARENT_SCOPE)
endfunction()

function(expect_contains text needle)
  string(FIND "${text}" "${needle}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "missing \"${needle}\" in:\n${text}")
  endif()
endfunction()

file(MAKE_DIRECTORY ${WORK})

# A site whose documents all load.
run_tool(0 out err dump ${FIXTURES}/textboxes_ok.wss)
expect_contains("${out}" "object g_text1 (text, shared)")
expect_contains("${out}" "item 2 text style 1 ansi \" and a link\" tag \"url=http://www.example.org/a&20b,linktarget=_blank,title=More\" hint \"tip\"")
expect_contains("${out}" "item 0 table \"table1\" 2x2 [0,0 1x1 \"a\"] [0,1 1x1 \"b\"] [1,0 1x1 \"c\"] [1,1 1x1 \"d\"]")
expect_contains("${out}" "object text2 (text, page index)\n  empty")

# One broken document: its id and the reason, exit status 1.
run_tool(1 out err dump ${FIXTURES}/textboxes.wss)
expect_contains("${err}" "marquee1: record of kind 0 at byte 8")

# Resave: the new site lists the same documents, and saving it again gives
# the same file.
run_tool(0 out err resave ${FIXTURES}/textboxes_ok.wss ${WORK}/once.wss)
# Both HTML forms are written again from the document.
file(READ ${WORK}/once.wss site)
expect_contains("${site}" "&lt;FONT style=\"font-size:13px\" color=\"#000000\" face=\"Arial\"&gt;")
expect_contains("${site}" "&lt;div class=\"tvld\"&gt;")
expect_contains("${site}" "&lt;a href=\"http://www.example.org/a b\" title=\"More\" target=\"_blank\"&gt;")
expect_contains("${site}" "src=\"file:////home/user/pic.png\"")
expect_contains("${site}" "src=\"images:////home/user/pic.png\"")
run_tool(0 dump_in err dump ${FIXTURES}/textboxes_ok.wss)
run_tool(0 dump_once err dump ${WORK}/once.wss)
if(NOT dump_in STREQUAL dump_once)
  message(FATAL_ERROR "resaved documents differ:\n${dump_in}\n---\n${dump_once}")
endif()
# Both HTML texts of every text box are written by the engine.
file(READ ${WORK}/once.wss once_text)
expect_contains("${once_text}" "<exportcode>&lt;div class=\"tvld\"&gt;")
expect_contains("${once_text}" "<htmlcode>&lt;FONT style=\"font-size:13px\" color=\"#000000\" face=\"Arial\"&gt;")
expect_contains("${once_text}" "src=\"images:////home/user/pic.png\"")
run_tool(0 out err resave ${WORK}/once.wss ${WORK}/twice.wss)
file(READ ${WORK}/once.wss once)
file(READ ${WORK}/twice.wss twice)
if(NOT once STREQUAL twice)
  message(FATAL_ERROR "a second resave changed the site file")
endif()
run_tool(1 out err resave ${FIXTURES}/textboxes.wss ${WORK}/broken.wss)
expect_contains("${err}" "marquee1:")
run_tool(2 out err dump)

# Text boxes as the text-box editor wrote them (a link, a tab, bold 14 pt,
# lists; one stored without its styles, as hand-made files are): a resave
# writes the same design-view and export HTML and keeps every document's
# meaning.
set(made ${FIXTURES}/textboxes_editor.wss)
run_tool(0 out err resave ${made} ${WORK}/editor.wss)
file(READ ${made} before)
file(READ ${WORK}/editor.wss after)
# Entities hold ";", which would split CMake lists.
string(REPLACE ";" "|" before "${before}")
string(REPLACE ";" "|" after_list "${after}")
foreach(part htmlcode exportcode)
  string(REGEX MATCHALL "<${part}>[^<]*</${part}>" was "${before}")
  string(REGEX MATCHALL "<${part}>[^<]*</${part}>" now "${after_list}")
  list(LENGTH was count)
  if(NOT count EQUAL 3)
    message(FATAL_ERROR "expected 3 ${part} texts in the fixture, found ${count}")
  endif()
  if(NOT was STREQUAL now)
    message(FATAL_ERROR "resave changed ${part}:\n${was}\n---\n${now}")
  endif()
endforeach()
expect_contains("${after}" "World&lt;a href=\"http://www.example.org/a b\" title=\"More\" target=\"_blank\"&gt; and a link&lt;/a&gt;")
expect_contains("${after}" "&lt;B&gt;Name&lt;/B&gt;&lt;/font&gt; &amp;nbsp; &amp;nbsp;Value")
run_tool(0 dump_before err dump ${made})
run_tool(0 dump_after err dump ${WORK}/editor.wss)
if(NOT dump_before STREQUAL dump_after)
  message(FATAL_ERROR "resave changed a document:\n${dump_before}\n---\n${dump_after}")
endif()
expect_contains("${dump_after}" "text style 1 ansi \" and a link\" tag \"url=http://www.example.org/a&20b")
expect_contains("${dump_after}" "1 \"Jump 1\" font \"Arial\" size 10 style 4")

# fromhtml: text boxes kept only as HTML (a hand-written site, a template)
# get the document the editor reads from their HTML, which is laid out to
# size the box; a box with a document keeps it, and so does the preview.
set(html ${FIXTURES}/textboxes_html.wss)
run_tool(0 out err dump ${html})
expect_contains("${out}" "object text1 (text, page index)\n  empty")
expect_contains("${out}" "object g_text1 (text, shared)\n  empty")
run_tool(0 out err fromhtml ${html} ${WORK}/fromhtml.wss)
run_tool(0 out err dump ${WORK}/fromhtml.wss)
foreach(words "\"Shared footer\"" "\"Heading\"" "\"First line\"" "\"Привет\"" "\" and a link\"")
  expect_contains("${out}" "${words}")
endforeach()
string(FIND "${out}" "empty" at)
if(NOT at EQUAL -1)
  message(FATAL_ERROR "a text box kept only as HTML is still without a document:\n${out}")
endif()
file(READ ${WORK}/fromhtml.wss converted)
expect_contains("${converted}" "templatepreview=\"R0lGODlhAQABAIAAAP///wAAACwAAAAAAQABAAACAkQBADs=\"")
# Made again from its own output, nothing changes.
run_tool(0 out err fromhtml ${WORK}/fromhtml.wss ${WORK}/fromhtml2.wss)
run_tool(0 dump_once err dump ${WORK}/fromhtml.wss)
run_tool(0 dump_twice err dump ${WORK}/fromhtml2.wss)
if(NOT dump_once STREQUAL dump_twice)
  message(FATAL_ERROR "fromhtml changed documents it had made:\n${dump_once}\n---\n${dump_twice}")
endif()
run_tool(2 out err fromhtml ${WORK}/missing.wss ${WORK}/never.wss)
if(EXISTS ${WORK}/never.wss)
  message(FATAL_ERROR "fromhtml wrote a site for a file that is not there")
endif()

# text: a stored document of the lines given, which a site reads back.
run_tool(0 out err text ${WORK}/lines.dat "First line" "Second line")
file(READ ${WORK}/lines.dat stored)
file(WRITE ${WORK}/lines.wss "<?xml version=\"1.0\" encoding=\"UTF-8\"?>
<site version=\"3.0\">
  <components/>
  <page id=\"p1\" name=\"index\" ext=\".html\" pageindex=\"0\">
    <body>
      <Component type=\"2\" id=\"lines\" left=\"0\" top=\"0\" width=\"200\" height=\"50\" newcode=\"1\"><rvf>${stored}</rvf></Component>
    </body>
  </page>
</site>
")
run_tool(0 out err dump ${WORK}/lines.wss)
expect_contains("${out}" "\"First line\"")
expect_contains("${out}" "\"Second line\"")
expect_contains("${out}" "font \"Arial\" size 10")
run_tool(2 out err text ${WORK}/no-lines.dat)
