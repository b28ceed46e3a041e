# The fuzz targets (`make fuzz`, clang only): the logic over files held in
# memory, so that each input runs whole stages without touching the disk.
# Included by CMakeLists.txt in place of the program when FYLOX_FUZZ is on.
set(FUZZ_FLAGS -fsanitize=fuzzer-no-link,address,undefined
               -fno-sanitize-recover=all -fno-omit-frame-pointer)
add_library(fylox_core_fuzz STATIC
  ${FYLOX_LOGIC_SOURCES}
  ${FYLOX_PORTABLE_PLATFORM_SOURCES}
  platform/testing/file-memory.cc
  platform/testing/file_replacement-memory.cc
  platform/posix/clock-posix.cc
  platform/posix/interrupt-posix.cc
  platform/posix/log_file-posix.cc
  platform/linux/log_open-linux.cc
  platform/linux/replacement_walk-linux.cc
  platform/linux/parallel-linux.cc
  platform/posix/process-posix.cc
  platform/linux/program_path-linux.cc
  platform/testing/standard_output-memory.cc
  platform/posix/terminal-posix.cc
  platform/posix/termination_signals-posix.cc
  tools/board_records.cc
)
target_include_directories(fylox_core_fuzz PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_options(fylox_core_fuzz PUBLIC ${FUZZ_FLAGS})
find_package(Threads REQUIRED)
target_link_libraries(fylox_core_fuzz PUBLIC Threads::Threads)
# fuzz/run.sh runs every fuzz_* target it finds in the build.
foreach(target configuration areas_file conference_record filebase
               grouped_number pipeline)
  add_executable(fuzz_${target} fuzz/fuzz_${target}.cc fuzz/fuzz_support.cc)
  target_link_libraries(fuzz_${target} PRIVATE fylox_core_fuzz)
  target_link_options(fuzz_${target} PRIVATE
    -fsanitize=fuzzer,address,undefined)
endforeach()
