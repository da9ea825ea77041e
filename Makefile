# The two commands of the README, and the DOS build.
#   make run    runs zenobra in this terminal
#   make test   runs every test: units, whole sessions, tmux, Xvfb, DOSBox,
#               FreeDOS in qemu, DOSBox-X
# Both install missing Debian packages first when run as root (and name
# them otherwise), then build from nothing: `make run` only what zenobra
# needs, `make test` everything.
#   make install [PREFIX=/usr/local] [DESTDIR=]   make uninstall
#   make package   $(BUILD)/zenobra_VERSION_amd64.deb
#   make windows   $(BUILD)/windows/zenobra.exe and its release zip

BUILD ?= build
PREFIX ?= /usr/local
# To build zenobra and run it.
RUN_PACKAGES := g++ make cmake pkg-config binutils libpng-dev libsdl2-dev libncurses-dev console-data
# To install it or make the package as well: the DOS program, the icons and
# the changelog, and the package's dependencies.
DIST_PACKAGES := $(RUN_PACKAGES) python3 imagemagick dpkg-dev
# To run every test as well.
PACKAGES := $(DIST_PACKAGES) googletest libgtest-dev libbenchmark-dev tmux xvfb xauth xdotool x11-apps \
            dosbox qemu-system-x86 nodejs dosfstools mtools util-linux procps libvterm-dev lintian desktop-file-utils man-db \
            emscripten node-acorn chromium ncurses-term locales jwm x11-utils \
            $(WINDOWS_PACKAGES) wine64
# To cross-build zenobra.exe as well.
WINDOWS_PACKAGES := g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 libz-mingw-w64-dev mingw-w64-x86-64-dev
JOBS ?= $(shell nproc)

.PHONY: all run test deps deps-run deps-dist build build-zenobra build-dist install uninstall package \
        check-freestanding bench clean web run-web test-web windows

all: build

# install_missing(packages): as root, installs those that are missing;
# otherwise names them in one command to paste.
define install_missing
	@missing=$$(for p in $(1); do \
	    dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q '^install ok installed' || echo $$p; done); \
	missing=$$(echo $$missing); \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ]; then \
	    echo "Installing: $$missing"; \
	    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing >/dev/null; \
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
deps-dist:
	$(call install_missing,$(DIST_PACKAGES))

# A new build directory leaves out the tests (and GoogleTest) until
# `make test` asks for them.
configure = cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(1) >/dev/null
configure_no_tests = $(call configure,$(if $(wildcard $(BUILD)/CMakeCache.txt),,-DZENOBRA_TESTS=OFF))

build-zenobra: deps-run
	$(configure_no_tests)
	cmake --build $(BUILD) -j$(JOBS) --target zenobra

build-dist: deps-dist
	$(configure_no_tests)
	cmake --build $(BUILD) -j$(JOBS)

install: build-dist
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

uninstall:
	DESTDIR="$(DESTDIR)" cmake -DMANIFEST=$(abspath $(BUILD))/install_manifest.txt -P packaging/uninstall.cmake

package: build-dist
	cd $(BUILD) && cpack

build: deps
	$(call configure,-DZENOBRA_TESTS=ON)
	cmake --build $(BUILD) -j$(JOBS)

run: build-zenobra
	$(BUILD)/zenobra

check-freestanding:
	tools/check-freestanding.sh $(BUILD)/freestanding
	tools/check-layers.py

test: build windows check-freestanding
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS)
	$(MAKE) --no-print-directory test-dos DOS_RUNNER=$(abspath $(BUILD))/zenobra
	$(MAKE) --no-print-directory test-web

bench: build
	cmake --build $(BUILD) --target benchmarks

# The web page: build/web/ (index.html, page.js, zenobra.js, zenobra.wasm),
# built with Debian's Emscripten in its own tree; the VGA font's converter
# comes from the native tree. Debian's Emscripten finds node-acorn only
# through NODE_PATH.
WEB := $(BUILD)/web
WEB_PORT ?= 8080
EMSCRIPTEN_ENV := NODE_PATH=/usr/share/nodejs
web: deps
	$(configure_no_tests)
	cmake --build $(BUILD) --target psf_to_cpp -j$(JOBS) >/dev/null
	$(EMSCRIPTEN_ENV) emcmake cmake -S . -B $(BUILD)/web-cmake -DCMAKE_BUILD_TYPE=Release \
	  -DZENOBRA_PSF_TO_CPP=$(abspath $(BUILD))/src/pc/psf_to_cpp -DZENOBRA_WEB_DIR=$(abspath $(WEB)) >/dev/null
	$(EMSCRIPTEN_ENV) cmake --build $(BUILD)/web-cmake -j$(JOBS)

run-web: web
	@echo "ZENOBRA: http://127.0.0.1:$(WEB_PORT)/ (Ctrl-C stops the server)"
	python3 -m http.server $(WEB_PORT) --bind 127.0.0.1 --directory $(WEB)

# The page in Debian's Chromium, driven by puppeteer-core (tests/web/package.json).
test-web: web build-zenobra
	cd tests/web && npm ci --no-audit --no-fund --silent
	ZENOBRA_WEB=$(abspath $(WEB)) ZENOBRA_RUNNER=$(abspath $(BUILD))/zenobra node --test tests/web/

# zenobra.exe and the release zip: build/windows/, cross-built with Debian's
# MinGW-w64 in its own tree; the VGA font's converter, the icons and
# ZENOBRA.COM come from the native tree.
WINDOWS := $(BUILD)/windows
windows: deps-dist
	$(call install_missing,$(WINDOWS_PACKAGES))
	$(configure_no_tests)
	cmake --build $(BUILD) --target psf_to_cpp zenobra_data zenobra_dos -j$(JOBS) >/dev/null
	cmake -S . -B $(BUILD)/windows-cmake -DCMAKE_TOOLCHAIN_FILE=$(abspath cmake/mingw-w64-x86_64.cmake) \
	  -DCMAKE_BUILD_TYPE=Release -DZENOBRA_PSF_TO_CPP=$(abspath $(BUILD))/src/pc/psf_to_cpp \
	  -DZENOBRA_WINDOWS_DIR=$(abspath $(WINDOWS)) -DZENOBRA_ICONS=$(abspath $(BUILD))/packaging/icons \
	  -DZENOBRA_DOS_PROGRAM=$(abspath $(BUILD))/dos/ZENOBRA.COM >/dev/null
	cmake --build $(BUILD)/windows-cmake -j$(JOBS)

clean:
	rm -rf $(BUILD)

-include dos.mk
-include fuzz.mk
