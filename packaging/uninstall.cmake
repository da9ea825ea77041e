# Removes every file that `cmake --install` wrote, as its install manifest
# lists them (under DESTDIR when that is set), and the directories of ours
# that are left empty.
#   cmake -DMANIFEST=build/install_manifest.txt -P uninstall.cmake
if(NOT EXISTS "${MANIFEST}")
  message(FATAL_ERROR "No ${MANIFEST}: nothing was installed from this build directory")
endif()
file(STRINGS "${MANIFEST}" files)
set(dirs)
foreach(file IN LISTS files)
  set(path "$ENV{DESTDIR}${file}")
  if(EXISTS "${path}" OR IS_SYMLINK "${path}")
    message(STATUS "Removing ${path}")
    file(REMOVE "${path}")
  endif()
  get_filename_component(dir "${path}" DIRECTORY)
  list(APPEND dirs "${dir}")
endforeach()
# Our own directories, if empty now: share/zenobra, share/doc/zenobra,
# libexec/zenobra and the icon directories that only held our icons are left
# alone when not empty.
list(REMOVE_DUPLICATES dirs)
foreach(dir IN LISTS dirs)
  if(dir MATCHES "/zenobra$")
    file(GLOB left "${dir}/*")
    if(NOT left)
      file(REMOVE_RECURSE "${dir}")
    endif()
  endif()
endforeach()
