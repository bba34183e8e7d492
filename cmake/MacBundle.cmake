# The window as a macOS application bundle: Info.plist from packaging/macos/Info.plist.in, the
# icon and the logo in Contents/Resources. Included by Packaging.cmake on every platform: where
# no bundle is built, the Info.plist it would get is still written, to
# <build>/packaging/Info.plist, so that its keys can be checked here.
set(bundle_template ${PROJECT_SOURCE_DIR}/packaging/macos/Info.plist.in)
set(bundle_properties
  MACOSX_BUNDLE_BUNDLE_NAME Cloakwing
  MACOSX_BUNDLE_EXECUTABLE_NAME Cloakwing
  MACOSX_BUNDLE_GUI_IDENTIFIER org.cloakwing.Cloakwing
  MACOSX_BUNDLE_ICON_FILE cloakwing.icns
  MACOSX_BUNDLE_BUNDLE_VERSION ${PROJECT_VERSION}
  MACOSX_BUNDLE_SHORT_VERSION_STRING ${PROJECT_VERSION})

if(APPLE)
  # The oldest macOS each Qt 6 runs on: a bundle that claimed less would be started there and
  # fail in the loader instead of being refused by Finder with a reason.
  find_package(Qt6 REQUIRED COMPONENTS Core)
  if(Qt6_VERSION VERSION_GREATER_EQUAL 6.10)
    set(qt_macos 13.0)
  elseif(Qt6_VERSION VERSION_GREATER_EQUAL 6.8)
    set(qt_macos 12.0)
  elseif(Qt6_VERSION VERSION_GREATER_EQUAL 6.5)
    set(qt_macos 11.0)
  else()
    set(qt_macos 10.15)  # std::filesystem
  endif()
  if(CMAKE_OSX_DEPLOYMENT_TARGET VERSION_LESS qt_macos)
    message(FATAL_ERROR "Qt ${Qt6_VERSION} needs macOS ${qt_macos}; configure with "
                        "-DCMAKE_OSX_DEPLOYMENT_TARGET=${qt_macos}")
  endif()

  set(bundle_resources ${CLOAKWING_RESOURCES}/Cloake.png ${CLOAKWING_RESOURCES}/cloakwing.icns)
  target_sources(cloakwing PRIVATE ${bundle_resources})
  set_source_files_properties(${bundle_resources} PROPERTIES MACOSX_PACKAGE_LOCATION Resources)
  set_target_properties(cloakwing PROPERTIES
    MACOSX_BUNDLE TRUE
    OUTPUT_NAME Cloakwing
    MACOSX_BUNDLE_INFO_PLIST ${bundle_template}
    ${bundle_properties})
  install(TARGETS cloakwing BUNDLE DESTINATION .)
else()
  function(write_bundle_info_plist)
    set(CMAKE_OSX_DEPLOYMENT_TARGET ${CLOAKWING_MACOS_MINIMUM})
    while(bundle_properties)
      list(POP_FRONT bundle_properties name value)
      set(${name} ${value})
    endwhile()
    configure_file(${bundle_template} ${CMAKE_BINARY_DIR}/packaging/Info.plist)
  endfunction()
  write_bundle_info_plist()
endif()
