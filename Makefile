# The commands a user types. The build itself is CMake's; this file sets it up and runs it.
BUILD_DIR ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX ?= /usr/local
DESTDIR ?=
CMAKE_FLAGS ?=

# make fonts: every font file in $(BUILD_DIR)/fonts/.
.PHONY: all configure build fonts run test test-sanitized bench fuzz valgrind soak install package test-package clean

all: build

# Configured afresh each time (it takes a moment): packages installed since the last run are found.
configure:
	@cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=$(PREFIX) \
	  $(CMAKE_FLAGS) >/dev/null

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

# The whole suite: a short run of each fuzzer, the suite under AddressSanitizer and
# UndefinedBehaviorSanitizer, the Debian package, and last the unit, end-to-end and fault tests.
# Everything it needs is installed first, in one go.
test:
	@scripts/install-deps.sh build test terminal fuzz package package-test fonts
	@$(MAKE) --no-print-directory configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)
	@scripts/fuzz.sh 10
	@$(MAKE) --no-print-directory test-sanitized
	@# The package is installed on a fresh Debian 12 only as root (it needs a chroot).
	@NARROWFONT_PACKAGE_CHROOT=$${NARROWFONT_PACKAGE_CHROOT:-$$([ "$$(id -u)" -eq 0 ] && echo 1 || echo 0)} \
	  $(MAKE) --no-print-directory test-package
	@# The main suite last, so its summary is what the run ends on.
	@cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

# Everything but the tests in a real X server, whose graphics libraries are not ours to check.
test-sanitized:
	@scripts/install-deps.sh build test fonts
	@cmake -S . -B build-sanitized -DCMAKE_BUILD_TYPE=Debug -DNARROWFONT_SANITIZE=ON >/dev/null
	@cmake --build build-sanitized -j $(JOBS)
	@cd build-sanitized && ASAN_OPTIONS=detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1 \
	  UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS) -LE e2e

bench:
	@scripts/install-deps.sh build bench
	@cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DNARROWFONT_TESTS=OFF \
	  -DNARROWFONT_BENCH=ON >/dev/null
	@cmake --build build-bench -j $(JOBS)
	@bench/run.sh build-bench

fuzz:
	@scripts/install-deps.sh build fuzz
	@scripts/fuzz.sh $(or $(FUZZ_SECONDS),60)

# Memcheck over the headless suite.
valgrind:
	@scripts/install-deps.sh build test
	@scripts/valgrind.sh

soak:
	@scripts/install-deps.sh build test
	@$(MAKE) --no-print-directory build
	@tests/soak/run.sh $(BUILD_DIR)/narrowfont $(or $(SOAK_SECONDS),600)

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
	rm -rf --one-file-system $(BUILD_DIR) build-sanitized build-bench build-fuzz build-rel
