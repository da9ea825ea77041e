# The flat image of a DOS program out of its ELF file (cmake/dos.cmake):
#   cmake -DELF=X.elf -DCOM=X.COM -DOBJCOPY=objcopy
#         [-DSIZE_GOAL=BYTES] [-DSTACK_BOUND=BYTES -DPYTHON=python3 -DCHECK_STACK=tools/check-stack.py]
#         -P dos-image.cmake
# An image over the size goal or the stack bound is removed, so that the
# next build makes it again and fails again.
get_filename_component(name ${COM} NAME)
execute_process(COMMAND ${OBJCOPY} -O binary -j .text ${ELF} ${COM} COMMAND_ERROR_IS_FATAL ANY)
if(DEFINED SIZE_GOAL)
  file(SIZE ${COM} size)
  message("${name}: ${size} bytes (goal ${SIZE_GOAL})")
  if(size GREATER SIZE_GOAL)
    file(REMOVE ${COM})
    math(EXPR over "${size} - ${SIZE_GOAL}")
    message(FATAL_ERROR "${name}: over the size goal by ${over} bytes")
  endif()
endif()
if(DEFINED STACK_BOUND)
  execute_process(COMMAND ${PYTHON} ${CHECK_STACK} ${ELF} ${STACK_BOUND} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    file(REMOVE ${COM})
    message(FATAL_ERROR "${name}: over the stack bound")
  endif()
endif()
