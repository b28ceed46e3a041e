# Plain entry points over CMake, so that one command does a whole job.
#   make demo          install what is missing, build, and run the program on
#                      a sample board, then show the reports it wrote
#   make test          install what is missing, build, and run every test
#   make build         configure and build into build/; installs nothing
#                      (`make setup` installs CMake, make and g++)
#   make test-sanitize the tests again, built with AddressSanitizer and UBSan
#   make test-thread   the tests of what runs on threads (ctest's label
#                      `thread`), with ThreadSanitizer
#   make fuzz          run every fuzz target FUZZ_TIME seconds (default 60)
#   make windows       cross-compile fylox.exe and the tests for Windows
#   make test-windows  run the Windows tests under Wine, and the Windows
#                      console on a terminal against the Linux one
#   make deb           build the Debian package into build-package/, check it
#   make package       the Debian package and the Windows zip, both checked
#   make bench         time the program against reading its filebase once
#   make report-image  the README's pictures of the sample board's report,
#                      board summary, its web page and console, and its
#                      log (ansilove, Chromium)
BUILD ?= build
# The recursive makes, cmake's too, say nothing of the directories they use.
MAKEFLAGS += --no-print-directory
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo
ifneq ($(CI),)
CMAKE_FLAGS += -DFYLOX_WERROR=ON
endif
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
BOARD = $(BUILD)/demo-board

.PHONY: all setup setup-test build test test-sanitize test-thread fuzz windows test-windows demo board deb package bench report-image clean

all: build

# Building needs only a compiler and CMake; the tests need more: the JSON
# is checked by jq and its schema, the web pages are read by a real browser
# and checked by tidy. A build installs nothing: `make setup` installs what
# it needs, and the commands a fresh machine starts with (test, demo, and
# the runs below) install theirs.
TEST_PACKAGES = libgtest-dev valgrind strace jq python3 python3-jsonschema logrotate chromium tidy
setup:
	tools/setup.sh

setup-test:
	tools/setup.sh $(TEST_PACKAGES)

build:
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

test: setup-test
	$(MAKE) build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

SANITIZE_BUILD ?= build-asan
test-sanitize: setup-test
	cmake -S . -B $(SANITIZE_BUILD) $(CMAKE_FLAGS) -DFYLOX_SANITIZE=ON
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	cd $(SANITIZE_BUILD) && ctest --output-on-failure -j $(JOBS)

# The tests of what runs on several threads (the scan's shares, the reports
# flushed together), built with ThreadSanitizer.
THREAD_BUILD ?= build-tsan
test-thread: setup-test
	cmake -S . -B $(THREAD_BUILD) $(CMAKE_FLAGS) -DFYLOX_THREAD_SANITIZE=ON
	cmake --build $(THREAD_BUILD) -j $(JOBS) --target fylox_thread_tests fylox_portable_scan_tests
	cd $(THREAD_BUILD) && TSAN_OPTIONS=halt_on_error=1 \
	  ctest --output-on-failure -j $(JOBS) -L thread

# libFuzzer needs clang and its runtime.
FUZZ_BUILD ?= build-fuzz
FUZZ_TIME ?= 60
fuzz:
	tools/setup.sh clang libclang-rt-14-dev
	cmake -S . -B $(FUZZ_BUILD) -DFYLOX_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_TIME)

# Windows, cross-compiled with MinGW-w64; its tests run under Wine.
WINDOWS_BUILD ?= build-windows
WINE = WINEDEBUG=-all wine
windows:
	tools/setup.sh g++-mingw-w64-x86-64 googletest
	cmake -S . -B $(WINDOWS_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=RelWithDebInfo $(filter -DFYLOX_WERROR=ON,$(CMAKE_FLAGS))
	cmake --build $(WINDOWS_BUILD) -j $(JOBS)

test-windows: windows setup-test
	tools/setup.sh wine wine64
	# A Wine server that is going away as the next program starts drops
	# it ("recvmsg: Connection reset by peer"): wait until it is gone.
	cd $(WINDOWS_BUILD) && $(WINE) ./fylox_unit_tests.exe
	wineserver -w
	cd $(WINDOWS_BUILD) && $(WINE) ./fylox_thread_tests.exe
	wineserver -w
	cd $(WINDOWS_BUILD) && $(WINE) ./fylox_end_to_end_tests.exe
	# The Windows console on a terminal, held to the Linux build's screen:
	# a Linux test, given the Windows program here, so that it cannot skip.
	# The prefix is warm by now; the test gives Wine two minutes of silence.
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS) --target fylox_windows_console_tests
	wineserver -w
	cd $(BUILD) && FYLOX_WINDOWS_PROGRAM=$(abspath $(WINDOWS_BUILD))/fylox.exe \
	  FYLOX_WINE=wine ctest --output-on-failure -L wine

# The packages a sysop installs: a Debian package and a Windows zip, both
# from Release builds of their own, then installed into scratch folders and
# run on the sample board. `make deb` makes and checks the Debian package
# alone, without the Windows tool chain and Wine.
PACKAGE_BUILD ?= build-package
deb:
	tools/setup.sh dpkg-dev file lintian man-db
	cmake -S . -B $(PACKAGE_BUILD)/linux -DCMAKE_BUILD_TYPE=Release -DFYLOX_TESTS=OFF $(filter -DFYLOX_WERROR=ON,$(CMAKE_FLAGS))
	cmake --build $(PACKAGE_BUILD)/linux -j $(JOBS)
	cd $(PACKAGE_BUILD)/linux && cpack
	cp $(PACKAGE_BUILD)/linux/packages/*.deb $(PACKAGE_BUILD)/
	tools/check_packages.sh $(PACKAGE_BUILD) deb

package: deb
	tools/setup.sh g++-mingw-w64-x86-64 wine wine64 unzip
	cmake -S . -B $(PACKAGE_BUILD)/windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release -DFYLOX_TESTS=OFF $(filter -DFYLOX_WERROR=ON,$(CMAKE_FLAGS))
	cmake --build $(PACKAGE_BUILD)/windows -j $(JOBS)
	cd $(PACKAGE_BUILD)/windows && cpack
	cp $(PACKAGE_BUILD)/windows/packages/*.zip $(PACKAGE_BUILD)/
	tools/check_packages.sh $(PACKAGE_BUILD) zip

# A board directory as a sysop lays it out: the program beside FYLOX.CFG and
# FYLOX.ARE, and the board's data files.
# Only what the demo runs is built for it: the program and the board writer.
board: setup
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS) --target fylox fylox-board
	rm -rf $(BOARD)
	$(BUILD)/fylox-board $(BOARD)
	cp $(BUILD)/fylox $(BOARD)/fylox

demo: board
	cd $(BOARD) && ./fylox 1
	@printf '\n--- DIR1, the plain report, as a caller sees it ---\n'
	@iconv -f CP437 -t UTF-8 $(BOARD)/DIR1
	@printf '\n\n--- DIR1G, the ANSI report ---\n'
	@iconv -f CP437 -t UTF-8 $(BOARD)/DIR1G

# An optimised build of its own, so that timings never come from a debug or
# sanitizer build.
BENCH_BUILD ?= build-bench
bench:
	tools/setup.sh libbenchmark-dev
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BENCH_BUILD) -j $(JOBS) --target fylox fylox-board fylox_run_once fylox_read_floor fylox_durable_floor fylox_attribution_bench
	bench/run.sh $(BENCH_BUILD)

# The pictures of the README, from runs of the sample board: the ANSI
# report, the board's web page in headless Chromium, and a run on an 80 by
# 25 terminal drawn by the tests' terminal
# model (so the tests' packages first); the log of a night goes into the
# README's text block in place of the last one.
report-image: setup-test board
	tools/setup.sh ansilove
	cmake --build $(BUILD) -j $(JOBS) --target fylox-console-picture
	cd $(BOARD) && ./fylox 1 </dev/null 2>/dev/null
	ansilove -q -o docs/report-ansi.png $(BOARD)/DIR1G
	iconv -f CP437 -t UTF-8 $(BOARD)/DIR1 > docs/report-plain.txt
	cd $(BOARD) && env -u NO_COLOR TERM=xterm $(abspath $(BUILD))/fylox-console-picture terminal.ans ./fylox 1
	ansilove -q -o docs/console-terminal.png $(BOARD)/terminal.ans
	cd $(BOARD) && ./fylox --all --summary --json --html </dev/null >/dev/null 2>&1
	ansilove -q -o docs/summary-ansi.png $(BOARD)/DIRALLG
	chromium --headless --no-sandbox --disable-gpu --hide-scrollbars \
	  --user-data-dir=$(abspath $(BUILD))/chromium-profile --window-size=480,240 \
	  --screenshot=$(abspath docs/report-web.png) file://$(abspath $(BOARD))/DIRALL.html
	cd $(BOARD) && ./fylox --all </dev/null >night.log 2>&1
	awk -v night=$(BOARD)/night.log \
	  'inside && /^```$$/ { inside = 0 } !inside { print } \
	   /^```text$$/ { inside = 1; while ((getline line < night) > 0) print line }' \
	  README.md >README.md.new
	mv README.md.new README.md

clean:
	rm -rf $(BUILD) $(BENCH_BUILD) $(SANITIZE_BUILD) $(THREAD_BUILD) $(FUZZ_BUILD) $(WINDOWS_BUILD) $(PACKAGE_BUILD)
