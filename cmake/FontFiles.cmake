# The font as files to install: `make fonts` (the target `fonts`) fills build/fonts/.
# The program writes the formats that are its own (BDF, PSF, the C header, the specimen); the
# field's own tools derive the rest: bdftopcf the PCF, fontTools the TTF, OTB and WOFF2.
if(NOT TARGET narrowfont)
  return()
endif()

set(NARROWFONT_FONT_DIR ${PROJECT_BINARY_DIR}/fonts)
set(narrowfont_font_work ${PROJECT_BINARY_DIR}/font-work)

find_program(NARROWFONT_BDFTOPCF bdftopcf)
find_program(NARROWFONT_GZIP gzip)
# The fontTools and brotli of Debian's packages belong to the system's Python, which may not be
# the first python3 on PATH.
find_program(NARROWFONT_PYTHON NAMES python3 HINTS /usr/bin)
set(narrowfont_font_tools_missing "")
if(NARROWFONT_PYTHON)
  execute_process(COMMAND ${NARROWFONT_PYTHON} -c "import fontTools, brotli"
                  RESULT_VARIABLE narrowfont_python_status OUTPUT_QUIET ERROR_QUIET)
  if(NOT narrowfont_python_status EQUAL 0)
    list(APPEND narrowfont_font_tools_missing "python3-fonttools python3-brotli")
  endif()
else()
  list(APPEND narrowfont_font_tools_missing python3)
endif()
if(NOT NARROWFONT_BDFTOPCF)
  list(APPEND narrowfont_font_tools_missing "xfonts-utils (bdftopcf)")
endif()
if(NOT NARROWFONT_GZIP)
  list(APPEND narrowfont_font_tools_missing gzip)
endif()

if(narrowfont_font_tools_missing)
  set(NARROWFONT_FONT_FILES OFF)
  list(JOIN narrowfont_font_tools_missing ", " narrowfont_missing_text)
  message(STATUS "Font files not built: missing ${narrowfont_missing_text}; `make fonts` installs them")
  add_custom_target(fonts
    COMMAND ${CMAKE_COMMAND} -E echo "narrowfont: the font files need ${narrowfont_missing_text}"
    COMMAND ${CMAKE_COMMAND} -E false
    VERBATIM)
  return()
endif()
set(NARROWFONT_FONT_FILES ON)

# Every file `make fonts` writes into NARROWFONT_FONT_DIR, by name: the one list of them, for the
# install rules, the tests and whatever links to them. `cmake --build --target font-list` prints it.
set(NARROWFONT_FONT_FILE_NAMES
  narrowfont.bdf
  narrowfont.psf.gz
  narrowfont.h
  narrowfont-specimen.png
  narrowfont.pcf.gz
  narrowfont.ttf
  narrowfont.otb
  narrowfont.woff2
  narrowfont-8x16.psf.gz
  narrowfont-8x16.bdf
  narrowfont-8x16.pcf.gz)
list(TRANSFORM NARROWFONT_FONT_FILE_NAMES PREPEND ${NARROWFONT_FONT_DIR}/ OUTPUT_VARIABLE narrowfont_font_files)

# What the program writes. It writes each file whole or not at all.
foreach(format_and_name IN ITEMS "bdf;narrowfont.bdf" "header;narrowfont.h"
                                 "specimen;narrowfont-specimen.png")
  list(GET format_and_name 0 format)
  list(GET format_and_name 1 name)
  add_custom_command(
    OUTPUT ${NARROWFONT_FONT_DIR}/${name}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${NARROWFONT_FONT_DIR}
    COMMAND narrowfont --export ${format} ${NARROWFONT_FONT_DIR}/${name}
    DEPENDS narrowfont
    COMMENT "Writing ${name}"
    VERBATIM)
endforeach()

# The doubled console and X11 fonts, each pixel a 2x2 block, from a build tool of their own.
add_executable(narrowfont_doubled_font tools/make_doubled_font.cpp)
target_link_libraries(narrowfont_doubled_font PRIVATE narrowfont_font_files)
add_custom_command(
  OUTPUT ${NARROWFONT_FONT_DIR}/narrowfont-8x16.bdf
  COMMAND ${CMAKE_COMMAND} -E make_directory ${NARROWFONT_FONT_DIR}
  COMMAND narrowfont_doubled_font bdf ${NARROWFONT_FONT_DIR}/narrowfont-8x16.bdf
  DEPENDS narrowfont_doubled_font
  COMMENT "Writing narrowfont-8x16.bdf"
  VERBATIM)

# Console fonts and X11 fonts are installed compressed; -n keeps the time stamp out, so each
# build gives the same bytes. The work directory keeps the plain PSF, which fontTools reads.
foreach(size IN ITEMS "" "-8x16")
  if(size STREQUAL "")
    set(write_psf narrowfont --export psf)
    set(writer narrowfont)
  else()
    set(write_psf narrowfont_doubled_font psf)
    set(writer narrowfont_doubled_font)
  endif()
  set(name narrowfont${size})
  add_custom_command(
    OUTPUT ${narrowfont_font_work}/${name}.psf ${NARROWFONT_FONT_DIR}/${name}.psf.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${narrowfont_font_work} ${NARROWFONT_FONT_DIR}
    COMMAND ${write_psf} ${narrowfont_font_work}/${name}.psf
    COMMAND ${NARROWFONT_GZIP} -9nkf ${narrowfont_font_work}/${name}.psf
    COMMAND ${CMAKE_COMMAND} -E rename ${narrowfont_font_work}/${name}.psf.gz
            ${NARROWFONT_FONT_DIR}/${name}.psf.gz
    DEPENDS ${writer}
    COMMENT "Writing ${name}.psf.gz"
    VERBATIM)
  add_custom_command(
    OUTPUT ${NARROWFONT_FONT_DIR}/${name}.pcf.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${narrowfont_font_work}
    COMMAND ${NARROWFONT_BDFTOPCF} -t -o ${narrowfont_font_work}/${name}.pcf
            ${NARROWFONT_FONT_DIR}/${name}.bdf
    COMMAND ${NARROWFONT_GZIP} -9nf ${narrowfont_font_work}/${name}.pcf
    COMMAND ${CMAKE_COMMAND} -E rename ${narrowfont_font_work}/${name}.pcf.gz
            ${NARROWFONT_FONT_DIR}/${name}.pcf.gz
    DEPENDS ${NARROWFONT_FONT_DIR}/${name}.bdf
    COMMENT "Compiling ${name}.pcf.gz with bdftopcf"
    VERBATIM)
endforeach()

add_custom_command(
  OUTPUT ${NARROWFONT_FONT_DIR}/narrowfont.ttf ${NARROWFONT_FONT_DIR}/narrowfont.otb
         ${NARROWFONT_FONT_DIR}/narrowfont.woff2
  COMMAND ${NARROWFONT_PYTHON} ${PROJECT_SOURCE_DIR}/tools/make_font_files.py
          ${narrowfont_font_work}/narrowfont.psf --version ${PROJECT_VERSION}
          --ttf ${NARROWFONT_FONT_DIR}/narrowfont.ttf --otb ${NARROWFONT_FONT_DIR}/narrowfont.otb
          --woff2 ${NARROWFONT_FONT_DIR}/narrowfont.woff2
  DEPENDS ${narrowfont_font_work}/narrowfont.psf ${PROJECT_SOURCE_DIR}/tools/make_font_files.py
  COMMENT "Building narrowfont.ttf, .otb and .woff2 with fontTools"
  VERBATIM)

add_custom_target(fonts ALL DEPENDS ${narrowfont_font_files})
add_custom_target(font-list
  COMMAND ${CMAKE_COMMAND} -E echo "${NARROWFONT_FONT_FILE_NAMES}"
  VERBATIM)

# Where Debian's font packages put theirs. fontconfig finds the OpenType and TrueType fonts under
# share/fonts; setfont finds the console font by name in /usr/share/consolefonts; the X server
# reads share/fonts/X11/misc through its fonts.dir, which the package's maintainer scripts (or,
# for a plain install, the code below) write with the tools of xfonts-utils.
include(GNUInstallDirs)
set(narrowfont_x11_font_dir ${CMAKE_INSTALL_DATADIR}/fonts/X11/misc)
# Each size of the console and X11 fonts beside the other.
install(FILES ${NARROWFONT_FONT_DIR}/narrowfont.psf.gz ${NARROWFONT_FONT_DIR}/narrowfont-8x16.psf.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/consolefonts)
install(FILES ${NARROWFONT_FONT_DIR}/narrowfont.pcf.gz ${NARROWFONT_FONT_DIR}/narrowfont-8x16.pcf.gz
        DESTINATION ${narrowfont_x11_font_dir})
install(FILES ${NARROWFONT_FONT_DIR}/narrowfont.otb
        DESTINATION ${CMAKE_INSTALL_DATADIR}/fonts/opentype/narrowfont)
install(FILES ${NARROWFONT_FONT_DIR}/narrowfont.ttf
        DESTINATION ${CMAKE_INSTALL_DATADIR}/fonts/truetype/narrowfont)
# The web font, the BDF for font editors and the C header are files to copy into other
# projects, not fonts for this system, so they stay out of fontconfig's directories.
install(FILES ${NARROWFONT_FONT_DIR}/narrowfont.woff2 ${NARROWFONT_FONT_DIR}/narrowfont.bdf
              ${NARROWFONT_FONT_DIR}/narrowfont-8x16.bdf ${NARROWFONT_FONT_DIR}/narrowfont.h
        DESTINATION ${CMAKE_INSTALL_DATADIR}/narrowfont)
install(FILES data/fontconfig/69-narrowfont-bitmap.conf
        DESTINATION ${CMAKE_INSTALL_DATADIR}/fontconfig/conf.avail)
install(FILES data/debian/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME narrowfont)
# A plain install (no DESTDIR, no package) brings the font indexes up to date itself.
install(CODE "
  if(\"\$ENV{DESTDIR}\" STREQUAL \"\")
    find_program(narrowfont_mkfontdir mkfontdir)
    if(narrowfont_mkfontdir)
      execute_process(COMMAND \${narrowfont_mkfontdir} \"\${CMAKE_INSTALL_PREFIX}/${narrowfont_x11_font_dir}\")
    endif()
    find_program(narrowfont_fc_cache fc-cache)
    if(narrowfont_fc_cache)
      execute_process(COMMAND \${narrowfont_fc_cache} \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/fonts\")
    endif()
  endif()")
