# Installation, desktop integration and packages.
#
# Installed, the program finds its logo in <prefix>/share/cloakwing and writes its folders
# into the user's documents, never into the prefix.
include(GNUInstallDirs)
set(CLOAKWING_RESOURCES ${PROJECT_SOURCE_DIR}/resources)

install(TARGETS cloakwing-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

if(CLOAKWING_BUILD_UI)
  if(APPLE)
    include(${CMAKE_CURRENT_LIST_DIR}/MacBundle.cmake)
  else()
    if(WIN32)
      set_target_properties(cloakwing PROPERTIES WIN32_EXECUTABLE TRUE)
    endif()
    install(TARGETS cloakwing RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    install(FILES ${CLOAKWING_RESOURCES}/Cloake.png DESTINATION ${CMAKE_INSTALL_DATADIR}/cloakwing)
  endif()

  if(UNIX AND NOT APPLE)
    install(FILES ${PROJECT_SOURCE_DIR}/packaging/cloakwing.desktop
            DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(FILES ${CLOAKWING_RESOURCES}/cloakwing-icon.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps RENAME cloakwing.png)
    install(FILES ${CLOAKWING_RESOURCES}/cloakwing-icon.svg
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME cloakwing.svg)
  endif()
endif()
if(UNIX AND NOT APPLE)
  include(${CMAKE_CURRENT_LIST_DIR}/LinuxDesktop.cmake)
endif()
if(CLOAKWING_BUILD_UI AND NOT APPLE)
  include(${CMAKE_CURRENT_LIST_DIR}/MacBundle.cmake)  # only its Info.plist, to be checked
endif()

if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/WindowsPrograms.cmake)
endif()

set(CPACK_PACKAGE_NAME cloakwing)
set(CPACK_PACKAGE_VENDOR "Cloakwing")
set(CPACK_PACKAGE_CONTACT "Cloakwing developers <developers@cloakwing.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Protect single files with a password")
# Lines of the package's long description stay within 80 columns, as Debian's tools show them.
set(CPACK_PACKAGE_DESCRIPTION
    "Cloakwing encrypts single files with a password into .enc files and decrypts
them again, from a small window with drag and drop or with the command
cloakwing-cli. An encrypted file is a random salt and a Fernet token, the key
derived by PBKDF2-HMAC-SHA256. The window reads each output back before it
is named, and an existing file is never overwritten.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
if(UNIX AND NOT APPLE)
  set(CPACK_GENERATOR "DEB;TGZ")
else()
  set(CPACK_GENERATOR "TGZ")
endif()
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Arial's metric twin for the captions, colour emoji for the lock signs on the tabs, and Qt's
# Wayland platform so the window runs natively in a Wayland session.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-liberation, fonts-noto-color-emoji, qt6-wayland")

include(CPack)
