# The Windows package, a ZIP made by CPack from the MinGW-w64 builds:
#   x86/ and x64/  Pexan.dll, libPexan.dll.a (MinGW), Pexan.lib (MSVC),
#                  Pexan.def (the names the import libraries map)
#   include/pexan.h and pexan_version.h, README-windows.txt
# Each architecture's build installs its own folder; the 64-bit build packs
# both when PEXAN_PACKAGE_X86_BUILD names the 32-bit build tree:
#   cpack -G ZIP --config build/win/x64/CPackConfig.cmake
# The CH375DLL stand-in is a test fixture and never goes in: programs use
# the vendor's library.
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "i686")
  set(pexan_package_arch x86)
else()
  set(pexan_package_arch x64)
endif()
set(pexan_library_dir $<TARGET_LINKER_FILE_DIR:pexan>)
install(FILES $<TARGET_FILE:pexan> $<TARGET_LINKER_FILE:pexan> ${pexan_library_dir}/Pexan.lib
        DESTINATION ${pexan_package_arch} COMPONENT windows)
install(FILES ${pexan_library_dir}/Pexan-imports.def DESTINATION ${pexan_package_arch}
        RENAME Pexan.def COMPONENT windows)
install(FILES ${PEXAN_ROOT}/library/link/pexan.h ${CMAKE_BINARY_DIR}/generated/include/pexan_version.h
        DESTINATION include COMPONENT windows)
install(FILES ${PEXAN_ROOT}/cmake/README-windows.txt DESTINATION . COMPONENT windows)

set(PEXAN_PACKAGE_X86_BUILD "" CACHE PATH "The 32-bit build tree, packaged beside this one")
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME Pexan)
set(CPACK_PACKAGE_VENDOR "Pexan")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME Pexan-${PROJECT_VERSION}-windows)
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};PexanWindows;windows;/")
if(PEXAN_PACKAGE_X86_BUILD)
  list(APPEND CPACK_INSTALL_CMAKE_PROJECTS "${PEXAN_PACKAGE_X86_BUILD};PexanWindows;windows;/")
endif()
include(CPack)
