# The two commands of the README, and the build's other entry points.
#   make        builds zenobra
#   make run    builds zenobra and runs it in this terminal
#   make test   builds everything from nothing and runs every test: units,
#               whole sessions, tmux, Xvfb, DOSBox, FreeDOS in qemu,
#               DOSBox-X, Chromium
# Each first installs the Debian packages it needs when run as root (saying
# which, apt's output kept in $(BUILD)/apt.log), and names them otherwise:
# `make` and `make run` only what zenobra needs, `make test` the whole test
# toolchain.
#   make install [PREFIX=/usr/local] [DESTDIR=]   make uninstall
#   make package   $(BUILD)/zenobra_VERSION_amd64.deb, by dpkg-buildpackage from debian/
#   make windows   $(BUILD)/windows/zenobra.exe and its release zip
#   make dos, make web, make fuzz, make sanitize: dos.mk, below, fuzz.mk
#
# The Makefile drives CMake, never the other way round. Every output is
# under $(BUILD), in one CMake tree per target machine:
#   $(BUILD)            zenobra, its tests and its installation
#   $(BUILD)/dos        ZENOBRA.COM and TESTRUN.COM (cmake/dos-toolchain.cmake),
#                       which the native tree configures and builds with it
#   $(BUILD)/web-cmake  the web page, into $(BUILD)/web (Emscripten), with
#                       the native tree's font converter (ZENOBRA_NATIVE_TOOLS)
#   $(BUILD)/windows-cmake  zenobra.exe and its zip, into $(BUILD)/windows
#                       (cmake/mingw-w64-x86_64.cmake), with the native
#                       tree's font converter, icons and ZENOBRA.COM

BUILD ?= build
PREFIX ?= /usr/local
# To build zenobra and run it.
RUN_PACKAGES := g++ make cmake pkg-config binutils libpng-dev libsdl2-dev libncurses-dev console-data
# To build ZENOBRA.COM as well (in the native tree).
DOS_PACKAGES := $(RUN_PACKAGES) python3
# To install it or make the package as well: the DOS program, the icons and
# the changelog, and the package's dependencies.
DIST_PACKAGES := $(DOS_PACKAGES) imagemagick dpkg-dev debhelper
# To build the web page.
WEB_PACKAGES := $(RUN_PACKAGES) emscripten node-acorn
# To cross-build zenobra.exe and its zip as well.
WINDOWS_PACKAGES := $(DIST_PACKAGES) g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 libz-mingw-w64-dev \
                    mingw-w64-x86-64-dev
# To run every test as well.
PACKAGES := $(DIST_PACKAGES) $(WEB_PACKAGES) googletest libgtest-dev libbenchmark-dev tmux xvfb xauth xdotool \
            x11-apps dosbox qemu-system-x86 nodejs dosfstools mtools util-linux procps libvterm-dev lintian \
            desktop-file-utils man-db devscripts appstream xdg-user-dirs chromium ncurses-term locales jwm x11-utils x11-xserver-utils \
            $(WINDOWS_PACKAGES) wine64
JOBS ?= $(shell nproc)
# The build's progress, without the directories of CMake's own makefiles.
MAKEFLAGS += --no-print-directory

.PHONY: all run test deps deps-run deps-dos deps-dist deps-web build-zenobra build-tests build-dist \
        install uninstall package check-freestanding bench clean web run-web test-web bench-web windows

all: build-zenobra

# install_missing(packages): as root, installs those that are missing,
# naming them and the log of apt's output; otherwise names them in one
# command to paste.
APT_LOG := $(BUILD)/apt.log
define install_missing
	@missing=$$(for p in $(sort $(1)); do \
	    dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q '^install ok installed' || echo $$p; done); \
	missing=$$(echo $$missing); \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ]; then \
	    mkdir -p $(BUILD); \
	    echo "Installing the Debian packages $$missing (apt's output in $(APT_LOG))"; \
	    { apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y $$missing; } >$(APT_LOG) 2>&1 \
	      || { echo "apt-get failed: see $(APT_LOG)" >&2; exit 1; }; \
	  else \
	    echo "Missing Debian packages; install them with:" >&2; \
	    echo "sudo apt-get install $$missing" >&2; exit 1; \
	  fi; \
	fi
endef

deps:
	$(call install_missing,$(PACKAGES))
deps-run:
	$(call install_missing,$(RUN_PACKAGES))
deps-dos:
	$(call install_missing,$(DOS_PACKAGES))
deps-dist:
	$(call install_missing,$(DIST_PACKAGES))
deps-web:
	$(call install_missing,$(WEB_PACKAGES))

# configure_native(dir, options): a native tree.
configure_native = cmake -S . -B $(1) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(2) >/dev/null
# The native tree has the tests (and needs GoogleTest) when the goal runs
# them; a goal of `make test` that runs as a make of its own is told so.
ZENOBRA_TESTS ?= $(if $(filter test bench,$(MAKECMDGOALS)),ON,OFF)
configure = $(call configure_native,$(BUILD),-DZENOBRA_TESTS=$(ZENOBRA_TESTS))

build-zenobra: deps-run
	$(configure)
	cmake --build $(BUILD) -j$(JOBS) --target zenobra

build-dist: deps-dist
	$(configure)
	cmake --build $(BUILD) -j$(JOBS)

build-tests: deps
	$(configure)
	cmake --build $(BUILD) -j$(JOBS)

install: build-dist
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

uninstall:
	DESTDIR="$(DESTDIR)" cmake -DMANIFEST=$(abspath $(BUILD))/install_manifest.txt -P packaging/uninstall.cmake

# The package is built from a copy of the tree in $(BUILD)/zenobra-VERSION,
# its results (the packages, .buildinfo, .changes) beside it in $(BUILD).
package: deps-dist
	packaging/build-deb.sh $(BUILD) -b -J$(JOBS)

# A program that ends with a status other than 0 has said why itself: make
# then ends at once, rather than adding an error line of its own, by the one
# signal that make does not catch and shells do not report (SIGPIPE; status
# 141). $(BUILD)/zenobra gives the program's own status.
run: build-zenobra
	@$(BUILD)/zenobra || kill -PIPE $$PPID

check-freestanding: dos
	cmake --build $(DOS_BUILD) --target check-freestanding
	tools/check-layers.py

# The tests' temporary files (and tmux's sockets) go into the build tree, in
# a folder made fresh by each `make test`: nothing a test makes, nor what a
# failed or killed one leaves, lands in /tmp. Chromium's socket goes 45 bytes
# below it, and a socket's path holds at most 107 bytes.
TEST_TMPDIR = $(abspath $(BUILD))/tmp
test test-dos test-web: export TMPDIR = $(TEST_TMPDIR)
test test-dos test-web: export TMUX_TMPDIR = $(TEST_TMPDIR)
test-dos test-web: | $(TEST_TMPDIR)
$(TEST_TMPDIR):
	mkdir -p $@

test: build-tests windows check-freestanding
	rm -rf $(TEST_TMPDIR) && mkdir -p $(TEST_TMPDIR)
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS)
	$(MAKE) test-dos ZENOBRA_TESTS=ON DOS_RUNNER=$(abspath $(BUILD))/zenobra
	$(MAKE) test-web ZENOBRA_TESTS=ON

bench: build-tests
	cmake --build $(BUILD) --target benchmarks

# The web page: $(BUILD)/web/ (index.html, the manifest, the service worker
# and the content-hashed page.js, zenobra.js, zenobra.wasm and icon, each
# with .br and .gz beside it; docs/front-ends.md says how to host it), built
# with Debian's Emscripten in its own tree; the VGA
# font's converter comes from the native tree. Debian's Emscripten finds
# node-acorn only through NODE_PATH.
WEB := $(BUILD)/web
WEB_PORT ?= 8080
EMSCRIPTEN_ENV := NODE_PATH=/usr/share/nodejs
web: deps-web
	$(configure)
	cmake --build $(BUILD) --target psf_to_cpp -j$(JOBS) >/dev/null
	$(EMSCRIPTEN_ENV) emcmake cmake -S . -B $(BUILD)/web-cmake -DCMAKE_BUILD_TYPE=Release \
	  -DZENOBRA_NATIVE_TOOLS=$(abspath $(BUILD))/native-tools.cmake -DZENOBRA_WEB_DIR=$(abspath $(WEB)) >/dev/null
	$(EMSCRIPTEN_ENV) cmake --build $(BUILD)/web-cmake -j$(JOBS)

run-web: web
	@echo "ZENOBRA: http://127.0.0.1:$(WEB_PORT)/ (Ctrl-C stops the server)"
	python3 -m http.server $(WEB_PORT) --bind 127.0.0.1 --directory $(WEB)

# npm's packages of a folder of node scripts under tests/, exactly as its
# lock file has them, in the build tree: $(BUILD)/node/FOLDER/node_modules,
# which node finds through NODE_PATH.
node_path = $(abspath $(BUILD))/node/$(1)/node_modules
node_modules = $(BUILD)/node/$(1)/node_modules/.package-lock.json
$(BUILD)/node/%/node_modules/.package-lock.json: tests/%/package.json tests/%/package-lock.json
	@command -v npm >/dev/null || { echo "npm is missing (it comes with Node.js)" >&2; exit 1; }
	mkdir -p $(BUILD)/node/$*
	cp $^ $(BUILD)/node/$*/
	cd $(BUILD)/node/$* && npm ci --no-audit --no-fund --silent

# The page in Debian's Chromium, driven by puppeteer-core (tests/web/package.json),
# against the headless runner's pictures.
test-web: deps web $(call node_modules,web)
	@[ $$(printf %s "$$TMPDIR" | wc -c) -le 62 ] || \
	  { echo "test-web: $$TMPDIR is too long a path for Chromium's socket: choose a shorter BUILD" >&2; exit 1; }
	cmake --build $(BUILD) -j$(JOBS) --target zenobra
	ZENOBRA_WEB=$(abspath $(WEB)) ZENOBRA_RUNNER=$(abspath $(BUILD))/zenobra NODE_PATH=$(call node_path,web) \
	  node --test tests/web/

# The page's costs beside DOSBox-X's in one Chromium (bench/web/page_bench.js).
bench-web: deps web dos $(call node_modules,web) $(call node_modules,dos/dosbox-x)
	NODE_PATH=$(call node_path,web):$(call node_path,dos/dosbox-x) \
	  node bench/web/page_bench.js $(abspath $(WEB)) $(abspath $(DOS_BUILD))/ZENOBRA.COM

# zenobra.exe and its release zip: $(BUILD)/windows/, cross-built with
# Debian's MinGW-w64 in its own tree; the VGA font's converter, the icons
# and ZENOBRA.COM come from the native tree.
WINDOWS := $(BUILD)/windows
windows: deps-dist
	$(call install_missing,$(WINDOWS_PACKAGES))
	$(configure)
	cmake --build $(BUILD) --target psf_to_cpp zenobra_data zenobra_dos -j$(JOBS) >/dev/null
	cmake -S . -B $(BUILD)/windows-cmake -DCMAKE_TOOLCHAIN_FILE=$(abspath cmake/mingw-w64-x86_64.cmake) \
	  -DCMAKE_BUILD_TYPE=Release -DZENOBRA_NATIVE_TOOLS=$(abspath $(BUILD))/native-tools.cmake \
	  -DZENOBRA_WINDOWS_DIR=$(abspath $(WINDOWS)) -DZENOBRA_ICONS=$(abspath $(BUILD))/packaging/icons \
	  -DZENOBRA_DOS_PROGRAM=$(abspath $(BUILD))/dos/ZENOBRA.COM >/dev/null
	cmake --build $(BUILD)/windows-cmake -j$(JOBS)

clean:
	rm -rf $(BUILD)

include dos.mk
include fuzz.mk
