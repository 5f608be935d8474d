# Installs the header, the libraries, a CMake package (find_package(ZEPCBR32)
# with imported targets ZEPCBR32::zepcbr32 and ZEPCBR32::core) and a
# pkg-config file.
include(CMakePackageConfigHelpers)

set(ZEP_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/ZEPCBR32)

install(FILES ${PROJECT_SOURCE_DIR}/include/zepcbr32.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(TARGETS zepcbr32 zepcbr32_core EXPORT ZEPCBR32Targets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(EXPORT ZEPCBR32Targets NAMESPACE ZEPCBR32:: DESTINATION ${ZEP_CMAKE_DIR})

configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/ZEPCBR32Config.cmake.in
  ${PROJECT_BINARY_DIR}/ZEPCBR32Config.cmake INSTALL_DESTINATION ${ZEP_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/ZEPCBR32ConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/ZEPCBR32Config.cmake
  ${PROJECT_BINARY_DIR}/ZEPCBR32ConfigVersion.cmake DESTINATION ${ZEP_CMAKE_DIR})

set(ZEP_PC_PLATFORM_LIBS "")
if(TARGET zepgdi)
  set(ZEP_PC_PLATFORM_LIBS -lzepgdi)
endif()
configure_file(${PROJECT_SOURCE_DIR}/cmake/zepcbr32.pc.in ${PROJECT_BINARY_DIR}/zepcbr32.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/zepcbr32.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
