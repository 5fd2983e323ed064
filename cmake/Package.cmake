# The Debian packages (make deb: a build configured with -DCMAKE_INSTALL_PREFIX=/usr
# -DORVANE_SYSTEM_FILES=ON, then cpack), one per install component (Install.cmake):
#   liborvane1     runtime: the three shared libraries, named after liborvane.so.1 as
#                  Debian names a library package; their SONAMEs change together.
#   liborvane-dev  dev: what clients build with.
#   orvane         tools: the programs, their man pages and completions, the docs, lnav's
#                  formats, the machine-wide store's folder and the files that point every
#                  process at it; its maintainer scripts register both servers there and
#                  unregister them on removal. The tools are apart from the libraries as
#                  Debian asks: their names do not change with the SONAME, so a
#                  liborvane2 could not hold them beside liborvane1.
option(ORVANE_SYSTEM_FILES "Install the machine-wide store's folder and the files that name it \
(/etc/profile.d, /etc/environment.d, systemd's DefaultEnvironment): for packages" OFF)

set(ORVANE_STORE_DIR ${CMAKE_INSTALL_FULL_LOCALSTATEDIR}/lib/orvane)
set(ORVANE_STORE ${ORVANE_STORE_DIR}/registry.db)
set(_deb ${CMAKE_SOURCE_DIR}/packaging/deb)
set(_generated ${CMAKE_BINARY_DIR}/packaging)

if(ORVANE_SYSTEM_FILES)
  file(MAKE_DIRECTORY ${_generated}/store)
  install(DIRECTORY ${_generated}/store/ DESTINATION ${ORVANE_STORE_DIR}
          DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                WORLD_READ WORLD_EXECUTE)
  set(ORVANE_CONFFILES
    ${CMAKE_INSTALL_FULL_SYSCONFDIR}/profile.d/orvane.sh
    ${CMAKE_INSTALL_FULL_SYSCONFDIR}/environment.d/90-orvane.conf
    ${CMAKE_INSTALL_FULL_SYSCONFDIR}/systemd/system.conf.d/orvane.conf)
  foreach(_file profile.d/orvane.sh environment.d/90-orvane.conf systemd/system.conf.d/orvane.conf)
    configure_file(${_deb}/${_file}.in ${_generated}/${_file} @ONLY)
    get_filename_component(_dir ${_file} DIRECTORY)
    install(FILES ${_generated}/${_file} DESTINATION ${CMAKE_INSTALL_FULL_SYSCONFDIR}/${_dir})
  endforeach()
endif()

# lnav's formats for the file output's lines: where lnav looks for a machine's formats, or
# beside the rest for "lnav -i FILE", which installs one for a user.
set(_lnav_formats ${CMAKE_SOURCE_DIR}/packaging/lnav/orvane_text_log.json
                  ${CMAKE_SOURCE_DIR}/packaging/lnav/orvane_json_log.json)
if(ORVANE_SYSTEM_FILES)
  set(_lnav_dir ${CMAKE_INSTALL_FULL_SYSCONFDIR}/lnav/formats/orvane)
  install(FILES ${_lnav_formats} DESTINATION ${_lnav_dir})
  foreach(_format ${_lnav_formats})
    get_filename_component(_name ${_format} NAME)
    list(APPEND ORVANE_CONFFILES ${_lnav_dir}/${_name})
  endforeach()
else()
  install(FILES ${_lnav_formats} DESTINATION ${CMAKE_INSTALL_DATADIR}/orvane/lnav)
endif()

set(ORVANE_INSTALL_FULL_BINDIR ${CMAKE_INSTALL_FULL_BINDIR})
set(ORVANE_INSTALL_FULL_LIBDIR ${CMAKE_INSTALL_FULL_LIBDIR})

# The fleet follower's unit, installed and left disabled until the machine is configured.
if(ORVANE_SYSTEM_FILES)
  configure_file(${CMAKE_SOURCE_DIR}/packaging/systemd/orvane-fleetd.service.in
                 ${_generated}/orvane-fleetd.service @ONLY)
  install(FILES ${_generated}/orvane-fleetd.service DESTINATION ${CMAKE_INSTALL_PREFIX}/lib/systemd/system)
endif()
foreach(_script postinst prerm postrm)
  configure_file(${_deb}/${_script}.in ${_generated}/control/${_script} @ONLY
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                  WORLD_READ WORLD_EXECUTE)
endforeach()
list(JOIN ORVANE_CONFFILES "\n" _conffiles)
file(WRITE ${_generated}/control/conffiles "${_conffiles}\n")
# The library package's: dpkg brings the loader's cache up to date after it.
file(WRITE ${_generated}/control/triggers "activate-noawait ldconfig\n")

set(ORVANE_PACKAGE_MAINTAINER "Orvane developers <orvane@vantrel.example>" CACHE STRING
    "The Maintainer of the Debian packages")
set(_runtime liborvane${PROJECT_VERSION_MAJOR})
set(_same_version "(= ${PROJECT_VERSION})")
# Until this version one package, orvane, held everything: files move out of it.
set(_split_from "orvane (<< 1.1.0)")

# Each package's copyright and changelog, in /usr/share/doc/PACKAGE as Debian wants them.
# The changelog's newest entry must be this version: the packages would say otherwise.
if(ORVANE_SYSTEM_FILES)
  file(STRINGS ${_deb}/changelog _newest LIMIT_COUNT 1)
  if(NOT _newest MATCHES "^orvane \\(${PROJECT_VERSION}\\) ")
    message(FATAL_ERROR "packaging/deb/changelog begins with \"${_newest}\": write an entry for "
                        "${PROJECT_VERSION}")
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_deb}/changelog)
  execute_process(COMMAND gzip -9 -n -c ${_deb}/changelog
                  OUTPUT_FILE ${_generated}/changelog.gz COMMAND_ERROR_IS_FATAL ANY)
  foreach(_package ${_runtime}:runtime liborvane-dev:dev orvane:tools)
    string(REPLACE ":" ";" _pair ${_package})
    list(GET _pair 0 _name)
    list(GET _pair 1 _component)
    install(FILES ${_deb}/copyright ${_generated}/changelog.gz
            DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${_name} COMPONENT ${_component})
  endforeach()
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime dev tools)
set(CPACK_PACKAGE_NAME orvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Orvane developers")
set(CPACK_PACKAGE_CONTACT ${ORVANE_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${ORVANE_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
# dpkg-shlibdeps finds the libraries the binaries need (ACE, SQLite, the C++ runtime); the
# tools' own platform library is this build's, and the dependency on it is written below.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/lib)

string(JOIN "\n" CPACK_DEBIAN_RUNTIME_DESCRIPTION
  "logging component for C++ programs: the libraries"
  "Every module of a program creates its own logger and logs lines at levels 1"
  "to 45; machine-wide settings, which running programs re-read, decide which"
  "lines are written and where: standard output, a file, standard error or the"
  "system log."
  "."
  "This package holds the platform library that clients link and the two"
  "in-process COM servers it loads: the logger and the event service. The"
  "package orvane registers them in the machine-wide store.")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME ${_runtime})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SHLIBDEPS ON)
# A client built against 1.1 runs with any later 1.x.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${_generated}/control/triggers)
set(CPACK_ORVANE_LIBRARY_PACKAGE ${_runtime})
set(CPACK_POST_BUILD_SCRIPTS ${_deb}/DropLdconfigCalls.cmake)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_RECOMMENDS orvane)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_BREAKS ${_split_from})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_REPLACES ${_split_from})

string(JOIN "\n" CPACK_DEBIAN_DEV_DESCRIPTION
  "logging component for C++ programs: development files"
  "Every module of a program creates its own logger and logs lines at levels 1"
  "to 45, through the header-only helper orvane::ModuleLogger or the COM"
  "interface IModuleLogger."
  "."
  "This package holds the headers, the libraries' .so links, the CMake package"
  "(find_package(Orvane)), the pkg-config file orvane.pc and an example client.")
set(CPACK_DEBIAN_DEV_PACKAGE_NAME liborvane-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "${_runtime} ${_same_version}")
set(CPACK_DEBIAN_DEV_PACKAGE_BREAKS ${_split_from})
set(CPACK_DEBIAN_DEV_PACKAGE_REPLACES ${_split_from})

string(JOIN "\n" CPACK_DEBIAN_TOOLS_DESCRIPTION
  "logging component for C++ programs: tools and the machine-wide store"
  "Orvane's machine-wide settings decide which lines of every running program"
  "are written, and where; programs follow a change at once."
  "."
  "This package holds the tools (orvane-reg, orvane-regsvr, orvane-log,"
  "orvane-ctl, orvane-fleetd, orvane-demo) with their man pages and bash"
  "completions, the fleet follower's systemd unit (not enabled), the"
  "documentation and lnav's formats for the file output. It registers both"
  "servers in the store /var/lib/orvane/registry.db, which every process finds"
  "through ORVANE_REGISTRY.")
set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME orvane)
set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION admin)
set(CPACK_DEBIAN_TOOLS_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_TOOLS_PACKAGE_DEPENDS "${_runtime} ${_same_version}")
set(CPACK_DEBIAN_TOOLS_PACKAGE_RECOMMENDS bash-completion)
set(CPACK_DEBIAN_TOOLS_PACKAGE_SUGGESTS lnav)
set(CPACK_DEBIAN_TOOLS_PACKAGE_CONTROL_EXTRA
  ${_generated}/control/postinst ${_generated}/control/prerm ${_generated}/control/postrm
  ${_generated}/control/conffiles)
include(CPack)
