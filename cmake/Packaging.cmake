# The Debian package: what `cmake --install` puts under /usr and how CPack's DEB generator
# wraps it. Included when KARVOLA_PACKAGE is on; scripts/package.sh drives it.
#
#   /usr/lib/karvola/Karvola, karvola-cli       the programs
#   /usr/bin/karvola, karvola-cli               relative links to them
#   /usr/lib/karvola/help                       link to /usr/share/karvola/help, the user guide
#   /usr/share/karvola/screenshots              the picture the AppStream metadata shows
#   /usr/share/applications, metainfo, icons    desktop entry, AppStream data, hicolor icons
#   /usr/share/man/man1                         karvola.1.gz, karvola-cli.1.gz
#   /usr/share/doc/karvola                      copyright, changelog.Debian.gz

include(GNUInstallDirs)

set(KARVOLA_APP_ID org.karvola.Karvola)
set(KARVOLA_HOMEPAGE "https://www.ornswell.example/Karvola/")
set(KARVOLA_MAINTAINER "Karvola maintainers <maintainers@ornswell.example>")
set(KARVOLA_PACKAGE_RELEASE 1)
set(KARVOLA_PRIVATE_DIR lib/karvola)
set(KARVOLA_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)
set(generated ${PROJECT_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${generated})

# Files and folders get the modes Debian expects, whatever the builder's umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(readable OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

# The programs live in a private folder; the commands people type are links to them, so
# that the program still finds what lies beside it (the user guide) from its real path.
install(TARGETS Karvola karvola-cli RUNTIME DESTINATION ${KARVOLA_PRIVATE_DIR})
foreach(pair "karvola:Karvola" "karvola-cli:karvola-cli")
  string(REPLACE ":" ";" pair "${pair}")
  list(GET pair 0 command)
  list(GET pair 1 program)
  file(CREATE_LINK ../${KARVOLA_PRIVATE_DIR}/${program} ${generated}/${command} SYMBOLIC)
  install(FILES ${generated}/${command} DESTINATION ${CMAKE_INSTALL_BINDIR})
endforeach()

# The user guide, which the program opens as help/index.html beside itself.
if(EXISTS ${PROJECT_SOURCE_DIR}/docs/guide/index.html)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/guide/ DESTINATION ${CMAKE_INSTALL_DATADIR}/karvola/help
          FILE_PERMISSIONS ${readable})
  file(CREATE_LINK ../../share/karvola/help ${generated}/help SYMBOLIC)
  install(FILES ${generated}/help DESTINATION ${KARVOLA_PRIVATE_DIR})
endif()

# Desktop entry, AppStream metadata and the screenshot it shows.
configure_file(${KARVOLA_PACKAGING_DIR}/${KARVOLA_APP_ID}.metainfo.xml.in
               ${generated}/${KARVOLA_APP_ID}.metainfo.xml @ONLY)
install(FILES ${KARVOLA_PACKAGING_DIR}/${KARVOLA_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
        PERMISSIONS ${readable})
install(FILES ${generated}/${KARVOLA_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo
        PERMISSIONS ${readable})
install(FILES ${KARVOLA_PACKAGING_DIR}/screenshots/main-window.png DESTINATION ${CMAKE_INSTALL_DATADIR}/karvola/screenshots
        PERMISSIONS ${readable})

# The program icon, drawn by res/tools/DrawResources.cpp at each size the theme asks for.
foreach(size 16 32 48 64 128 256)
  install(FILES ${PROJECT_SOURCE_DIR}/res/icon179_${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME ${KARVOLA_APP_ID}.png PERMISSIONS ${readable})
endforeach()

# Manual pages from the programs' own --help, dated by the release for a reproducible build.
find_program(KARVOLA_HELP2MAN help2man REQUIRED)
find_program(KARVOLA_GZIP gzip REQUIRED)
set(manPages ${generated}/karvola.1.gz ${generated}/karvola-cli.1.gz)
add_custom_command(
  OUTPUT ${manPages}
  COMMAND ${CMAKE_COMMAND}
    -DHELP2MAN=${KARVOLA_HELP2MAN} -DGZIP=${KARVOLA_GZIP}
    -DAPP=$<TARGET_FILE:Karvola> -DCLI=$<TARGET_FILE:karvola-cli>
    -DINCLUDES=${KARVOLA_PACKAGING_DIR}/man -DOUT=${generated} -DDATE=${KARVOLA_RELEASE_DATE}
    -P ${PROJECT_SOURCE_DIR}/cmake/ManPages.cmake
  DEPENDS Karvola karvola-cli ${PROJECT_SOURCE_DIR}/cmake/ManPages.cmake
          ${KARVOLA_PACKAGING_DIR}/man/karvola.h2m ${KARVOLA_PACKAGING_DIR}/man/karvola-cli.h2m
  COMMENT "Writing the manual pages")
add_custom_target(karvola_man_pages ALL DEPENDS ${manPages})
install(FILES ${manPages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 PERMISSIONS ${readable})

# copyright in Debian's machine-readable form, with the licence text of res/licence.txt.
file(READ ${PROJECT_SOURCE_DIR}/res/licence.txt licence)
string(STRIP "${licence}" licence)
string(REGEX REPLACE "\n\n+" "\n.\n" licence "${licence}")
string(REPLACE "\n" "\n " licence "${licence}")
set(KARVOLA_LICENCE_TEXT " ${licence}")
string(SUBSTRING "${KARVOLA_RELEASE_DATE}" 0 4 KARVOLA_RELEASE_YEAR)
configure_file(${KARVOLA_PACKAGING_DIR}/copyright.in ${generated}/copyright @ONLY)

# changelog.Debian, dated by the release, compressed without a time stamp.
execute_process(COMMAND date -u -R -d "${KARVOLA_RELEASE_DATE}"
                OUTPUT_VARIABLE KARVOLA_CHANGELOG_DATE OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
configure_file(${KARVOLA_PACKAGING_DIR}/changelog.Debian.in ${generated}/changelog.Debian @ONLY)
execute_process(COMMAND ${KARVOLA_GZIP} -9nf ${generated}/changelog.Debian COMMAND_ERROR_IS_FATAL ANY)
install(FILES ${generated}/copyright ${generated}/changelog.Debian.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/karvola PERMISSIONS ${readable})

# The package itself.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME karvola)
set(CPACK_PACKAGE_VENDOR "The Karvola developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${KARVOLA_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "password vault for logons and credit cards")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${KARVOLA_PACKAGE_RELEASE})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KARVOLA_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${KARVOLA_HOMEPAGE}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The long description; CPack puts the summary before it and indents it for the control file.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Karvola keeps logon entries (user name, password, previous password, web
site, notes, an optional expiry date) and credit cards in one vault file,
encrypted as a whole, shown as a tree of categories and entries. It copies
user names and passwords to the clipboard and empties it again, generates
passwords, opens web sites, waits in the notification area, prints entry
lists, and backs vaults up.

karvola-cli lists, shows, exports, creates and re-keys vaults from a
terminal or a script.")
include(CPack)
