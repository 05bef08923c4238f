# Packages of what `cmake --install` lays out, made by `cpack` in the build folder.
#
# Linux: a Debian package of the publisher's tools alone (zentaria-mkmanifest, zentaria-sitecheck
# and zentaria-devserver, the "publisher" component), for the machine that prepares and serves
# updates; its library dependencies are worked out from the programs themselves, but for
# libcurl, which they load when they first need it and so is named here.
# Windows: a ZIP of the launcher's folder (the "launcher" component).
set(CPACK_PACKAGE_VENDOR "Zentaria")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_STRIP_FILES ON)
if(WIN32)
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "The Zentaria launcher")
  set(CPACK_GENERATOR ZIP)
  set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_ALL launcher)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_ALL publisher)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PUBLISHER_PACKAGE_NAME zentaria-publisher-tools)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Zentaria launcher developers <launcher@zentaria.example>")
  set(CPACK_DEBIAN_PACKAGE_SECTION games)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libcurl4 (>= ${CURL_VERSION_STRING})")
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Tools that publish Zentaria game updates")
  set(CPACK_DEBIAN_PUBLISHER_DESCRIPTION
      "zentaria-mkmanifest writes the manifest of a game folder; zentaria-sitecheck checks a published\n"
      "site as players' launchers will meet it; zentaria-devserver serves a folder and its manifest\n"
      "over HTTP, with a stand-in login server, for trying a launcher out.")
  string(JOIN "" CPACK_DEBIAN_PUBLISHER_DESCRIPTION ${CPACK_DEBIAN_PUBLISHER_DESCRIPTION})
endif()
include(CPack)
