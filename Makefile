# The two commands of the README: `make run` and `make test`. Both install what is missing first.
BUILD_DIR ?= build
SANITIZE_DIR ?= build-sanitize
FUZZ_DIR ?= build-fuzz
BENCH_DIR ?= build-bench
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all deps configure build run test test-default test-sanitize package fuzz bench clean format

all: build

deps:
	@tools/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORLENTA_TESTS=ON $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j$(JOBS)

# The window; `make run ARGS=FOLDER` opens it on that folder.
run: build
	@if [ -z "$$DISPLAY$$WAYLAND_DISPLAY$$QT_QPA_PLATFORM" ]; then \
		echo "orlenta: no display to show the window on; try \`xvfb-run make run\`, or the command line: $(BUILD_DIR)/bin/orlenta-cli --help"; \
	else $(BUILD_DIR)/bin/orlenta $(ARGS); fi

test: test-default test-sanitize

test-default: build
	@cd $(BUILD_DIR) && ctest --output-on-failure -j$(JOBS)

# The tag readers and writers once more under AddressSanitizer and UBSan.
test-sanitize: deps
	@cmake -S . -B $(SANITIZE_DIR) -DCMAKE_BUILD_TYPE=Debug -DORLENTA_SANITIZE=ON -DORLENTA_TESTS=ON $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(SANITIZE_DIR) -j$(JOBS) --target orlenta_sanitize_targets
	@cd $(SANITIZE_DIR) && LSAN_OPTIONS=suppressions=$(CURDIR)/tests/sanitizers/lsan.supp \
		ctest --output-on-failure -j$(JOBS) -L sanitize

# The Debian package of the programs, their desktop files and icons, written to $(BUILD_DIR).
package: build
	@cd $(BUILD_DIR) && cpack -G DEB

fuzz: deps
	@CC=clang CXX=clang++ cmake -S . -B $(FUZZ_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORLENTA_FUZZ=ON -DORLENTA_TESTS=OFF >/dev/null
	@cmake --build $(FUZZ_DIR) -j$(JOBS)
	@tools/run-fuzzers.sh $(FUZZ_DIR)

# Benchmarks build in a folder of their own, optimised, and never run as part of `make test`.
bench: deps
	@cmake -S . -B $(BENCH_DIR) -DCMAKE_BUILD_TYPE=Release -DORLENTA_BENCH=ON -DORLENTA_TESTS=OFF >/dev/null
	@cmake --build $(BENCH_DIR) -j$(JOBS)
	@tools/run-benchmarks.sh $(BENCH_DIR)

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR) $(FUZZ_DIR) $(BENCH_DIR)
