# SPDX-License-Identifier: MIT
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
# dpkg shows the description as it stands: lines of at most 80 characters.
set(CPACK_PACKAGE_DESCRIPTION
    "Pixelpress (a desktop window) and Pixcli (a command-line program for
unattended use) load a web page or a local HTML file in a headless Chromium
and save the whole page as a JPEG, PNG, GIF, BMP, WMF or EMF picture, with an
optional thumbnail, crops, printing, a clipboard copy and a date stamp.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(PIX_PACKAGE_MAINTAINER "Pixelpress developers <pixelpress@norvalen.invalid>"
    CACHE STRING "The Maintainer field of the Debian package")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${PIX_PACKAGE_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "chromium-headless-shell | chromium, fonts-liberation, xclip, xdg-utils")
set(CPACK_STRIP_FILES ON)
# Folders as Debian has them, whatever the umask of the one who packs.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# What Debian wants in the package's documentation folder: the licence as a
# machine-readable copyright file, and the changelog, compressed.
set(PIX_PACKAGE_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/${CPACK_PACKAGE_NAME})

# The copyright file's licence text is LICENSE's, less its title and
# copyright line, in the file's paragraph form (an empty line is " .").
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/packaging/copyright.in ${PROJECT_SOURCE_DIR}/packaging/changelog)
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE pix_license_lines)
list(FIND pix_license_lines "Permission is hereby granted, free of charge, to any person obtaining a copy" pix_first)
if(pix_first LESS 0)
    message(FATAL_ERROR "LICENSE does not hold the MIT licence's text")
endif()
list(SUBLIST pix_license_lines ${pix_first} -1 pix_license_lines)
set(PIX_LICENSE_TEXT "")
foreach(line IN LISTS pix_license_lines)
    if(line STREQUAL "")
        string(APPEND PIX_LICENSE_TEXT " .\n")
    else()
        string(APPEND PIX_LICENSE_TEXT " ${line}\n")
    endif()
endforeach()
string(REGEX REPLACE "\n$" "" PIX_LICENSE_TEXT "${PIX_LICENSE_TEXT}")
set(PIX_COPYRIGHT_FILE ${PROJECT_BINARY_DIR}/packaging/copyright)
configure_file(${PROJECT_SOURCE_DIR}/packaging/copyright.in ${PIX_COPYRIGHT_FILE} @ONLY)
install(FILES ${PIX_COPYRIGHT_FILE} DESTINATION ${PIX_PACKAGE_DOC_DIR})

# The changelog's newest entry is this version: a package whose changelog
# says otherwise is refused here rather than found out by a user.
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/changelog pix_changelog_top LIMIT_COUNT 1)
if(NOT pix_changelog_top MATCHES "^${CPACK_PACKAGE_NAME} \\(${PROJECT_VERSION}\\) ")
    message(FATAL_ERROR "packaging/changelog: the newest entry is not ${CPACK_PACKAGE_NAME} ${PROJECT_VERSION}: "
                        "${pix_changelog_top}")
endif()
# Compressed as Debian wants it: gzip -9, no name or time inside.
set(PIX_CHANGELOG ${PROJECT_BINARY_DIR}/packaging/changelog.gz)
execute_process(COMMAND gzip -9 -n -c ${PROJECT_SOURCE_DIR}/packaging/changelog
    OUTPUT_FILE ${PIX_CHANGELOG} RESULT_VARIABLE pix_failed)
if(pix_failed)
    message(FATAL_ERROR "gzip could not compress packaging/changelog")
endif()
install(FILES ${PIX_CHANGELOG} DESTINATION ${PIX_PACKAGE_DOC_DIR})

include(CPack)
