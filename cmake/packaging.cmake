# Installed form: the library and its header, a pkg-config file, a CMake
# package (find_package(Pexan) gives Pexan::pexan), and a .deb through CPack.
include(CMakePackageConfigHelpers)

install(EXPORT PexanTargets NAMESPACE Pexan:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Pexan)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/PexanConfig.cmake.in
  ${PROJECT_BINARY_DIR}/PexanConfig.cmake INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Pexan)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/PexanConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/PexanConfig.cmake ${PROJECT_BINARY_DIR}/PexanConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Pexan)

configure_file(${PROJECT_SOURCE_DIR}/cmake/pexan.pc.in ${PROJECT_BINARY_DIR}/pexan.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/pexan.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# Access to the USB reader for its users, a udev rule. udev reads
# /usr/lib/udev/rules.d; the .deb installs to /usr.
install(FILES ${PROJECT_SOURCE_DIR}/ch375/60-pexan.rules DESTINATION lib/udev/rules.d COMPONENT udev)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pexan)
set(CPACK_PACKAGE_CONTACT "Pexan developers <dev@pexan.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
include(CPack)
