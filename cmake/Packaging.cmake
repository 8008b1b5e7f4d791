# `cpack -G DEB` in the build directory: a Debian package of the installed tree.
# NARROWFONT_MAINTAINER (CMakeLists.txt) is the Maintainer field.
set(CPACK_PACKAGE_NAME narrowfont)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The narrowfont developers")
set(CPACK_PACKAGE_CONTACT ${NARROWFONT_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "narrow 4x8 bitmap font shown on an emulated EGA screen")
set(CPACK_PACKAGE_DESCRIPTION
    "narrowfont decodes the bitmap font it carries, 224 glyphs four pixels wide
and eight high, and shows it on an emulated IBM EGA screen (640x350 pixels,
16 colours) in a window: a chart of all glyphs, samples at three character
pitches and a live clock. Any key ends it; PrintScreen saves the screen as a
PNG and Alt+Enter toggles fullscreen.
.
The font comes along as files for other programs: a console font for
setfont, an X11 font, OpenType bitmap and TrueType fonts for desktop
applications, a WOFF2 web font, a C header for small displays and a
bitmap font to copy onto Windows machines.")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # narrowfont_<version>_<arch>.deb
# A demonstration, not a game: Debian's games section is for programs in /usr/games.
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# dpkg-shlibdeps reads the binary's needs (SDL2, libpng, the C++ runtime) with the versions
# the build linked against, so Depends can neither miss nor invent a library.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The X11 font is listed in fonts.dir by update-fonts-dir, from xfonts-utils, which the
# maintainer scripts call. libdecor loads the plugin that draws the Wayland window's frame at run
# time, so dpkg-shlibdeps cannot see it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "xfonts-utils, libdecor-0-plugin-1-cairo")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_SOURCE_DIR}/data/debian/postinst
    ${CMAKE_CURRENT_SOURCE_DIR}/data/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
