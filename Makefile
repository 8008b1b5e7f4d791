# The commands a user types. The build itself is CMake's: each tree is a preset of
# CMakePresets.json, which this file configures, builds and tests by name.
# build/ holds the program alone, for make, make run, make install and the package; the test
# suites build in build-test/, so a user who only runs the program never needs GoogleTest or an
# X client library, and switching between the two never rebuilds either.
BUILD_DIR := build
TEST_BUILD_DIR := build-test
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX ?= /usr/local
DESTDIR ?=
CMAKE_FLAGS ?=

# make fonts: every font file in $(BUILD_DIR)/fonts/; make web: the web page in $(BUILD_DIR)/web/.
.PHONY: all configure build fonts run web serve test test-sanitized bench fuzz valgrind soak install package test-package clean

all: build

# Configures and builds a preset's tree. Configured afresh each time (it takes a moment):
# packages installed since the last run are found.
define build_preset
	@cmake --preset $(1) $(CMAKE_FLAGS) >/dev/null
	@cmake --build --preset $(1) -j $(JOBS)
endef

configure:
	@cmake --preset default -DCMAKE_INSTALL_PREFIX=$(PREFIX) $(CMAKE_FLAGS) >/dev/null

build:
	@scripts/install-deps.sh build
	@$(MAKE) --no-print-directory configure
	@cmake --build --preset default -j $(JOBS)

fonts:
	@scripts/install-deps.sh build fonts
	@$(MAKE) --no-print-directory configure
	@cmake --build --preset default -j $(JOBS) --target fonts
	@ls -1 $(BUILD_DIR)/fonts

run: build
	@$(BUILD_DIR)/narrowfont

# The web page in $(BUILD_DIR)/web, a static site, from the same sources in WebAssembly (the web
# preset, with Debian's Emscripten). WEB_TEST_PAGES=ON builds the test and benchmark pages too.
WEB_TEST_PAGES ?= OFF

# The page offers the font files for download, so they are built first; a shared link to it shows
# a frame of the demonstration, which the desktop program takes. In a git checkout the page's foot
# offers the committed source too, as git archive writes it (written only when it changes, so
# that the site is not rebuilt for nothing).
web: node_modules/.package-lock.json fonts
	@scripts/install-deps.sh web
	@rm -f $(BUILD_DIR)/web-preview.png
	@$(BUILD_DIR)/narrowfont --screenshot $(BUILD_DIR)/web-preview.png
	@rm -f $(BUILD_DIR)/source.tar.gz.new
	@if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then \
	  git archive --format=tar --prefix=narrowfont/ HEAD | gzip -9n >$(BUILD_DIR)/source.tar.gz.new && \
	  { cmp -s $(BUILD_DIR)/source.tar.gz.new $(BUILD_DIR)/narrowfont-source.tar.gz || \
	    mv $(BUILD_DIR)/source.tar.gz.new $(BUILD_DIR)/narrowfont-source.tar.gz; }; \
	else rm -f $(BUILD_DIR)/narrowfont-source.tar.gz; fi
	@rm -f $(BUILD_DIR)/source.tar.gz.new
	@cmake --preset web -DNARROWFONT_WEB_TEST_PAGES=$(WEB_TEST_PAGES) \
	  -DNARROWFONT_FONT_LIST=$(abspath $(BUILD_DIR))/font-files.txt \
	  -DNARROWFONT_PREVIEW=$(abspath $(BUILD_DIR))/web-preview.png \
	  -DNARROWFONT_SOURCE_ARCHIVE=$(abspath $(BUILD_DIR))/narrowfont-source.tar.gz $(CMAKE_FLAGS) >/dev/null
	@cmake --build --preset web -j $(JOBS)

# The site as it is meant to be served, each file compressed (.br or .gz, made beside it) for a
# browser that takes it: http://127.0.0.1:$(PORT)/.
PORT ?= 8000
serve: web
	@node src/hosts/web/serve_site.mjs $(BUILD_DIR)/web $(PORT)

# The page's library and the browser tests' driver, as package-lock.json pins them.
node_modules/.package-lock.json: package.json package-lock.json
	@scripts/install-deps.sh web
	@npm ci --no-audit --no-fund --loglevel=error

# The whole suite: the sources' style (clang-format, shellcheck), a short run of each fuzzer, the
# suite under AddressSanitizer and UndefinedBehaviorSanitizer, the Debian package, and last the
# unit, end-to-end (the window and the web page) and fault tests.
# Everything it needs is installed first, in one go.
test:
	@scripts/install-deps.sh build test terminal fuzz package package-test fonts fonts-test web web-test style
	@scripts/check-style.sh
	@$(MAKE) --no-print-directory web WEB_TEST_PAGES=ON
	$(call build_preset,test)
	@scripts/fuzz.sh 10
	@$(MAKE) --no-print-directory test-sanitized
	@# The package is installed on a fresh Debian 12 only as root (it needs a chroot).
	@NARROWFONT_PACKAGE_CHROOT=$${NARROWFONT_PACKAGE_CHROOT:-$$([ "$$(id -u)" -eq 0 ] && echo 1 || echo 0)} \
	  $(MAKE) --no-print-directory test-package
	@# The main suite last, so its summary is what the run ends on. Nothing may outlive it.
	@scripts/leave-nothing.sh ctest --preset test -j $(JOBS)

# Everything but the tests that run real graphics libraries (an X server, SDL's video code), whose
# leaks and faults are not ours to check: the sanitized test preset leaves them out. The font files'
# readers (the font checker, Pango, the console in a virtual machine) are not among those.
test-sanitized:
	@scripts/install-deps.sh build test fonts fonts-test
	$(call build_preset,sanitized)
	@scripts/leave-nothing.sh ctest --preset sanitized -j $(JOBS)

bench:
	@scripts/install-deps.sh build bench web web-test
	@$(MAKE) --no-print-directory web WEB_TEST_PAGES=ON
	$(call build_preset,bench)
	@bench/run.sh build-bench $(abspath $(BUILD_DIR))/web

fuzz:
	@scripts/install-deps.sh build fuzz
	@scripts/fuzz.sh $(or $(FUZZ_SECONDS),60)

# Memcheck over the headless suites.
valgrind:
	@scripts/install-deps.sh build test
	$(call build_preset,memcheck)
	@# Dashboard mode reads its settings from the tree it runs in, which a test preset does not set.
	@cd build-memcheck && ctest -T memcheck --output-on-failure -j $(JOBS)

soak:
	@scripts/install-deps.sh build test
	$(call build_preset,test)
	@tests/soak/run.sh $(TEST_BUILD_DIR)/narrowfont $(or $(SOAK_SECONDS),600)

install: fonts
	@cmake --build --preset default -j $(JOBS)
	@DESTDIR=$(DESTDIR) cmake --install $(BUILD_DIR) --prefix $(PREFIX)

package: fonts
	@cmake --build --preset default -j $(JOBS)
	@scripts/install-deps.sh package
	@cd $(BUILD_DIR) && cpack -G DEB

# The package's run in an X server takes the test harness's starter from the test tree. Like the
# suites, it may leave no process and no temporary file behind.
test-package: package
	@scripts/install-deps.sh build test
	@cmake --preset test $(CMAKE_FLAGS) >/dev/null
	@cmake --build --preset test -j $(JOBS) --target private_x_server
	@scripts/leave-nothing.sh scripts/test-package.sh $(BUILD_DIR)

clean:
	rm -rf --one-file-system $(BUILD_DIR) $(TEST_BUILD_DIR) build-sanitized build-memcheck \
	  build-bench build-fuzz build-web
