# The Debian package (make deb: a build configured with -DCMAKE_INSTALL_PREFIX=/usr
# -DORVANE_SYSTEM_FILES=ON, then cpack). Besides what make install puts in place, it holds the
# machine-wide store's folder and the files that point every process at the store; its
# maintainer scripts register both servers there and unregister them on removal.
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
# The package holds shared libraries: the loader's cache is brought up to date after dpkg.
file(WRITE ${_generated}/control/triggers "activate-noawait ldconfig\n")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Orvane developers")
set(CPACK_PACKAGE_CONTACT "Orvane developers <orvane@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "logging component for C++ programs (in-process COM server)")
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Every module of a program creates its own logger and logs lines at levels 1 to"
  "45; machine-wide settings, which running programs re-read, decide which lines"
  "are written and where: standard output, a file, standard error or the system log."
  "."
  "This package holds the libraries, the tools (orvane-reg, orvane-regsvr,"
  "orvane-log, orvane-ctl, orvane-fleetd, orvane-demo) with their man pages and bash completions, and the"
  "headers, CMake package and pkg-config file for clients. It registers both"
  "servers in the store /var/lib/orvane/registry.db, which every process finds"
  "through ORVANE_REGISTRY.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# dpkg-shlibdeps finds the libraries the binaries need (ACE, SQLite, the C++ runtime).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "bash-completion")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
  ${_generated}/control/postinst ${_generated}/control/prerm ${_generated}/control/postrm
  ${_generated}/control/conffiles ${_generated}/control/triggers)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
