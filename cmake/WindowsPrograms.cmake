# What the two Windows programs carry: each its own resource file with the icon, the version
# information and the application manifest, and the command line its runtime inside it.
set(windows_packaging ${PROJECT_SOURCE_DIR}/packaging/windows)
set(windows_generated ${CMAKE_BINARY_DIR}/packaging/windows)
configure_file(${windows_packaging}/cloakwing_version.h.in ${windows_generated}/cloakwing_version.h)

foreach(program cloakwing cloakwing-cli)
  if(TARGET ${program})
    set(resources ${windows_packaging}/${program}.rc)
    target_sources(${program} PRIVATE ${resources})
    set_property(SOURCE ${resources} TARGET_DIRECTORY ${program}
      APPEND PROPERTY INCLUDE_DIRECTORIES ${windows_generated})
    # windres reports no dependencies of its own.
    set_property(SOURCE ${resources} TARGET_DIRECTORY ${program} APPEND PROPERTY OBJECT_DEPENDS
      ${windows_packaging}/version_info.rc ${windows_packaging}/cloakwing.manifest
      ${windows_generated}/cloakwing_version.h ${PROJECT_SOURCE_DIR}/resources/cloakwing.ico)
  endif()
endforeach()

# The command line is often copied alone into a folder on PATH: linked statically it needs
# none of the runtime DLLs that lie beside the window.
if(MINGW)
  target_link_options(cloakwing-cli PRIVATE -static)
endif()
