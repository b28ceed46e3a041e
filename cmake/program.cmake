# The program, the board writer, the benchmarks, and installing and packaging
# them. Included by CMakeLists.txt unless FYLOX_FUZZ is on.

# The program's logic, and the platform layer under it as it ships; the
# tests link the same logic over the platform layer with its test hooks
# (cmake/tests.cmake), so that nothing only a test needs is in the program.
set(FYLOX_PLATFORM_SOURCES
  ${FYLOX_PORTABLE_PLATFORM_SOURCES}
  ${FYLOX_SYSTEM_SOURCES}
  platform/standard_output.cc
)
add_library(fylox_logic STATIC ${FYLOX_LOGIC_SOURCES})
target_include_directories(fylox_logic PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
add_library(fylox_platform STATIC ${FYLOX_PLATFORM_SOURCES})
target_include_directories(fylox_platform PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
if(NOT WIN32)
  find_package(Threads REQUIRED)
  target_link_libraries(fylox_platform PUBLIC Threads::Threads)
endif()
add_library(fylox_core INTERFACE)
target_link_libraries(fylox_core INTERFACE fylox_logic fylox_platform)

add_executable(fylox app/main.cc)
target_link_libraries(fylox PRIVATE fylox_core)
# Hardened as Debian builds its packages: checked buffer functions, a stack
# protector, and relocations read-only and bound at start. Not with a
# sanitizer, which brings checks of its own, nor where no optimiser runs.
if(NOT WIN32 AND NOT FYLOX_SANITIZE AND NOT FYLOX_THREAD_SANITIZE)
  foreach(target fylox_logic fylox_platform fylox)
    target_compile_options(${target} PRIVATE -fstack-protector-strong
      "$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
  endforeach()
  target_link_options(fylox PRIVATE -Wl,-z,relro,-z,now)
endif()
if(NOT WIN32 AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # The little the program takes from the C++ runtime is linked in: loading
  # its shared libraries took longer than a run on a small board does.
  target_link_options(fylox PRIVATE -static-libstdc++ -static-libgcc)
endif()

# The board writer: sample boards for the demo and large filebases for the
# benchmarks. Its record writers are shared with the tests' fixtures.
add_library(fylox_board_records STATIC tools/board_records.cc)
target_include_directories(fylox_board_records PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
add_executable(fylox-board tools/board_writer.cc)
target_link_libraries(fylox-board PRIVATE fylox_board_records)

# Benchmarks (`make bench`, POSIX): a runner that times whole runs of a
# command, the floor of reading a filebase on threads, the floor of durable
# replacements, and a micro-benchmark of the scan's inner step when Google
# Benchmark is there.
if(NOT WIN32)
  add_executable(fylox_run_once bench/run_once.cc)
  target_link_libraries(fylox_run_once PRIVATE util)
  add_executable(fylox_read_floor bench/read_floor.cc)
  find_package(Threads REQUIRED)
  target_link_libraries(fylox_read_floor PRIVATE Threads::Threads)
  # The disk's cost of durable replacements without the program.
  enable_language(C)
  add_executable(fylox_durable_floor tools/durable_floor.c)
  target_link_libraries(fylox_durable_floor PRIVATE Threads::Threads)
  find_package(benchmark QUIET)
  if(benchmark_FOUND)
    add_executable(fylox_attribution_bench bench/attribution_bench.cc)
    target_link_libraries(fylox_attribution_bench
      PRIVATE fylox_core fylox_board_records benchmark::benchmark)
  endif()
endif()

# Installing, and the packages made from it (`make package`): on POSIX the
# usual tree with the manual page and the documents; on Windows one folder
# as a sysop unpacks it beside a board, with DOS-style text files.
include(GNUInstallDirs)
if(WIN32)
  # Renamed as it is copied, which CPack's stripping does not see.
  target_link_options(fylox PRIVATE $<$<CONFIG:Release>:-s>)
  install(PROGRAMS $<TARGET_FILE:fylox> DESTINATION . RENAME FYLOX.EXE)
  # The Windows guide and the licence, as DOS text.
  foreach(pair "docs/README-windows.txt;README" "LICENSE;LICENSE")
    list(GET pair 0 source)
    list(GET pair 1 stem)
    file(READ ${source} text)
    string(REPLACE "\n" "\r\n" text "${text}")
    file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/${stem}.txt "${text}")
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${stem}.txt DESTINATION .)
  endforeach()
  install(FILES examples/windows/FYLOX.CFG examples/windows/FYLOX.ARE
          DESTINATION .)
  set(CPACK_GENERATOR ZIP)
  # Unpacked straight into the board's folder, as README.txt says.
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
  set(CPACK_PACKAGE_FILE_NAME fylox-${PROJECT_VERSION}-win64)
else()
  install(TARGETS fylox RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # The compiler's notes are no part of a packaged program.
  install(CODE "execute_process(COMMAND ${CMAKE_OBJCOPY}
    --remove-section=.comment --remove-section=.note
    \$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/fylox)")
  # Compressed, as the manual and Debian's rules want it.
  add_custom_command(
    OUTPUT fylox.1.gz
    COMMAND gzip -9 -n -c ${CMAKE_CURRENT_SOURCE_DIR}/fylox.1 > fylox.1.gz
    DEPENDS fylox.1)
  add_custom_target(manual ALL DEPENDS fylox.1.gz)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/fylox.1.gz
          DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  add_custom_command(
    OUTPUT changelog.Debian.gz
    COMMAND gzip -9 -n -c ${CMAKE_CURRENT_SOURCE_DIR}/docs/changelog
            > changelog.Debian.gz
    DEPENDS docs/changelog)
  add_custom_target(changelog ALL DEPENDS changelog.Debian.gz)
  install(FILES README.md ${CMAKE_CURRENT_BINARY_DIR}/changelog.Debian.gz
          DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)
  install(FILES examples/linux/FYLOX.CFG examples/linux/FYLOX.ARE
                examples/linux/fylox.service examples/linux/fylox.timer
                examples/linux/fylox-mail@.service
                examples/linux/fylox.logrotate
          DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
endif()
set(CPACK_PACKAGE_NAME fylox)
set(CPACK_PACKAGE_VENDOR "the Fylox developers")
set(CPACK_PACKAGE_CONTACT "the Fylox developers <maintainers@fylox.example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "list the file areas of one bulletin-board conference")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Fylox reads a board's conference data file and filebase, counts each file
area's files, bytes and downloads, and writes two display files for the
board's callers: a code page 437 table and the same with ANSI colour.")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/packages)
include(CPack)
