# What `make install` puts under the prefix and what `make package` wraps into a Debian
# package: the two programs, the desktop entry, the AppStream metainfo and the icons in the
# hicolor sizes host/icons/ already holds. Included from the top level once both programs exist.
include(GNUInstallDirs)

set(VELMORA_APP_ID app.velmora.desktop)
set(VELMORA_PACKAGING_DIR ${CMAKE_SOURCE_DIR}/host/packaging)
set(VELMORA_ICONS_DIR ${CMAKE_SOURCE_DIR}/host/icons)

install(TARGETS velmora velmora-server RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

install(FILES ${VELMORA_PACKAGING_DIR}/${VELMORA_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

configure_file(${VELMORA_PACKAGING_DIR}/${VELMORA_APP_ID}.metainfo.xml
               ${CMAKE_BINARY_DIR}/packaging/${VELMORA_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/packaging/${VELMORA_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Source file, hicolor size.
foreach(pair "32x32.png;32x32" "128x128.png;128x128" "128x128@2x.png;256x256" "icon.png;512x512")
  list(GET pair 0 file)
  list(GET pair 1 size)
  install(FILES ${VELMORA_ICONS_DIR}/${file}
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}/apps
          RENAME ${VELMORA_APP_ID}.png)
endforeach()
install(FILES ${VELMORA_ICONS_DIR}/logo.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${VELMORA_APP_ID}.svg)

# `make package` builds first; CPack must not rebuild the whole tree (tests, fuzzers) again.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY TRUE)

set(CPACK_PACKAGE_NAME velmora)
set(CPACK_PACKAGE_VENDOR "Velmora")
set(CPACK_PACKAGE_CONTACT "Velmora <support@velmora.app>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Personal time tracker for the desktop, with its local service")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The browser launcher for sign-in and links.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "xdg-utils")
# Only the two programs and their desktop files; nothing the build fetched for its tests.
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};ALL;/")
include(CPack)

if(VELMORA_BUILD_TESTS)
  foreach(check prefix package)
    add_test(NAME install.${check}
      COMMAND ${VELMORA_PACKAGING_DIR}/check-install.sh ${check} ${CMAKE_BINARY_DIR})
    set_tests_properties(install.${check} PROPERTIES TIMEOUT 300)
  endforeach()
  # The installed app under Xvfb; like the other desktop checks they take turns, and they need
  # the service's built-in port.
  foreach(scenario own-service second-launch no-session-bus start-at-login users-service
                   bad-start)
    add_test(NAME install.e2e.${scenario}
      COMMAND timeout -k 10 170 dbus-run-session --
              python3 ${CMAKE_SOURCE_DIR}/host/e2e/install_e2e.py ${CMAKE_BINARY_DIR} ${scenario})
    set_tests_properties(install.e2e.${scenario} PROPERTIES TIMEOUT 180
      RESOURCE_LOCK velmora-desktop-e2e)
  endforeach()
endif()
