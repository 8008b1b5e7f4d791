# The commands a user types. The build itself is CMake's; this file sets it up and runs it.
# build/ holds the program alone, for make, make run, make install and the package; the test
# suites build in build-test/, so a user who only runs the program never needs GoogleTest or an
# X client library, and switching between the two never rebuilds either.
BUILD_DIR ?= build
TEST_BUILD_DIR ?= build-test
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX ?= /usr/local
DESTDIR ?=
CMAKE_FLAGS ?=

# make fonts: every font file in $(BUILD_DIR)/fonts/; make web: the web page in $(BUILD_DIR)/web/.
.PHONY: all configure configure-test build fonts run web test test-sanitized bench fuzz valgrind soak install package test-package clean

all: build

# Configured afresh each time (it takes a moment): packages installed since the last run are found.
configure:
	@cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=$(PREFIX) \
	  -DNARROWFONT_TESTS=OFF $(CMAKE_FLAGS) >/dev/null

# The browser test reads the web page where make web builds it.
configure-test:
	@cmake -S . -B $(TEST_BUILD_DIR) -DCMAKE_BUILD_TYPE=Release -DNARROWFONT_TESTS=ON \
	  -DNARROWFONT_WEB_DIR=$(abspath $(BUILD_DIR))/web \
	  -DNARROWFONT_WEB_TEST_PAGES_DIR=$(abspath $(BUILD_DIR))/web-test-pages $(CMAKE_FLAGS) >/dev/null

build:
	@scripts/install-deps.sh build
	@$(MAKE) --no-print-directory configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

fonts:
	@scripts/install-deps.sh build fonts
	@$(MAKE) --no-print-directory configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target fonts
	@ls -1 $(BUILD_DIR)/fonts

run: build
	@$(BUILD_DIR)/narrowfont

# The web page in $(BUILD_DIR)/web, a static site, from the same sources in WebAssembly. em++ runs
# with Debian's python and finds Debian's acorn whatever python3 and node come first on PATH.
WEB_BUILD_DIR ?= build-web
WEB_TEST_PAGES ?= OFF
EMSCRIPTEN_ENV = EMSDK_PYTHON=/usr/bin/python3 NODE_PATH=/usr/share/nodejs

web: node_modules/.package-lock.json
	@scripts/install-deps.sh web
	@$(EMSCRIPTEN_ENV) emcmake cmake -S . -B $(WEB_BUILD_DIR) -DCMAKE_BUILD_TYPE=Release \
	  -DNARROWFONT_WINDOW=OFF -DNARROWFONT_TESTS=OFF -DNARROWFONT_WEB_DIR=$(abspath $(BUILD_DIR))/web \
	  -DNARROWFONT_WEB_TEST_PAGES=$(WEB_TEST_PAGES) >/dev/null
	@$(EMSCRIPTEN_ENV) cmake --build $(WEB_BUILD_DIR) -j $(JOBS)

# The page's library and the browser tests' driver, as package-lock.json pins them.
node_modules/.package-lock.json: package.json package-lock.json
	@scripts/install-deps.sh web
	@npm ci --no-audit --no-fund --loglevel=error

# The whole suite: a short run of each fuzzer, the suite under AddressSanitizer and
# UndefinedBehaviorSanitizer, the Debian package, and last the unit, end-to-end (the window and
# the web page) and fault tests.
# Everything it needs is installed first, in one go.
test:
	@scripts/install-deps.sh build test terminal fuzz package package-test fonts web web-test
	@$(MAKE) --no-print-directory web WEB_TEST_PAGES=ON
	@$(MAKE) --no-print-directory configure-test
	@cmake --build $(TEST_BUILD_DIR) -j $(JOBS)
	@scripts/fuzz.sh 10
	@$(MAKE) --no-print-directory test-sanitized
	@# The package is installed on a fresh Debian 12 only as root (it needs a chroot).
	@NARROWFONT_PACKAGE_CHROOT=$${NARROWFONT_PACKAGE_CHROOT:-$$([ "$$(id -u)" -eq 0 ] && echo 1 || echo 0)} \
	  $(MAKE) --no-print-directory test-package
	@# The main suite last, so its summary is what the run ends on.
	@cd $(TEST_BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

# Everything but the tests that run real graphics libraries (an X server, SDL's video code), whose
# leaks and faults are not ours to check.
test-sanitized:
	@scripts/install-deps.sh build test fonts
	@cmake -S . -B build-sanitized -DCMAKE_BUILD_TYPE=Debug -DNARROWFONT_SANITIZE=ON >/dev/null
	@cmake --build build-sanitized -j $(JOBS)
	@cd build-sanitized && ASAN_OPTIONS=detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1 \
	  UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS) -LE 'e2e|graphics-library'

bench:
	@scripts/install-deps.sh build bench web web-test
	@$(MAKE) --no-print-directory web WEB_TEST_PAGES=ON
	@cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DNARROWFONT_TESTS=OFF \
	  -DNARROWFONT_BENCH=ON >/dev/null
	@cmake --build build-bench -j $(JOBS)
	@bench/run.sh build-bench $(abspath $(BUILD_DIR))/web

fuzz:
	@scripts/install-deps.sh build fuzz
	@scripts/fuzz.sh $(or $(FUZZ_SECONDS),60)

# Memcheck over the headless suite.
valgrind:
	@scripts/install-deps.sh build test
	@scripts/valgrind.sh

soak:
	@scripts/install-deps.sh build test
	@$(MAKE) --no-print-directory configure-test
	@cmake --build $(TEST_BUILD_DIR) -j $(JOBS)
	@tests/soak/run.sh $(TEST_BUILD_DIR)/narrowfont $(or $(SOAK_SECONDS),600)

install: fonts
	@cmake --build $(BUILD_DIR) -j $(JOBS)
	@DESTDIR=$(DESTDIR) cmake --install $(BUILD_DIR) --prefix $(PREFIX)

package: fonts
	@cmake --build $(BUILD_DIR) -j $(JOBS)
	@scripts/install-deps.sh package
	@cd $(BUILD_DIR) && cpack -G DEB

test-package: package
	@scripts/test-package.sh $(BUILD_DIR)

clean:
	rm -rf --one-file-system $(BUILD_DIR) $(TEST_BUILD_DIR) build-sanitized build-bench build-fuzz \
	  build-rel $(WEB_BUILD_DIR)
