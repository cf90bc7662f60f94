include(CMakePackageConfigHelpers)

set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/Vorkel)

install(TARGETS Vorkel EXPORT Vorkel)
install(DIRECTORY include/vorkel TYPE INCLUDE)

# The library has no dependencies to find, so its exported target is the whole package.
install(EXPORT Vorkel NAMESPACE Vorkel:: FILE VorkelConfig.cmake DESTINATION ${package_dir})
write_basic_package_version_file(VorkelConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/VorkelConfigVersion.cmake DESTINATION ${package_dir})

# vorkel.pc finds everything from where it lies, since --prefix may be chosen at install time.
file(RELATIVE_PATH include_from_lib ${CMAKE_INSTALL_FULL_LIBDIR} ${CMAKE_INSTALL_FULL_INCLUDEDIR})
configure_file(cmake/vorkel.pc.in vorkel.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/vorkel.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
