# The real DOS program, ZENOBRA.COM, and its tests on three DOS machines.
# Included by the top-level Makefile; paths are relative to the top of the
# tree.
#
#   make dos        build/dos/ZENOBRA.COM (and the test helper TESTRUN.COM)
#   make run-dos    DOSBox on ZENOBRA.COM, the current directory as drive C:
#   make test-dos   all three, side by side (each needs python3 and the
#                   headless runner, $(BUILD)/zenobra):
#     test-dos-dosbox    DOSBox 0.74 (Xvfb, xdotool, ImageMagick, DOSBox,
#                        dosfstools, mtools)
#     test-dos-freedos   the FreeDOS kernel in qemu (qemu-system-x86,
#                        dosfstools, mtools)
#     test-dos-dosbox-x  DOSBox-X from npm's emulators package under node
#                        (node and npm, ImageMagick; npm ci first)
#   make bench-dos  the shutdown in DOSBox-X, in frames of wall time

DOS_TOP := $(patsubst %/,%,$(dir $(lastword $(MAKEFILE_LIST))))
DOS_OUT := $(DOS_TOP)/build/dos

DOS_CXX ?= g++
DOS_OBJCOPY ?= objcopy
# The machine's own compiler, made to emit 32-bit code that runs in real
# mode (.code16gcc) and uses no instruction past the 386. The one definition
# of the 16-bit compile: ZENOBRA.COM, TESTRUN.COM and the freestanding check.
DOS_CXXFLAGS := -m16 -march=i386 -std=c++17 -Os -ffreestanding -fno-exceptions -fno-rtti \
  -fno-pic -fno-asynchronous-unwind-tables -fno-unwind-tables -fno-stack-protector \
  -fno-threadsafe-statics -fno-tree-loop-distribute-patterns -mregparm=3 \
  -mpreferred-stack-boundary=2 -fomit-frame-pointer -flto -ffunction-sections -fdata-sections \
  -Wall -Wextra -I$(DOS_TOP)/src/program -I$(DOS_TOP)/src
DOS_LDFLAGS := -m16 -nostdlib -static -Wl,--gc-sections -Wl,--build-id=none -Wl,--no-warn-rwx-segments
# The 64 KiB segment holds image, BSS and this much stack: the program's
# own calls may take DOS_STACK_BOUND of it, the rest is for the BIOS, DOS and
# the interrupt handlers that run on our stack.
DOS_STACK := 0x1000
# The deepest call chain from ProgramMain, by the compiler's frame sizes and
# call graph (tools/check-stack.py), takes about 520 bytes (a form's field
# editor waiting for a key, down to the BIOS call). 1 KiB leaves that room to
# grow by half again and then some, and keeps three quarters of DOS_STACK for
# the BIOS and DOS, whose stack use we cannot see.
DOS_STACK_BOUND := 1024
# ZENOBRA.COM may not grow past this many bytes.
DOS_SIZE_GOAL := 16384

# The program: every folder under src/program, as in CMake's build.
DOS_PROGRAM_SOURCES := $(wildcard $(DOS_TOP)/src/program/*/*.cpp)
DOS_PLATFORM_SOURCES := $(wildcard $(DOS_TOP)/src/platform/dos/*.cpp $(DOS_TOP)/src/platform/dos/*.S)
DOS_LINKER_SCRIPT := $(DOS_TOP)/src/platform/dos/com.ld

dos_objects = $(patsubst $(DOS_TOP)/%,$(DOS_OUT)/obj/%.o,$(1))
DOS_PLATFORM_OBJECTS := $(call dos_objects,$(DOS_PLATFORM_SOURCES))
DOS_PROGRAM_OBJECTS := $(call dos_objects,$(DOS_PROGRAM_SOURCES))

$(DOS_OUT)/obj/%.cpp.o: $(DOS_TOP)/%.cpp $(DOS_TOP)/dos.mk
	@mkdir -p $(@D)
	$(DOS_CXX) $(DOS_CXXFLAGS) -MMD -MP -c $< -o $@

$(DOS_OUT)/obj/%.S.o: $(DOS_TOP)/%.S $(DOS_TOP)/dos.mk
	@mkdir -p $(@D)
	$(DOS_CXX) -m16 -march=i386 -c $< -o $@

# The freestanding check (tools/check-freestanding.sh) compiles the program's
# sources with the same flags, without the link-time step, so that the
# objects hold the machine code it inspects.
DOS_FREESTANDING_OUT ?= $(DOS_OUT)/freestanding
DOS_FREESTANDING_OBJECTS := $(patsubst $(DOS_TOP)/%,$(DOS_FREESTANDING_OUT)/%.o,$(DOS_PROGRAM_SOURCES))

$(DOS_FREESTANDING_OUT)/%.cpp.o: $(DOS_TOP)/%.cpp $(DOS_TOP)/dos.mk
	@mkdir -p $(@D)
	$(DOS_CXX) $(DOS_CXXFLAGS) -fno-lto -Werror -MMD -MP -c $< -o $@

.PHONY: dos-freestanding-objects
dos-freestanding-objects: $(DOS_FREESTANDING_OBJECTS)
	@echo $^

-include $(wildcard $(DOS_OUT)/obj/*/*.d $(DOS_OUT)/obj/*/*/*.d $(DOS_OUT)/obj/*/*/*/*.d)
-include $(DOS_FREESTANDING_OBJECTS:.o=.d)

# dos_link(output, objects): link at 100h, copy out the flat image, check
# that image, BSS and stack fit the segment (the linker script asserts it).
# The link-time step writes the call graph with frame sizes beside the ELF
# file (.ci), and the ELF file keeps its relocations, for check-stack.py; the
# image is the same without them.
define dos_link
	rm -f $(basename $(1)).elf.*.ci
	$(DOS_CXX) $(DOS_CXXFLAGS) $(DOS_LDFLAGS) -T $(DOS_LINKER_SCRIPT) -Wl,--defsym=__stack_size=$(DOS_STACK) \
	  -fcallgraph-info=su -Wl,--emit-relocs -Wl,-Map=$(basename $(1)).map -o $(basename $(1)).elf $(2)
	$(DOS_OBJCOPY) -O binary -j .text $(basename $(1)).elf $(1)
endef

# A COM file over the size goal or the stack bound is removed, so that the
# next make builds it again and fails again.
$(DOS_OUT)/ZENOBRA.COM: $(DOS_PROGRAM_OBJECTS) $(DOS_PLATFORM_OBJECTS) $(DOS_LINKER_SCRIPT) $(DOS_TOP)/tools/check-stack.py
	$(call dos_link,$@,$(DOS_PROGRAM_OBJECTS) $(DOS_PLATFORM_OBJECTS))
	@size=$$(stat -c %s $@); \
	 echo "ZENOBRA.COM: $$size bytes (goal $(DOS_SIZE_GOAL))"; \
	 if [ $$size -gt $(DOS_SIZE_GOAL) ]; then \
	   echo "ZENOBRA.COM: over the size goal by $$((size - $(DOS_SIZE_GOAL))) bytes" >&2; rm -f $@; exit 1; \
	 fi
	python3 $(DOS_TOP)/tools/check-stack.py $(basename $@).elf $(DOS_STACK_BOUND) || { rm -f $@; exit 1; }

.PHONY: dos run-dos test-dos
dos: $(DOS_OUT)/ZENOBRA.COM

# The program's folder is drive Y:, the current directory C:, where the
# application files land.
run-dos: $(DOS_OUT)/ZENOBRA.COM
	dosbox -c "mount c \"$(CURDIR)\"" -c "mount y \"$(abspath $(DOS_OUT))\"" -c "c:" -c "y:\ZENOBRA.COM" -c exit

# TESTRUN.COM, the driver of the DOSBox sessions, on the same start-up and
# platform layer.
DOS_TESTRUN_SOURCES := $(wildcard $(DOS_TOP)/tools/dos/*.cpp $(DOS_TOP)/tools/dos/*.S)
DOS_TESTRUN_OBJECTS := $(call dos_objects,$(DOS_TESTRUN_SOURCES))

$(DOS_OUT)/TESTRUN.COM: $(DOS_TESTRUN_OBJECTS) $(DOS_PLATFORM_OBJECTS) $(DOS_LINKER_SCRIPT)
	$(call dos_link,$@,$(DOS_TESTRUN_OBJECTS) $(DOS_PLATFORM_OBJECTS) -Wl$(comma)--defsym=CommandTail=0x80)

comma := ,
dos: $(DOS_OUT)/TESTRUN.COM

# The DOS sessions, against the headless runner of the Linux build.
DOS_RUNNER ?= $(DOS_TOP)/$(or $(BUILD),build)/zenobra

# DOSBox-X's npm package, exactly as the lock file has it.
DOS_NODE_DIR := $(DOS_TOP)/tests/dos/dosbox-x
DOS_NODE_MODULES := $(DOS_NODE_DIR)/node_modules/.package-lock.json
$(DOS_NODE_MODULES): $(DOS_NODE_DIR)/package.json $(DOS_NODE_DIR)/package-lock.json
	@command -v npm >/dev/null || { echo "test-dos: npm is missing (it comes with Node.js)" >&2; exit 1; }
	cd $(DOS_NODE_DIR) && npm ci --no-audit --no-fund

# The three run side by side, each one's output kept together.
test-dos: $(DOS_OUT)/ZENOBRA.COM $(DOS_OUT)/TESTRUN.COM $(DOS_NODE_MODULES)
	@test -x $(DOS_RUNNER) || { echo "test-dos: no headless runner at $(DOS_RUNNER) (build it first, or set DOS_RUNNER)" >&2; exit 1; }
	@$(MAKE) --no-print-directory -j3 --output-sync=target test-dos-dosbox test-dos-freedos test-dos-dosbox-x

.PHONY: test-dos-dosbox test-dos-freedos test-dos-dosbox-x
test-dos-dosbox: $(DOS_OUT)/ZENOBRA.COM $(DOS_OUT)/TESTRUN.COM
	python3 $(DOS_TOP)/tests/dos/dosbox_sessions.py --runner $(DOS_RUNNER) --dos-dir $(DOS_OUT)

test-dos-freedos: $(DOS_OUT)/ZENOBRA.COM $(DOS_OUT)/TESTRUN.COM
	python3 $(DOS_TOP)/tests/dos/freedos_qemu.py --runner $(DOS_RUNNER) --dos-dir $(DOS_OUT)

test-dos-dosbox-x: $(DOS_OUT)/ZENOBRA.COM $(DOS_OUT)/TESTRUN.COM $(DOS_NODE_MODULES)
	python3 $(DOS_TOP)/tests/dos/dosboxx_sessions.py --runner $(DOS_RUNNER) --dos-dir $(DOS_OUT)

.PHONY: bench-dos
bench-dos: $(DOS_OUT)/ZENOBRA.COM $(DOS_OUT)/TESTRUN.COM $(DOS_NODE_MODULES)
	python3 $(DOS_TOP)/bench/dos/dosboxx_shutdown.py --runner $(DOS_RUNNER) --dos-dir $(DOS_OUT)
