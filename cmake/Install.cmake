# Installation: the libraries, the public headers, the tools with their man pages and
# completions (tools/CMakeLists.txt), the docs, a CMake package (find_package(Orvane
# CONFIG) -> Orvane::orvane) and a pkg-config file (orvane.pc).
#
# Clients link only the platform library: they reach the component through COM
# (CoCreateInstance), which loads the registered server; nothing links liborvane.so.
include(CMakePackageConfigHelpers)

set(ORVANE_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/Orvane)
set(ORVANE_INSTALL_PKGCONFIGDIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
# The servers' files as registered: named with the major version only (serverkit).
set(ORVANE_SERVER_FILE liborvane.so.${PROJECT_VERSION_MAJOR})
set(ORVANE_EVENTSVC_FILE liborvane-eventsvc.so.${PROJECT_VERSION_MAJOR})

install(TARGETS orvane-platform EXPORT OrvaneTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(EXPORT OrvaneTargets NAMESPACE Orvane:: DESTINATION ${ORVANE_INSTALL_CMAKEDIR})
# The in-process servers: loaded by COM from the path they register, never linked.
install(TARGETS orvane orvane-eventsvc LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
set_property(GLOBAL APPEND PROPERTY ORVANE_INSTALLED_TARGETS orvane-platform orvane orvane-eventsvc)

file(GLOB _public_headers ${CMAKE_SOURCE_DIR}/include/orvane/*.h ${CMAKE_SOURCE_DIR}/include/orvane/*.hpp)
file(GLOB _platform_headers ${CMAKE_SOURCE_DIR}/platform/include/orvane/platform/*.h)
install(FILES ${_public_headers} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/orvane)
install(FILES ${_platform_headers} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/orvane/platform)
# The demo's settings, for orvane-demo run from an installation, and the example client.
install(FILES ${CMAKE_SOURCE_DIR}/tools/orvane-demo/billing.reg DESTINATION ${CMAKE_INSTALL_DATADIR}/orvane)
install(FILES ${CMAKE_SOURCE_DIR}/examples/CMakeLists.txt ${CMAKE_SOURCE_DIR}/examples/netio.cpp
        DESTINATION ${CMAKE_INSTALL_DATADIR}/orvane/example)
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/ARCHITECTURE.md
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/orvane)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/orvane/docs)
# lnav's formats for the file output's lines, for "lnav -i FILE", which installs one for a
# user.
install(FILES ${CMAKE_SOURCE_DIR}/packaging/lnav/orvane_text_log.json
              ${CMAKE_SOURCE_DIR}/packaging/lnav/orvane_json_log.json
        DESTINATION ${CMAKE_INSTALL_DATADIR}/orvane/lnav)

configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/OrvaneConfig.cmake.in
  ${CMAKE_BINARY_DIR}/cmake/OrvaneConfig.cmake
  INSTALL_DESTINATION ${ORVANE_INSTALL_CMAKEDIR}
  PATH_VARS CMAKE_INSTALL_LIBDIR)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/cmake/OrvaneConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/cmake/OrvaneConfig.cmake ${CMAKE_BINARY_DIR}/cmake/OrvaneConfigVersion.cmake
        DESTINATION ${ORVANE_INSTALL_CMAKEDIR})

# The pkg-config file finds its prefix from its own place, so that an installation made
# with "cmake --install --prefix DIR" (or moved afterwards) still describes itself.
file(RELATIVE_PATH ORVANE_PC_TO_PREFIX /${ORVANE_INSTALL_PKGCONFIGDIR} /)
string(REGEX REPLACE "/$" "" ORVANE_PC_TO_PREFIX "${ORVANE_PC_TO_PREFIX}")
configure_file(${CMAKE_SOURCE_DIR}/cmake/orvane.pc.in ${CMAKE_BINARY_DIR}/cmake/orvane.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/cmake/orvane.pc DESTINATION ${ORVANE_INSTALL_PKGCONFIGDIR})

# What "make install" builds: what is installed, and nothing of the tests or benchmarks.
get_property(_installed GLOBAL PROPERTY ORVANE_INSTALLED_TARGETS)
add_custom_target(orvane-installables)
add_dependencies(orvane-installables ${_installed})
