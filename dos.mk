# The real DOS program, ZENOBRA.COM, and its tests on three DOS machines.
# Included by the top-level Makefile.
#
#   make dos        $(BUILD)/dos/ZENOBRA.COM (and the test helper TESTRUN.COM):
#                   the DOS tree (cmake/dos-toolchain.cmake, cmake/dos.cmake),
#                   which the native tree builds (packaging/CMakeLists.txt)
#   make run-dos    DOSBox on ZENOBRA.COM, the current directory as drive C:
#   make test-dos   all three, side by side (each needs python3 and the
#                   headless runner, $(BUILD)/zenobra):
#     test-dos-dosbox    DOSBox 0.74 (Xvfb, xdotool, ImageMagick, DOSBox,
#                        dosfstools, mtools)
#     test-dos-freedos   the FreeDOS kernel in qemu (qemu-system-x86,
#                        dosfstools, mtools)
#     test-dos-dosbox-x  DOSBox-X from npm's emulators package under node
#                        (node and npm, ImageMagick)
#   make bench-dos  the shutdown in DOSBox-X, in frames of wall time

DOS_BUILD := $(BUILD)/dos

.PHONY: dos run-dos test-dos test-dos-dosbox test-dos-freedos test-dos-dosbox-x bench-dos

dos: deps-dos
	$(configure)
	cmake --build $(BUILD) -j$(JOBS) --target zenobra_dos

# The program's folder is drive Y:, the current directory C:, where the
# application files land.
run-dos: dos
	dosbox -c "mount c \"$(CURDIR)\"" -c "mount y \"$(abspath $(DOS_BUILD))\"" -c "c:" -c "y:\ZENOBRA.COM" -c exit

# The DOS sessions, against the headless runner of the native tree.
DOS_RUNNER ?= $(abspath $(BUILD))/zenobra

# DOSBox-X's npm package (tests/dos/dosbox-x/package-lock.json).
DOS_NODE_MODULES := $(call node_modules,dos/dosbox-x)
test-dos test-dos-dosbox-x bench-dos: export NODE_PATH = $(call node_path,dos/dosbox-x)

# What a session needs built first; `make test-dos` builds it once, before
# the three start side by side, each one's output kept together.
DOS_SESSION_NEEDS ?= dos
test-dos: dos $(DOS_NODE_MODULES)
	@test -x $(DOS_RUNNER) || { echo "test-dos: no headless runner at $(DOS_RUNNER) (build it first, or set DOS_RUNNER)" >&2; exit 1; }
	@$(MAKE) -j3 --output-sync=target DOS_SESSION_NEEDS= test-dos-dosbox test-dos-freedos test-dos-dosbox-x

test-dos-dosbox: $(DOS_SESSION_NEEDS)
	python3 tests/dos/dosbox_sessions.py --runner $(DOS_RUNNER) --dos-dir $(DOS_BUILD)

test-dos-freedos: $(DOS_SESSION_NEEDS)
	python3 tests/dos/freedos_qemu.py --runner $(DOS_RUNNER) --dos-dir $(DOS_BUILD)

test-dos-dosbox-x: $(DOS_SESSION_NEEDS) $(DOS_NODE_MODULES)
	python3 tests/dos/dosboxx_sessions.py --runner $(DOS_RUNNER) --dos-dir $(DOS_BUILD)

bench-dos: dos $(DOS_NODE_MODULES)
	python3 bench/dos/dosboxx_shutdown.py --runner $(DOS_RUNNER) --dos-dir $(DOS_BUILD)
