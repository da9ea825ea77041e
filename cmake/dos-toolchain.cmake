# The DOS target, for the DOS build tree (make dos; cmake/dos.cmake): this
# machine's own g++ and binutils, made to emit 32-bit code that runs in real
# mode (.code16gcc) and uses no instruction past the 386. The one definition
# of the 16-bit compile: ZENOBRA.COM, TESTRUN.COM and the freestanding check.
#   cmake -S . -B build/dos -DCMAKE_TOOLCHAIN_FILE=cmake/dos-toolchain.cmake
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)
set(ZENOBRA_DOS ON)
set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_ASM_COMPILER gcc)
# There is no C library to link a test program against.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

# The host's build flags (CPPFLAGS, CXXFLAGS, LDFLAGS: a package build's
# hardening among them) are for programs of this machine; the image takes
# these alone.
foreach(variable CPPFLAGS CFLAGS CXXFLAGS ASMFLAGS LDFLAGS)
  unset(ENV{${variable}})
endforeach()
set(CMAKE_CXX_FLAGS_INIT "-m16 -march=i386 -Os -ffreestanding -fno-exceptions -fno-rtti \
-fno-pic -fno-asynchronous-unwind-tables -fno-unwind-tables -fno-stack-protector \
-fno-threadsafe-statics -fno-tree-loop-distribute-patterns -mregparm=3 \
-mpreferred-stack-boundary=2 -fomit-frame-pointer -flto -ffunction-sections -fdata-sections \
-Wall -Wextra")
set(CMAKE_ASM_FLAGS_INIT "-m16 -march=i386")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-nostdlib -static -Wl,--gc-sections -Wl,--build-id=none -Wl,--no-warn-rwx-segments")
