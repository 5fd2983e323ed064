# Installation: the libraries, the public headers, the tools with their man pages and
# completions (tools/CMakeLists.txt), the docs, a CMake package (find_package(Orvane
# CONFIG) -> Orvane::orvane) and a pkg-config file (orvane.pc).
#
# Clients link only the platform library: they reach the component through COM
# (CoCreateInstance), which loads the registered server; nothing links liborvane.so.
#
# Each file belongs to one of three components, the Debian packages of make deb
# (Package.cmake): runtime, the three shared libraries; dev, what clients build with (the
# headers, the .so links, the CMake package, orvane.pc, the example); and tools, the
# default for every rule that names none: the programs and everything else.
include(CMakePackageConfigHelpers)

set(ORVANE_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/Orvane)
set(ORVANE_INSTALL_PKGCONFIGDIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
# The servers' files as registered: named with the major version only (serverkit).
set(ORVANE_SERVER_FILE liborvane.so.${PROJECT_VERSION_MAJOR})
set(ORVANE_EVENTSVC_FILE liborvane-eventsvc.so.${PROJECT_VERSION_MAJOR})

install(TARGETS orvane-platform EXPORT OrvaneTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT dev
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(EXPORT OrvaneTargets NAMESPACE Orvane:: DESTINATION ${ORVANE_INSTALL_CMAKEDIR} COMPONENT dev)
# The in-process servers: loaded by COM from the path they register, never linked.
install(TARGETS orvane orvane-eventsvc
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT dev)
set_property(GLOBAL APPEND PROPERTY ORVANE_INSTALLED_TARGETS orvane-platform orvane orvane-eventsvc)

file(GLOB _public_headers ${CMAKE_SOURCE_DIR}/include/orvane/*.h ${CMAKE_SOURCE_DIR}/include/orvane/*.hpp)
file(GLOB _platform_headers ${CMAKE_SOURCE_DIR}/platform/include/orvane/platform/*.h)
install(FILES ${_public_headers} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/orvane COMPONENT dev)
install(FILES ${_platform_headers} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/orvane/platform
        COMPONENT dev)
# The demo's settings, for orvane-demo run from an installation, and the example client.
install(FILES ${CMAKE_SOURCE_DIR}/tools/orvane-demo/billing.reg DESTINATION ${CMAKE_INSTALL_DATADIR}/orvane)
install(FILES ${CMAKE_SOURCE_DIR}/examples/CMakeLists.txt ${CMAKE_SOURCE_DIR}/examples/netio.cpp
        DESTINATION ${CMAKE_INSTALL_DATADIR}/orvane/example COMPONENT dev)
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/ARCHITECTURE.md
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/orvane)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/orvane/docs)

configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/OrvaneConfig.cmake.in
  ${CMAKE_BINARY_DIR}/cmake/OrvaneConfig.cmake
  INSTALL_DESTINATION ${ORVANE_INSTALL_CMAKEDIR}
  PATH_VARS CMAKE_INSTALL_LIBDIR)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/cmake/OrvaneConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/cmake/OrvaneConfig.cmake ${CMAKE_BINARY_DIR}/cmake/OrvaneConfigVersion.cmake
        DESTINATION ${ORVANE_INSTALL_CMAKEDIR} COMPONENT dev)

# The pkg-config file finds its prefix from its own place, so that an installation made
# with "cmake --install --prefix DIR" (or moved afterwards) still describes itself.
file(RELATIVE_PATH ORVANE_PC_TO_PREFIX /${ORVANE_INSTALL_PKGCONFIGDIR} /)
string(REGEX REPLACE "/$" "" ORVANE_PC_TO_PREFIX "${ORVANE_PC_TO_PREFIX}")
configure_file(${CMAKE_SOURCE_DIR}/cmake/orvane.pc.in ${CMAKE_BINARY_DIR}/cmake/orvane.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/cmake/orvane.pc DESTINATION ${ORVANE_INSTALL_PKGCONFIGDIR}
        COMPONENT dev)

# What "make install" builds: what is installed, and nothing of the tests or benchmarks.
get_property(_installed GLOBAL PROPERTY ORVANE_INSTALLED_TARGETS)
add_custom_target(orvane-installables)
add_dependencies(orvane-installables ${_installed})
