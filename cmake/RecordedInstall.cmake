# make install: cmake --install, recording for make uninstall the files it puts in place
# (RECORD/installed-files.txt) and the folders it makes (RECORD/installed-folders.txt), so
# that an uninstall leaves the prefix as it found it.
#   cmake -DBUILD=DIR -DPREFIX=DIR [-DRECORD=DIR] -P RecordedInstall.cmake
# The folders are learnt from an installation into a staging folder first: cmake --install
# names the files it writes only as it writes them.
cmake_minimum_required(VERSION 3.25)
if(NOT BUILD OR NOT PREFIX)
  message(FATAL_ERROR "usage: cmake -DBUILD=DIR -DPREFIX=DIR [-DRECORD=DIR] -P RecordedInstall.cmake")
endif()
if(NOT RECORD)
  set(RECORD ${BUILD})
endif()
get_filename_component(PREFIX "${PREFIX}" ABSOLUTE)
get_filename_component(BUILD "${BUILD}" ABSOLUTE)
get_filename_component(RECORD "${RECORD}" ABSOLUTE)
set(_stage ${BUILD}/install-stage)
set(_folders_file ${RECORD}/installed-folders.txt)

file(REMOVE_RECURSE ${_stage})
execute_process(COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${_stage}
                        ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX}
                OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)

# What an earlier installation made stays recorded: it exists now, but is still Orvane's.
set(_made "")
if(EXISTS ${_folders_file})
  file(STRINGS ${_folders_file} _made)
endif()
file(GLOB_RECURSE _staged LIST_DIRECTORIES true ${_stage}${PREFIX}/*)
set(_candidates ${PREFIX})
foreach(_path IN LISTS _staged)
  if(IS_DIRECTORY ${_path} AND NOT IS_SYMLINK ${_path})
    string(REPLACE "${_stage}" "" _folder "${_path}")
    list(APPEND _candidates ${_folder})
  endif()
endforeach()
# The prefix's own parents too, when the installation has to make them.
get_filename_component(_parent ${PREFIX} DIRECTORY)
while(NOT EXISTS ${_parent})
  list(APPEND _candidates ${_parent})
  get_filename_component(_parent ${_parent} DIRECTORY)
endwhile()
foreach(_folder IN LISTS _candidates)
  if(NOT EXISTS ${_folder})
    list(APPEND _made ${_folder})
  endif()
endforeach()
file(REMOVE_RECURSE ${_stage})

execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX}
                COMMAND_ERROR_IS_FATAL ANY)
list(REMOVE_DUPLICATES _made)
list(JOIN _made "\n" _lines)
file(WRITE ${_folders_file} "${_lines}\n")
file(COPY_FILE ${BUILD}/install_manifest.txt ${RECORD}/installed-files.txt)
