# Installation: the libraries, the public headers, the tools, a CMake package
# (find_package(Orvane CONFIG) -> Orvane::orvane) and a pkg-config file (orvane.pc).
#
# Clients link only the platform library: they reach the component through COM
# (CoCreateInstance), which loads the registered server; nothing links liborvane.so.
include(CMakePackageConfigHelpers)

set(ORVANE_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/Orvane)
set(ORVANE_INSTALL_PKGCONFIGDIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

if(TARGET orvane-platform)
  install(TARGETS orvane-platform EXPORT OrvaneTargets
          LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
          INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
  install(EXPORT OrvaneTargets NAMESPACE Orvane:: DESTINATION ${ORVANE_INSTALL_CMAKEDIR})
endif()
# The in-process servers: loaded by COM from the path they register, never linked.
foreach(_server orvane orvane-eventsvc)
  if(TARGET ${_server})
    install(TARGETS ${_server} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
  endif()
endforeach()
foreach(_tool orvane-reg orvane-regsvr orvane-log orvane-demo)
  if(TARGET ${_tool})
    install(TARGETS ${_tool} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

file(GLOB _public_headers ${CMAKE_SOURCE_DIR}/include/orvane/*.h ${CMAKE_SOURCE_DIR}/include/orvane/*.hpp)
file(GLOB _platform_headers ${CMAKE_SOURCE_DIR}/platform/include/orvane/platform/*.h)
install(FILES ${_public_headers} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/orvane)
install(FILES ${_platform_headers} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/orvane/platform)
# The demo's settings, for orvane-demo run from an installation, and the example client.
install(FILES ${CMAKE_SOURCE_DIR}/tools/orvane-demo/billing.reg DESTINATION ${CMAKE_INSTALL_DATADIR}/orvane)
install(FILES ${CMAKE_SOURCE_DIR}/examples/CMakeLists.txt ${CMAKE_SOURCE_DIR}/examples/netio.cpp
        DESTINATION ${CMAKE_INSTALL_DATADIR}/orvane/example)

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
