# Run by cpack after it has built the packages (CPACK_POST_BUILD_SCRIPTS). CPack gives a
# package of shared libraries a postinst and a postrm that run ldconfig; the library package
# has dpkg's ldconfig trigger instead, as Debian asks, so those two scripts are taken out.
foreach(_package IN LISTS CPACK_PACKAGE_FILES)
  get_filename_component(_name ${_package} NAME)
  if(NOT _name MATCHES "^${CPACK_ORVANE_LIBRARY_PACKAGE}_")
    continue()
  endif()
  set(_tree ${_package}.tree)
  file(REMOVE_RECURSE ${_tree})
  execute_process(COMMAND dpkg-deb -R ${_package} ${_tree} COMMAND_ERROR_IS_FATAL ANY)
  file(READ ${_tree}/DEBIAN/postinst _postinst)
  if(NOT _postinst MATCHES "^#!/bin/sh\n\nset -e\n\nif \\[ \"\\$1\" = \"configure\" \\]; then\n\tldconfig\nfi\n?$")
    message(FATAL_ERROR "${_name}: its postinst is not CPack's ldconfig call alone:\n${_postinst}")
  endif()
  file(REMOVE ${_tree}/DEBIAN/postinst ${_tree}/DEBIAN/postrm)
  execute_process(COMMAND dpkg-deb --root-owner-group -Zgzip -b ${_tree} ${_package}
                  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE ${_tree})
endforeach()
