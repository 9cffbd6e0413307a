# The options the tests of a sanitizer build (TAVOLIN_SANITIZE) run with:
# the first finding of AddressSanitizer or UndefinedBehaviorSanitizer ends
# the test program with a failure, and so does memory of ours left unfreed
# at its end. Leaks of the libraries below us that keep what they made for
# the whole process (fontconfig, the browser engine, the window system)
# are named in LeakSuppressions.txt; none of them names our code.
set(_dir ${CMAKE_CURRENT_LIST_DIR})
set(TAVOLIN_SANITIZER_ENVIRONMENT
  "ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=0:strict_string_checks=0:allocator_may_return_null=1"
  "UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1"
  "LSAN_OPTIONS=suppressions=${_dir}/LeakSuppressions.txt:print_suppressions=0")
# Qt WebEngine frees its page objects (WebContentsAdapter) through a pointer
# whose type has another size than the one it made, which AddressSanitizer
# reports on every page closed. The test programs of the layers that hold
# browser pages run without that one check; the layers below keep it.
set(TAVOLIN_SANITIZER_BROWSER_ENVIRONMENT ${TAVOLIN_SANITIZER_ENVIRONMENT})
list(TRANSFORM TAVOLIN_SANITIZER_BROWSER_ENVIRONMENT REPLACE "^ASAN_OPTIONS=(.*)$"
     "ASAN_OPTIONS=\\1:new_delete_type_mismatch=0")
