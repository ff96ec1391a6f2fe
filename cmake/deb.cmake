# Debian packages through CPack, split as Debian splits a library:
#   libpexan1     the shared library and its CH375 stand-in (multiarch folder)
#   libpexan-dev  header, .so links, pkg-config file, CMake package
#   pexan-tools   pexan, pexan-sim, their man pages and completion, udev rule
#   cardtool      the window, its desktop entry, icon and AppStream data
#   python3-pexan the Python module, for Debian's python3
# Each comes stripped, with its debug symbols in a -dbgsym package. CPack
# components rather than a debian/ folder: one build describes the install
# layout once, for `cmake --install` and the packages alike.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pexan)
set(CPACK_PACKAGE_VENDOR "Pexan developers")
set(CPACK_PACKAGE_CONTACT "Pexan developers <dev@pexan.invalid>")
# CPack puts the summary before every package's description unless it is
# its own default; each package's first description line is its synopsis.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${CMAKE_PROJECT_NAME} built using CMake")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(PEXAN_DEB_PACKAGES libpexan1 libpexan-dev pexan-tools python3-pexan)
if(PEXAN_BUILD_APP)
  list(APPEND PEXAN_DEB_PACKAGES cardtool)
endif()
set(CPACK_COMPONENTS_ALL ${PEXAN_DEB_PACKAGES})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Our own libraries are not installed where dpkg-shlibdeps looks; the
# packages name libpexan1 themselves.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR}/library ${PROJECT_BINARY_DIR}/ch375)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
set(PEXAN_DEB_RUNTIME "libpexan1 (= ${PROJECT_VERSION})")

set(CPACK_DEBIAN_LIBPEXAN1_PACKAGE_NAME libpexan1)
set(CPACK_DEBIAN_LIBPEXAN1_PACKAGE_SECTION libs)
# ldconfig by trigger, as Debian runs it for libraries in its folders.
set(CPACK_DEBIAN_LIBPEXAN1_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_LIST_DIR}/debian/libpexan1/triggers)
set(CPACK_DEBIAN_LIBPEXAN1_DESCRIPTION "contact memory-card reader library
Pexan drives a desktop reader of contact memory cards (SLE4442, SLE4428,
I2C EEPROM 24C01A to 24C64, AT45D041) on a serial port or on USB, through
a flat C interface: reader commands, card memory, protection and PSC,
card-type detection and DES.")

set(CPACK_DEBIAN_LIBPEXAN-DEV_PACKAGE_NAME libpexan-dev)
set(CPACK_DEBIAN_LIBPEXAN-DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_LIBPEXAN-DEV_PACKAGE_DEPENDS "${PEXAN_DEB_RUNTIME}")
set(CPACK_DEBIAN_LIBPEXAN-DEV_DESCRIPTION "contact memory-card reader library - development files
Pexan drives a desktop reader of contact memory cards on a serial port or
on USB. This package holds the C header, the pkg-config file and the
CMake package (find_package(Pexan) gives Pexan::pexan).")

set(CPACK_DEBIAN_PEXAN-TOOLS_PACKAGE_NAME pexan-tools)
set(CPACK_DEBIAN_PEXAN-TOOLS_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PEXAN-TOOLS_PACKAGE_DEPENDS "${PEXAN_DEB_RUNTIME}")
set(CPACK_DEBIAN_PEXAN-TOOLS_DESCRIPTION "contact memory-card reader - command-line tools
pexan reads, writes and protects memory cards and verifies and changes
their PSC on a Pexan reader, and issues SLE4442 cards without a window.
pexan-sim simulates the reader and its cards on a pseudo-terminal and a
USB socket. The package also brings the udev rule that gives the user at
the desktop access to the USB reader.")

set(CPACK_DEBIAN_CARDTOOL_PACKAGE_NAME cardtool)
set(CPACK_DEBIAN_CARDTOOL_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_CARDTOOL_PACKAGE_DEPENDS "${PEXAN_DEB_RUNTIME}")
set(CPACK_DEBIAN_CARDTOOL_DESCRIPTION "desktop tool that changes the PSC of SLE4442 cards
Cardtool opens a Pexan reader, verifies and changes the PSC of the
SLE4442 card in it by button, or issues card after card in an automatic
loop. The window speaks Chinese or English.")

set(CPACK_DEBIAN_PYTHON3-PEXAN_PACKAGE_NAME python3-pexan)
set(CPACK_DEBIAN_PYTHON3-PEXAN_PACKAGE_SECTION python)
set(CPACK_DEBIAN_PYTHON3-PEXAN_PACKAGE_ARCHITECTURE all)
# Any architecture's libpexan1 serves the module, which loads it by name.
set(CPACK_DEBIAN_PYTHON3-PEXAN_PACKAGE_DEPENDS "libpexan1 (>= ${PROJECT_VERSION}), python3")
set(CPACK_DEBIAN_PYTHON3-PEXAN_DESCRIPTION "contact memory-card reader library - Python module
The module pexan opens a Pexan reader as a context manager and reads,
writes and checks its cards through classes of the card families, bytes in
and bytes out; library failures raise PexanError with the status code and
its sentence.")

# Every package carries its copyright and a changelog, as Debian asks.
string(TIMESTAMP PEXAN_RELEASE_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/changelog.in ${PROJECT_BINARY_DIR}/debian/changelog @ONLY)
execute_process(COMMAND gzip -9nc ${PROJECT_BINARY_DIR}/debian/changelog
  OUTPUT_FILE ${PROJECT_BINARY_DIR}/debian/changelog.gz COMMAND_ERROR_IS_FATAL ANY)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/debian/pexan-tools.lintian-overrides
  DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME pexan-tools COMPONENT pexan-tools)
foreach(package IN LISTS PEXAN_DEB_PACKAGES)
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/debian/copyright ${PROJECT_BINARY_DIR}/debian/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${package})
endforeach()

include(CPack)
