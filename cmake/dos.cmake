# The DOS tree (cmake/dos-toolchain.cmake): ZENOBRA.COM, the program's
# sources on the DOS platform layer, and TESTRUN.COM, the driver of the DOS
# sessions in tests/dos, on the same start-up and platform layer. Each is
# linked at 100h by the linker script into an ELF file, out of which the
# flat image is copied.
enable_language(ASM)
if(CMAKE_BUILD_TYPE AND NOT CMAKE_BUILD_TYPE STREQUAL None)
  message(FATAL_ERROR "The DOS tree takes its flags from cmake/dos-toolchain.cmake alone: configure it without CMAKE_BUILD_TYPE")
endif()
find_package(Python3 REQUIRED COMPONENTS Interpreter)

# The 64 KiB segment holds image, BSS and this much stack: the program's
# own calls may take ZENOBRA_DOS_STACK_BOUND of it, the rest is for the BIOS,
# DOS and the interrupt handlers that run on our stack.
set(ZENOBRA_DOS_STACK 0x1000)
# The deepest call chain from ProgramMain, by the compiler's frame sizes and
# call graph (tools/check-stack.py), takes about 520 bytes (a form's field
# editor waiting for a key, down to the BIOS call). 1 KiB leaves that room to
# grow by half again and then some, and keeps three quarters of the stack for
# the BIOS and DOS, whose stack use we cannot see.
set(ZENOBRA_DOS_STACK_BOUND 1024)
# ZENOBRA.COM may not grow past this many bytes.
set(ZENOBRA_DOS_SIZE_GOAL 16384)

set(dos_linker_script ${PROJECT_SOURCE_DIR}/src/platform/dos/com.ld)
include_directories(${PROJECT_SOURCE_DIR}/src/program ${PROJECT_SOURCE_DIR}/src)
file(GLOB dos_platform_sources CONFIGURE_DEPENDS
     ${PROJECT_SOURCE_DIR}/src/platform/dos/*.cpp ${PROJECT_SOURCE_DIR}/src/platform/dos/*.S)
add_library(zenobra_dos_platform OBJECT ${dos_platform_sources})

# zenobra_dos_program(NAME IMAGE_CHECKS... SOURCES...): NAME.elf linked from
# the sources and the platform layer, NAME.COM copied out of it by
# cmake/dos-image.cmake with those checks. The link-time step writes the
# call graph with frame sizes beside the ELF file (.ci), and the ELF file
# keeps its relocations, for check-stack.py; the image is the same without
# them.
function(zenobra_dos_program name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "CHECKS;LINK_OPTIONS;SOURCES")
  set(elf ${CMAKE_BINARY_DIR}/${name}.elf)
  set(com ${CMAKE_BINARY_DIR}/${name}.COM)
  add_executable(${name}_elf ${arg_SOURCES} $<TARGET_OBJECTS:zenobra_dos_platform>)
  set_target_properties(${name}_elf PROPERTIES OUTPUT_NAME ${name} SUFFIX .elf
                        RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR} LINK_DEPENDS ${dos_linker_script})
  target_link_options(${name}_elf PRIVATE -T ${dos_linker_script} -Wl,--defsym=__stack_size=${ZENOBRA_DOS_STACK}
                      -fcallgraph-info=su -Wl,--emit-relocs -Wl,-Map=${CMAKE_BINARY_DIR}/${name}.map ${arg_LINK_OPTIONS})
  # A call graph of an earlier link would be read with this one's.
  add_custom_command(TARGET ${name}_elf PRE_LINK
    COMMAND sh -c "rm -f \"$0\".*.ci" ${elf}
    VERBATIM)
  add_custom_command(OUTPUT ${com}
    COMMAND ${CMAKE_COMMAND} -DELF=${elf} -DCOM=${com} -DOBJCOPY=${CMAKE_OBJCOPY} ${arg_CHECKS}
            -P ${PROJECT_SOURCE_DIR}/cmake/dos-image.cmake
    DEPENDS ${name}_elf ${PROJECT_SOURCE_DIR}/cmake/dos-image.cmake ${PROJECT_SOURCE_DIR}/tools/check-stack.py
    VERBATIM)
  add_custom_target(${name}_com ALL DEPENDS ${com})
endfunction()

zenobra_dos_program(ZENOBRA
  SOURCES ${ZENOBRA_PROGRAM_SOURCES}
  CHECKS -DSIZE_GOAL=${ZENOBRA_DOS_SIZE_GOAL} -DSTACK_BOUND=${ZENOBRA_DOS_STACK_BOUND}
         -DPYTHON=${Python3_EXECUTABLE} -DCHECK_STACK=${PROJECT_SOURCE_DIR}/tools/check-stack.py)
file(GLOB dos_testrun_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tools/dos/*.cpp ${PROJECT_SOURCE_DIR}/tools/dos/*.S)
zenobra_dos_program(TESTRUN
  SOURCES ${dos_testrun_sources}
  LINK_OPTIONS -Wl,--defsym=CommandTail=0x80)

# The freestanding check (make test; tools/check-freestanding.sh) inspects
# the program's objects compiled with the same flags, without the link-time
# step, so that they hold machine code, and with warnings as errors.
add_library(zenobra_freestanding OBJECT EXCLUDE_FROM_ALL ${ZENOBRA_PROGRAM_SOURCES})
target_compile_options(zenobra_freestanding PRIVATE -fno-lto -Werror)
add_custom_target(check-freestanding
  COMMAND sh ${PROJECT_SOURCE_DIR}/tools/check-freestanding.sh $<TARGET_OBJECTS:zenobra_freestanding>
  DEPENDS zenobra_freestanding
  COMMAND_EXPAND_LISTS
  VERBATIM)
