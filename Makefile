# The two commands of the README, and the DOS build.
#   make run    runs zenobra in this terminal
#   make test   runs every test: units, whole sessions, tmux, Xvfb, DOSBox
# Both install missing Debian packages first when run as root (and name
# them otherwise), then build from nothing.

BUILD ?= build
PACKAGES := g++ make cmake pkg-config binutils googletest libgtest-dev libbenchmark-dev \
            libpng-dev libsdl2-dev console-data tmux xvfb xauth xdotool imagemagick x11-apps \
            dosbox dosfstools mtools python3 util-linux procps libvterm-dev
JOBS ?= $(shell nproc)

.PHONY: all run test deps build check-freestanding bench clean

all: build

deps:
	@missing=$$(for p in $(PACKAGES); do \
	    dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q '^install ok installed' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ]; then \
	    echo "Installing: $$missing"; \
	    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing >/dev/null; \
	  else \
	    echo "Missing Debian packages (install them as root): $$missing" >&2; exit 1; \
	  fi; \
	fi

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build $(BUILD) -j$(JOBS)

run: build
	$(BUILD)/zenobra

check-freestanding:
	tools/check-freestanding.sh $(BUILD)/freestanding
	tools/check-layers.py

test: build check-freestanding
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS)
	$(MAKE) --no-print-directory test-dos DOS_RUNNER=$(abspath $(BUILD))/zenobra

bench: build
	cmake --build $(BUILD) --target benchmarks

clean:
	rm -rf $(BUILD)

-include dos.mk
