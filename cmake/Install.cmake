# What `cmake --install` puts where: the program, its man page, desktop entry and icons, and
# the documents a user or packager needs. The Debian package is this same tree.
include(GNUInstallDirs)

# Without the window there is no program to install.
if(NOT TARGET narrowfont_window)
  return()
endif()

# Man pages are installed compressed, as Debian's policy asks; -n keeps the archive free of the
# build's time stamp, so the package is the same from build to build.
# Debian's changelog of a native package lies beside the other documents, compressed the same way.
set(narrowfont_changelog ${CMAKE_CURRENT_BINARY_DIR}/data/changelog)
# Its entries are signed by the package's maintainer, whoever builds it (NARROWFONT_MAINTAINER).
file(READ ${CMAKE_CURRENT_SOURCE_DIR}/data/changelog narrowfont_changelog_text)
string(REGEX REPLACE "\n -- [^\n]+>  " "\n -- ${NARROWFONT_MAINTAINER}  " narrowfont_changelog_text
       "${narrowfont_changelog_text}")
file(CONFIGURE OUTPUT ${narrowfont_changelog}.in CONTENT "${narrowfont_changelog_text}" @ONLY)
add_custom_command(
  OUTPUT ${narrowfont_changelog}.gz
  COMMAND ${CMAKE_COMMAND} -E copy ${narrowfont_changelog}.in ${narrowfont_changelog}
  COMMAND gzip -9nf ${narrowfont_changelog}
  DEPENDS ${narrowfont_changelog}.in
  COMMENT "Compressing the changelog"
  VERBATIM)

# The icon is drawn at build time from the font the program carries, so it can never drift
# from it.
add_executable(narrowfont_icon tools/make_icon.cpp)
target_link_libraries(narrowfont_icon PRIVATE narrowfont_picture)
set(narrowfont_icon_sizes 16 32 48 64 128 256)
set(narrowfont_icon_dir ${CMAKE_CURRENT_BINARY_DIR}/data/icons)
set(narrowfont_icons ${narrowfont_icon_dir}/narrowfont.svg)
set(narrowfont_icon_commands COMMAND narrowfont_icon ${narrowfont_icon_dir}/narrowfont.svg)
foreach(size IN LISTS narrowfont_icon_sizes)
  list(APPEND narrowfont_icons ${narrowfont_icon_dir}/narrowfont-${size}.png)
  list(APPEND narrowfont_icon_commands
       COMMAND narrowfont_icon ${narrowfont_icon_dir}/narrowfont-${size}.png ${size})
endforeach()
add_custom_command(
  OUTPUT ${narrowfont_icons}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${narrowfont_icon_dir}
  ${narrowfont_icon_commands}
  DEPENDS narrowfont_icon
  COMMENT "Drawing the icon with the program's font"
  VERBATIM)
add_custom_target(narrowfont_data ALL DEPENDS ${narrowfont_changelog}.gz ${narrowfont_icons})

# The man page's FILES and SEE ALSO and the README's fontconfig line name the paths the install
# puts the files at, under the prefix it is given then (cmake --install --prefix, or /usr for
# the package), whatever prefix the tree was configured with.
set(narrowfont_installed ${CMAKE_CURRENT_BINARY_DIR}/data/installed)
install(CODE "
  set(NARROWFONT_DATADIR [[${CMAKE_INSTALL_DATADIR}]])
  set(NARROWFONT_DOCDIR [[${CMAKE_INSTALL_DOCDIR}]])
  foreach(directory NARROWFONT_DATADIR NARROWFONT_DOCDIR)
    if(NOT IS_ABSOLUTE \"\${\${directory}}\")
      set(\${directory} \"\${CMAKE_INSTALL_PREFIX}/\${\${directory}}\")
    endif()
  endforeach()
  configure_file([[${CMAKE_CURRENT_SOURCE_DIR}/data/narrowfont.6]]
                 [[${narrowfont_installed}/narrowfont.6]] @ONLY)
  execute_process(COMMAND gzip -9nf [[${narrowfont_installed}/narrowfont.6]]
                  COMMAND_ERROR_IS_FATAL ANY)
  file(READ [[${CMAKE_CURRENT_SOURCE_DIR}/README.md]] readme)
  string(REPLACE /usr/share/fontconfig/ \"\${NARROWFONT_DATADIR}/fontconfig/\" readme \"\${readme}\")
  file(WRITE [[${narrowfont_installed}/README.md]] \"\${readme}\")
")
install(FILES ${narrowfont_installed}/narrowfont.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES data/narrowfont.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# Where bash-completion looks (its pkg-config completionsdir, /usr/share/bash-completion/completions
# in Debian), under the same prefix: it also searches /usr/local/share and ~/.local/share.
install(FILES data/narrowfont.bash-completion
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME narrowfont)
install(FILES ${narrowfont_icon_dir}/narrowfont.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size IN LISTS narrowfont_icon_sizes)
  install(FILES ${narrowfont_icon_dir}/narrowfont-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME narrowfont.png)
endforeach()
install(FILES ${narrowfont_installed}/README.md LICENSE data/copyright ${narrowfont_changelog}.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
# Every file in docs/ that the README links, pictures and documents, so that its links work in the
# installed copy too. Read from the README itself: a link added there is installed, and one to a
# file that is missing stops the install.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/README.md)
file(READ ${CMAKE_CURRENT_SOURCE_DIR}/README.md narrowfont_readme)
# A bracket in a list's element would split it: each link's "](" becomes a mark first.
string(REPLACE "](docs/" "@@docs/" narrowfont_readme "${narrowfont_readme}")
string(REGEX MATCHALL "@@docs/[^)# ]+" narrowfont_readme_links "${narrowfont_readme}")
set(narrowfont_readme_files "")
foreach(link IN LISTS narrowfont_readme_links)
  string(SUBSTRING "${link}" 2 -1 file)
  list(APPEND narrowfont_readme_files ${file})
endforeach()
list(REMOVE_DUPLICATES narrowfont_readme_files)
install(FILES ${narrowfont_readme_files} DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)

# The font as files for the console, X11, desktop applications, web pages and small displays.
include(cmake/FontFiles.cmake)
