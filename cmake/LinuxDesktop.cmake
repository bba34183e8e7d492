# What a Linux desktop and Debian expect of an installed program beyond the program itself:
# the type of our ".enc" files and its icon, the software centres' description, the manual
# pages, and the package's copyright and changelog. Included by Packaging.cmake.
#
# The manual pages and the changelog are compressed as Debian wants them (gzip -9, no name
# or time in the header, so that the same sources give the same package).
find_program(CLOAKWING_GZIP gzip REQUIRED)
set(packaging ${PROJECT_SOURCE_DIR}/packaging)
set(packaged ${CMAKE_BINARY_DIR}/packaging)
set(doc_folder ${CMAKE_INSTALL_DATADIR}/doc/cloakwing)

set(manual_pages cloakwing-cli)
if(CLOAKWING_BUILD_UI)
  list(APPEND manual_pages cloakwing)
endif()
set(compressed)
foreach(page IN LISTS manual_pages)
  configure_file(${packaging}/man/${page}.1.in ${packaged}/${page}.1 @ONLY)
  list(APPEND compressed ${page}.1)
endforeach()
configure_file(${packaging}/debian/changelog ${packaged}/changelog COPYONLY)
list(APPEND compressed changelog)

set(compressed_outputs)
foreach(file IN LISTS compressed)
  add_custom_command(OUTPUT ${packaged}/${file}.gz
    COMMAND ${CLOAKWING_GZIP} -9nc ${file} > ${file}.gz
    DEPENDS ${packaged}/${file}
    WORKING_DIRECTORY ${packaged})
  list(APPEND compressed_outputs ${packaged}/${file}.gz)
endforeach()
add_custom_target(cloakwing_packaged_documents ALL DEPENDS ${compressed_outputs})

foreach(page IN LISTS manual_pages)
  install(FILES ${packaged}/${page}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
install(FILES ${packaged}/changelog.gz ${packaging}/debian/copyright DESTINATION ${doc_folder})

if(CLOAKWING_BUILD_UI)
  install(FILES ${packaging}/cloakwing-mime.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME cloakwing.xml)
  # The type's icon is the program's own, as the icon theme names it for the type.
  set(type_icon application-x-cloakwing-encrypted)
  install(FILES ${CLOAKWING_RESOURCES}/cloakwing-icon.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/mimetypes
          RENAME ${type_icon}.png)
  install(FILES ${CLOAKWING_RESOURCES}/cloakwing-icon.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/mimetypes
          RENAME ${type_icon}.svg)
  install(FILES ${packaging}/org.cloakwing.Cloakwing.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  install(FILES ${packaging}/debian/lintian-overrides
          DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME cloakwing)
endif()

# A stripped package carries no compiler's identification either, as Debian's own do not.
set(programs cloakwing-cli)
if(CLOAKWING_BUILD_UI)
  list(APPEND programs cloakwing)
endif()
foreach(program IN LISTS programs)
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment
        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${program}\"
        COMMAND_ERROR_IS_FATAL ANY)
    endif()")
endforeach()
