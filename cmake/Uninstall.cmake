# make uninstall: removes what make install put in place (the list it kept), then the
# folders it made (the other list it kept) and the folders of Orvane's own, once empty.
#   cmake -DMANIFEST=FILE [-DFOLDERS=FILE] -P Uninstall.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT EXISTS "${MANIFEST}")
  message(FATAL_ERROR "Nothing to uninstall: ${MANIFEST} is missing (make install writes it)")
endif()
file(STRINGS "${MANIFEST}" _files)
set(_folders "")
foreach(_file IN LISTS _files)
  if(EXISTS "${_file}" OR IS_SYMLINK "${_file}")
    file(REMOVE "${_file}")
    message(STATUS "Removed ${_file}")
  endif()
  get_filename_component(_folder "${_file}" DIRECTORY)
  list(APPEND _folders "${_folder}")
endforeach()
set(_made "")
if(FOLDERS AND EXISTS "${FOLDERS}")
  file(STRINGS "${FOLDERS}" _made)
endif()

# Removes folder if it is empty and Orvane's (below a folder named orvane, or made by the
# installation), then goes up to its parent and does the same; never a folder with files.
function(remove_if_empty folder)
  while(IS_DIRECTORY "${folder}" AND
        ("${folder}" MATCHES "/[Oo]rvane(/|$)" OR "${folder}" IN_LIST _made))
    file(GLOB _left "${folder}/*" "${folder}/.*")
    if(_left)
      break()
    endif()
    file(REMOVE_RECURSE "${folder}")
    message(STATUS "Removed ${folder}/")
    get_filename_component(folder "${folder}" DIRECTORY)
  endwhile()
endfunction()

# Deepest first, so that a folder is empty by the time it comes.
list(APPEND _folders ${_made})
list(REMOVE_DUPLICATES _folders)
list(SORT _folders ORDER DESCENDING)
foreach(_folder IN LISTS _folders)
  remove_if_empty("${_folder}")
endforeach()
file(REMOVE "${MANIFEST}")
if(FOLDERS)
  file(REMOVE "${FOLDERS}")
endif()
