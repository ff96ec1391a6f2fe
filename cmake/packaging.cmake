# Installed form: the library and its header, a pkg-config file, a CMake
# package (find_package(Pexan) gives Pexan::pexan), and Debian packages
# through CPack (deb.cmake).
include(CMakePackageConfigHelpers)

install(EXPORT PexanTargets NAMESPACE Pexan:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Pexan COMPONENT libpexan-dev)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/PexanConfig.cmake.in
  ${PROJECT_BINARY_DIR}/PexanConfig.cmake INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Pexan)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/PexanConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/PexanConfig.cmake ${PROJECT_BINARY_DIR}/PexanConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Pexan COMPONENT libpexan-dev)

file(RELATIVE_PATH PEXAN_PC_TO_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
string(REGEX REPLACE "/$" "" PEXAN_PC_TO_PREFIX "${PEXAN_PC_TO_PREFIX}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/pexan.pc.in ${PROJECT_BINARY_DIR}/pexan.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/pexan.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT libpexan-dev)

# Access to the USB reader for its users, a udev rule. udev reads
# /usr/lib/udev/rules.d; the .deb installs to /usr.
install(FILES ${PROJECT_SOURCE_DIR}/ch375/60-pexan.rules DESTINATION lib/udev/rules.d COMPONENT pexan-tools)

include(${CMAKE_CURRENT_LIST_DIR}/deb.cmake)
