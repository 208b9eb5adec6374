# What `cmake --install` puts where (GNUInstallDirs), and the Debian package (`cpack -G DEB`).
#
#   bin/inkfall                                        the game
#   share/inkfall/                                     its data (the data/ folder)
#   share/applications/org.inkfall.Inkfall.desktop     the menu entry
#   share/metainfo/org.inkfall.Inkfall.metainfo.xml    the software centre's entry (AppStream)
#   share/icons/hicolor/<N>x<N>/apps/org.inkfall.Inkfall.png, scalable/apps/...svg
#   share/man/man6/inkfall.6.gz                        the manual page
#
# The PNG icons are drawn from data/icon.svg by rsvg-convert (librsvg2-bin) and the manual page
# is written from the program's own option tables, both at build time.

set(INKFALL_APP_ID org.inkfall.Inkfall)
set(INKFALL_RELEASE_DATE 2026-12-25)  # of PROJECT_VERSION, for the AppStream release entry
set(INKFALL_ICON_SIZES 16 24 32 48 64 128 256 512)

install(TARGETS inkfall RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/data/ DESTINATION ${INKFALL_INSTALL_DATADIR})

install(FILES ${CMAKE_SOURCE_DIR}/dist/${INKFALL_APP_ID}.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
configure_file(${CMAKE_SOURCE_DIR}/dist/${INKFALL_APP_ID}.metainfo.xml.in
  ${CMAKE_BINARY_DIR}/dist/${INKFALL_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/dist/${INKFALL_APP_ID}.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Icons.
find_program(INKFALL_RSVG_CONVERT rsvg-convert REQUIRED)
set(INKFALL_ICON_SVG ${CMAKE_SOURCE_DIR}/data/icon.svg)
set(INKFALL_ICON_PNGS)
foreach(size ${INKFALL_ICON_SIZES})
  set(png ${CMAKE_BINARY_DIR}/dist/icons/${size}x${size}/${INKFALL_APP_ID}.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/dist/icons/${size}x${size}
    COMMAND ${INKFALL_RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${INKFALL_ICON_SVG}
    DEPENDS ${INKFALL_ICON_SVG}
    COMMENT "Drawing the ${size}x${size} icon" VERBATIM)
  list(APPEND INKFALL_ICON_PNGS ${png})
  install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${INKFALL_ICON_SVG} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
  RENAME ${INKFALL_APP_ID}.svg)

# The manual page, from the same tables as --help.
add_executable(inkfall-manpage src/app/man/inkfall_manpage.cpp)
target_include_directories(inkfall-manpage PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_compile_definitions(inkfall-manpage PRIVATE INKFALL_VERSION="${PROJECT_VERSION}")
target_compile_options(inkfall-manpage PRIVATE ${INKFALL_WARNINGS})
set(INKFALL_MAN ${CMAKE_BINARY_DIR}/dist/inkfall.6)
add_custom_command(OUTPUT ${INKFALL_MAN}.gz
  COMMAND inkfall-manpage ${INKFALL_MAN}
  # -n: no name or time stamp inside, so the same page packs to the same bytes.
  COMMAND gzip -9nf ${INKFALL_MAN}
  DEPENDS inkfall-manpage
  COMMENT "Writing the manual page inkfall(6)" VERBATIM)
install(FILES ${INKFALL_MAN}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)

add_custom_target(inkfall-desktop ALL DEPENDS ${INKFALL_ICON_PNGS} ${INKFALL_MAN}.gz)

# The Debian package: `cpack -G DEB` in the build folder. Its library dependencies are read
# from the program by dpkg-shlibdeps; the ones it loads by other means are named here.
set(CPACK_PACKAGE_NAME inkfall)
set(CPACK_PACKAGE_VENDOR "Inkfall developers")
set(CPACK_PACKAGE_CONTACT "Inkfall developers <developers@inkfall.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "physics puzzle game: draw strokes that become bodies")
# The package's long description (CPack indents each line as Debian wants).
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Draw a stroke with the mouse or a finger: when you lift it, the stroke"
  "becomes a solid body that falls and collides. Bring the box into the goal,"
  "fill the truck with wood or build a road for the car, with as few strokes"
  "as you can. 150 levels in four modes.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The text font (found through fontconfig) and the opener for web links.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
include(CPack)
