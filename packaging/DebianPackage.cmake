# The Debian package of both programs: `cpack -G DEB` in a build folder makes it.
# Its dependencies are what the programs need at run time: the Qt and CUPS
# libraries (found by dpkg-shlibdeps from the programs themselves), the
# browser engine, the fonts of the message image and stamp, xclip for the
# clipboard and xdg-utils for opening files. Nothing the tests alone need.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pixelpress)
set(CPACK_PACKAGE_VENDOR Norvalen)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "turn web pages into pictures (Pixelpress and Pixcli)")
set(CPACK_PACKAGE_DESCRIPTION
    "Pixelpress (a desktop window) and Pixcli (a command-line program for unattended use) load a web
page or a local HTML file in a headless Chromium and save the whole page as a JPEG, PNG, GIF, BMP,
WMF or EMF picture, with an optional thumbnail, crops, printing, a clipboard copy and a date stamp.")
set(PIX_PACKAGE_MAINTAINER "Pixelpress developers <pixelpress@norvalen.invalid>"
    CACHE STRING "The Maintainer field of the Debian package")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${PIX_PACKAGE_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "chromium-headless-shell | chromium, fonts-liberation, xclip, xdg-utils")
set(CPACK_STRIP_FILES ON)
include(CPack)
