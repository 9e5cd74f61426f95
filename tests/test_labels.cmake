# Where each test program runs, as ctest labels: the Linux build labels every
# test with these, and the Windows build keeps only the programs labelled
# `unit` (besides its own tests/windows/). `ctest -L unit` selects by label;
# the test presets in CMakePresets.json name the usual selections.
#   unit     in-process tests of the portable core, built for both targets
#   posix    in-process tests that need POSIX (file modes, fork, named pipes,
#            signals) or the Linux build's fake stations (cpp-httplib, OpenSSL)
#   e2e      start the built program (the bridge, the terminal interface)
#   window   open a window on a virtual X display (Xvfb)
#   wine     start the Windows build's programs under Wine
#   clients  run the real Claude Code and Codex (tests/clients)
#   page     the page in Chromium against the real core (tests/page)
#   fuzz     one replay of a fuzz target's seeds (fuzz/)
#   windows  the Windows build's own tests (tests/windows/), under Wine

# The programs whose names do not say where they run.
set(TARVOX_POSIX_TESTS
  catalog_request_test discover_models_test page_serving_test)
set(TARVOX_E2E_TESTS
  bridge_output_test cli_test)

function(tarvox_test_labels test_name out_var)
  set(labels)
  if(test_name MATCHES "_posix_test$" OR test_name IN_LIST TARVOX_POSIX_TESTS)
    list(APPEND labels posix)
  endif()
  if(test_name MATCHES "_e2e_test$" OR test_name IN_LIST TARVOX_E2E_TESTS)
    list(APPEND labels e2e)
  endif()
  if(test_name MATCHES "^wine_")
    list(APPEND labels wine)
  endif()
  if(test_name MATCHES "window|webview")
    list(APPEND labels window)
  endif()
  if(test_name MATCHES "clients")
    list(APPEND labels clients)
  endif()
  if(NOT labels)
    set(labels unit)
  endif()
  # A test under Wine carries that one label: it travels to the discovered
  # tests beside the Wine lock in one flat list of properties, where a second
  # label would be read as a property name and the lock lost.
  if("wine" IN_LIST labels)
    set(labels wine)
  endif()
  set(${out_var} ${labels} PARENT_SCOPE)
endfunction()
