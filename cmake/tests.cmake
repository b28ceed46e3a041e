# The tests. They need GoogleTest; without it the program and the board
# writer still build (`make test` installs it first). A Windows build
# compiles it from Debian's sources with the cross compiler. Included by
# CMakeLists.txt when FYLOX_TESTS is on.
if(WIN32)
  set(FYLOX_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources")
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${FYLOX_GTEST_SOURCE} googletest EXCLUDE_FROM_ALL)
  add_library(GTest::gtest ALIAS gtest)
  add_library(GTest::gtest_main ALIAS gtest_main)
else()
  find_package(GTest)
endif()
if(NOT WIN32 AND NOT GTest_FOUND)
  message(WARNING "GoogleTest not found: the tests are not built")
else()
enable_testing()
include(GoogleTest)

# The platform layer again, with the hooks through which a test plans file
# faults (platform/testing/file_faults.h), built as the shipped one is.
add_library(fylox_platform_hooked STATIC
  ${FYLOX_PLATFORM_SOURCES}
  platform/testing/file_faults.cc
)
target_compile_definitions(fylox_platform_hooked PRIVATE FYLOX_TEST_HOOKS)
target_compile_options(fylox_platform_hooked
  PRIVATE $<TARGET_PROPERTY:fylox_platform,COMPILE_OPTIONS>)
if(NOT WIN32)
  target_link_libraries(fylox_platform_hooked PUBLIC Threads::Threads)
endif()
target_include_directories(fylox_platform_hooked
  PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})

# Test helpers: a model of the PC screen and of a terminal, expected console
# scripts, board fixtures and child processes.
add_library(fylox_testkit STATIC
  tests/area_rows.cc
  tests/board_files.cc
  tests/child_process-${FYLOX_PLATFORM}.cc
  tests/console_script.cc
  tests/open_board.cc
  tests/output_capture.cc
  tests/page_parts.cc
  tests/screen.cc
  tests/string_sink.cc
)
target_link_libraries(fylox_testkit
  PUBLIC fylox_logic fylox_platform_hooked fylox_board_records GTest::gtest)
if(NOT WIN32)
  target_link_libraries(fylox_testkit PUBLIC util)
endif()

# The unit tests that hold on every system, then those of the POSIX layer.
# Those of what runs on several threads (the scan's shares, the work queue,
# the listing over both, the reports flushed together, the threads' start)
# are a program of their own, so that its label, `thread`, says which they
# are: `make test-thread` runs it under ThreadSanitizer.
set(FYLOX_UNIT_TESTS
  app/input_failures_test.cc
  app/check_test.cc
  app/command_line_test.cc
  console/console_test.cc
  console/messages_test.cc
  console/words_test.cc
  input/area_findings_test.cc
  input/area_titles_test.cc
  input/conference_test.cc
  input/dos_text_test.cc
  input/input_files_test.cc
  input/input_findings_test.cc
  platform/text/cp437_test.cc
  platform/text/log_filter_test.cc
  platform/replacement_writes_test.cc
  platform/temporary_name_test.cc
  report/board_table_test.cc
  report/conference_table_test.cc
  report/grouped_number_test.cc
  report/json_files_test.cc
  report/planned_totals_test.cc
  report/set_limits_test.cc
  report/web_page_test.cc
  stats/area_table_test.cc
  stats/code_key_test.cc
  stats/code_tallies_test.cc
)
set(FYLOX_THREAD_TESTS
  app/listing_test.cc
  input/filebase_scan_test.cc
  platform/parallel_test.cc
  report/report_files_test.cc
)
if(WIN32)
  list(APPEND FYLOX_UNIT_TESTS platform/win32/platform_win32_test.cc)
else()
  list(APPEND FYLOX_UNIT_TESTS
    platform/file_replacement_test.cc
    platform/file_test.cc
    platform/log_file_test.cc
    platform/process_test.cc
    platform/program_path_test.cc
    platform/terminal_test.cc
    platform/posix/termination_signals-posix_test.cc
  )
  list(APPEND FYLOX_THREAD_TESTS platform/thread_signals_test.cc)
endif()
add_executable(fylox_unit_tests ${FYLOX_UNIT_TESTS})
target_link_libraries(fylox_unit_tests PRIVATE fylox_testkit GTest::gtest_main)
add_executable(fylox_thread_tests ${FYLOX_THREAD_TESTS})
target_link_libraries(fylox_thread_tests
  PRIVATE fylox_testkit GTest::gtest_main)

# The scan's portable path, which processors without SSE2 take, tested here
# too: its own copy of the scan replaces the library's. It is the same on
# every system, so Linux runs it.
if(NOT WIN32)
  add_executable(fylox_portable_scan_tests
    input/filebase_scan.cc input/filebase_scan_test.cc)
  target_compile_definitions(fylox_portable_scan_tests
    PRIVATE FYLOX_PORTABLE_SCAN)
  target_link_libraries(fylox_portable_scan_tests
    PRIVATE fylox_testkit GTest::gtest_main)
endif()

# The end-to-end tests: each program runs the built program (and the board
# writer) on boards of its own. Those under faults, signals and limits are a
# program of their own, labelled `fault`.
set(FYLOX_END_TO_END_TESTS
  tests/board_run_test.cc
  tests/board_set_test.cc
  tests/command_line_test.cc
  tests/display_files_test.cc
  tests/end_to_end_test.cc
)
if(NOT WIN32)
  list(APPEND FYLOX_END_TO_END_TESTS
    tests/browser_test.cc
    tests/check_guard_test.cc
    tests/documents_test.cc
    tests/nightly_test.cc
    tests/run_log_test.cc
    tests/terminal_end_to_end_test.cc
    tests/unchanged_files_test.cc
  )
  # A system that is slow, or lacks a call, where the tests need one: put
  # before the C library into the program they run. Never sanitized: it runs
  # inside a program that may be.
  add_library(fylox_system_shim MODULE tests/system_shim.cc)
  target_compile_options(fylox_system_shim PRIVATE -fno-sanitize=all)
  target_link_options(fylox_system_shim PRIVATE -fno-sanitize=all)
  target_link_libraries(fylox_system_shim PRIVATE dl)
endif()
function(fylox_end_to_end_program target)
  add_executable(${target} tests/e2e_board.cc ${ARGN})
  target_link_libraries(${target} PRIVATE fylox_testkit GTest::gtest_main)
  target_compile_definitions(${target}
    PRIVATE FYLOX_BINARY="$<TARGET_FILE:fylox>"
            FYLOX_BOARD_WRITER="$<TARGET_FILE:fylox-board>"
            FYLOX_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
  add_dependencies(${target} fylox fylox-board)
  if(NOT WIN32)
    add_dependencies(${target} fylox_system_shim)
    target_compile_definitions(${target}
      PRIVATE FYLOX_SYSTEM_SHIM="$<TARGET_FILE:fylox_system_shim>")
  endif()
  if(FYLOX_SANITIZE)
    target_compile_definitions(${target} PRIVATE FYLOX_SANITIZED)
  endif()
endfunction()
fylox_end_to_end_program(fylox_end_to_end_tests ${FYLOX_END_TO_END_TESTS})
if(NOT WIN32)
  fylox_end_to_end_program(fylox_fault_tests tests/fault_test.cc)
endif()

if(NOT WIN32)
  # The Windows build's console under Wine on a terminal, held to this
  # build's screen. `make test-windows` runs it with the Windows program;
  # without that it is skipped.
  add_executable(fylox_windows_console_tests
    tests/e2e_board.cc
    tests/windows_console_test.cc
  )
  target_link_libraries(fylox_windows_console_tests
    PRIVATE fylox_testkit GTest::gtest_main)
  target_compile_definitions(fylox_windows_console_tests
    PRIVATE FYLOX_BINARY="$<TARGET_FILE:fylox>")
  add_dependencies(fylox_windows_console_tests fylox)

  # What a run on a terminal shows, as an ANSI file for the README's
  # picture (`make report-image`).
  add_executable(fylox-console-picture tests/console_picture.cc)
  target_link_libraries(fylox-console-picture PRIVATE fylox_testkit)
endif()

# Each test has one label, for `ctest -L`: `unit`, `thread` (the unit tests
# of what runs on several threads), `e2e`, `fault` (the built program under
# faults), `wine` (what runs the Windows build under Wine, each program
# whole there, where it also bears the label of what it holds).
if(WIN32)
  # Run whole under Wine by `make test-windows`.
  add_test(NAME unit_tests COMMAND fylox_unit_tests)
  add_test(NAME thread_tests COMMAND fylox_thread_tests)
  add_test(NAME end_to_end_tests COMMAND fylox_end_to_end_tests)
  set_tests_properties(unit_tests PROPERTIES LABELS "wine;unit")
  set_tests_properties(thread_tests PROPERTIES LABELS "wine;thread")
  set_tests_properties(end_to_end_tests PROPERTIES LABELS "wine;e2e")
else()
  # A test that hangs (a program waiting on a FIFO, say) fails in time.
  gtest_discover_tests(fylox_unit_tests
    PROPERTIES TIMEOUT 120 LABELS unit)
  gtest_discover_tests(fylox_thread_tests
    PROPERTIES TIMEOUT 120 LABELS thread)
  gtest_discover_tests(fylox_portable_scan_tests
    TEST_PREFIX portable. PROPERTIES TIMEOUT 120 LABELS thread)
  gtest_discover_tests(fylox_end_to_end_tests
    PROPERTIES TIMEOUT 300 LABELS e2e)
  gtest_discover_tests(fylox_fault_tests
    PROPERTIES TIMEOUT 300 LABELS fault)
  gtest_discover_tests(fylox_windows_console_tests
    PROPERTIES TIMEOUT 300 LABELS wine)
  # The program as shipped carries none of the file fault plan.
  add_test(NAME program_has_no_fault_plan
    COMMAND sh -c "! nm -C \"$1\" | grep -i file_fault" sh $<TARGET_FILE:fylox>)
  set_tests_properties(program_has_no_fault_plan PROPERTIES LABELS unit)
endif()
endif()
