# What `cmake --install` puts where: the program, its man page, desktop entry and icons, and
# the documents a user or packager needs. The Debian package is this same tree.
include(GNUInstallDirs)

# The version the program reports is the project's, the same one the package carries.
set_property(SOURCE src/demo/command_line.cpp TARGET_DIRECTORY narrowfont_core APPEND
             PROPERTY COMPILE_DEFINITIONS NARROWFONT_VERSION="${PROJECT_VERSION}")

