# Tests that compare layouts, pixels or text widths must not see the fonts a
# machine happens to have (a CJK fallback font widens every Chinese character).
# The test programs run with a fontconfig file of their own: it knows only the
# font files of the font packages in scripts/packages.txt (linked into one
# folder, as a package folder may hold files of other packages too), fontconfig's
# standard rules and those packages' own rules, and keeps its cache in the
# build folder. Neither the machine's local rules nor the user's are read.
function(tavolin_test_fonts packages_file out_dir out_var)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${packages_file})
  file(STRINGS ${packages_file} _packages REGEX "^fonts-[^ #]+$")
  set(_listed "")
  if(_packages)
    execute_process(COMMAND dpkg-query -L ${_packages}
                    OUTPUT_VARIABLE _listed ERROR_VARIABLE _err RESULT_VARIABLE _rc)
    if(NOT _rc EQUAL 0)
      message(WARNING "Test fonts: dpkg-query could not list ${_packages} (${_err}); "
                      "install them, or the tests that compare layouts will fail")
    endif()
  endif()
  string(REPLACE "\n" ";" _listed "${_listed}")
  set(_font_dir ${out_dir}/files)
  file(REMOVE_RECURSE ${_font_dir})
  file(MAKE_DIRECTORY ${_font_dir} ${out_dir}/cache)
  set(_rules "")
  set(_count 0)
  foreach(_f IN LISTS _listed)
    if(_f MATCHES "\\.([Tt][Tt][FfCc]|[Oo][Tt][FfCc]|[Pp][Ff][Bb])$" AND EXISTS "${_f}"
       AND NOT IS_DIRECTORY "${_f}")
      get_filename_component(_name ${_f} NAME)
      file(CREATE_LINK ${_f} ${_font_dir}/${_name} SYMBOLIC)
      math(EXPR _count "${_count} + 1")
    elseif(_f MATCHES "^/etc/fonts/conf\\.avail/.*\\.conf$" AND EXISTS "${_f}")
      get_filename_component(_name ${_f} NAME)
      list(APPEND _rules "${_name}|${_f}")
    endif()
  endforeach()
  if(_count EQUAL 0)
    message(WARNING "Test fonts: no font files of ${_packages} found")
  endif()
  # fontconfig's own rules as a fresh Debian install enables them; the
  # rendering ones (hinting, antialiasing) are fixed here as well.
  set(_standard 10-hinting-slight 10-scale-bitmap-fonts 10-yes-antialias 11-lcdfilter-default
      20-unhint-small-vera 30-metric-aliases 40-nonlatin 45-generic 45-latin 48-spacing
      49-sansserif 60-generic 60-latin 65-fonts-persian 65-nonlatin 69-unifont 70-no-bitmaps
      80-delicious 90-synthetic)
  foreach(_r IN LISTS _standard)
    list(APPEND _rules "${_r}.conf|/usr/share/fontconfig/conf.avail/${_r}.conf")
  endforeach()
  # In the order of their names, as fontconfig reads a folder of rules.
  list(SORT _rules)
  set(_includes "")
  foreach(_r IN LISTS _rules)
    string(REGEX REPLACE "^[^|]*\\|" "" _path "${_r}")
    string(APPEND _includes "  <include ignore_missing=\"yes\">${_path}</include>\n")
  endforeach()
  file(WRITE ${out_dir}/fonts.conf
"<?xml version=\"1.0\"?>
<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">
<!-- Written by the build for the test programs; see tests/cmake/TestFonts.cmake. -->
<fontconfig>
  <dir>${_font_dir}</dir>
  <cachedir>${out_dir}/cache</cachedir>
  <!-- The old spellings of the generic names. -->
  <match target=\"pattern\">
    <test qual=\"any\" name=\"family\"><string>mono</string></test>
    <edit name=\"family\" mode=\"assign\" binding=\"same\"><string>monospace</string></edit>
  </match>
  <match target=\"pattern\">
    <test qual=\"any\" name=\"family\"><string>sans serif</string></test>
    <edit name=\"family\" mode=\"assign\" binding=\"same\"><string>sans-serif</string></edit>
  </match>
  <match target=\"pattern\">
    <test qual=\"any\" name=\"family\"><string>sans</string></test>
    <edit name=\"family\" mode=\"assign\" binding=\"same\"><string>sans-serif</string></edit>
  </match>
${_includes}</fontconfig>
")
  set(${out_var} ${out_dir}/fonts.conf PARENT_SCOPE)
  # For tests added outside tests/.
  set_property(GLOBAL PROPERTY TAVOLIN_TEST_FONTCONFIG ${out_dir}/fonts.conf)
endfunction()
