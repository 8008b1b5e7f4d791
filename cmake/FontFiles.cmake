# The font as files to install: `make fonts` (the target `fonts`) fills build/fonts/.
# The program writes the formats that are its own (BDF, PSF, the Windows FON, the C header, the
# specimen); the field's own tools derive the rest: bdftopcf the PCF, fontTools the TTF, OTB and
# WOFF2.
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
# build, the web page's list below and whatever else links to them.
set(NARROWFONT_FONT_FILE_NAMES
  narrowfont.bdf
  narrowfont.psf.gz
  narrowfont.fon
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

# Where each file is used, one line each, as the web page offers them for download. A file
# added above without its line here stops the configuration, so the page never lacks one.
set(narrowfont_font_file_uses
  "narrowfont.bdf=BDF 2.1 bitmap font: X11 applications, xterm, bitmap font editors"
  "narrowfont.psf.gz=console font for the Linux text console (setfont narrowfont.psf.gz)"
  "narrowfont.fon=Windows bitmap font at 8 and 16 px, pixel-exact in GDI applications: on Windows, right-click it and choose Install"
  "narrowfont.h=C header of the glyph columns, for microcontrollers and small displays"
  "narrowfont-specimen.png=PNG sheet of all 224 glyphs with their codes"
  "narrowfont.pcf.gz=PCF bitmap font for the X server's font path"
  "narrowfont.ttf=TrueType outlines of the pixels, for desktop applications and office programs"
  "narrowfont.otb=OpenType bitmap font, for Pango and GTK applications"
  "narrowfont.woff2=web font for CSS @font-face, sharp at 8 px and its multiples"
  "narrowfont-8x16.psf.gz=console font doubled, 8x16, for large screens (setfont narrowfont-8x16.psf.gz)"
  "narrowfont-8x16.bdf=BDF 2.1 bitmap font doubled, pixel size 16: X11 on large screens, font editors"
  "narrowfont-8x16.pcf.gz=PCF bitmap font doubled, pixel size 16, for the X server's font path")
set(narrowfont_font_list "")
foreach(file IN LISTS narrowfont_font_files)
  get_filename_component(name ${file} NAME)
  set(use "")
  foreach(entry IN LISTS narrowfont_font_file_uses)
    if(entry MATCHES "^([^=]+)=(.*)$" AND CMAKE_MATCH_1 STREQUAL name)
      set(use "${CMAKE_MATCH_2}")
    endif()
  endforeach()
  if(use STREQUAL "")
    message(FATAL_ERROR "${name} has no line in narrowfont_font_file_uses (cmake/FontFiles.cmake)")
  endif()
  string(APPEND narrowfont_font_list "${file}\t${use}\n")
endforeach()
# The list the web page's build reads (make web passes it on as NARROWFONT_FONT_LIST).
file(WRITE ${PROJECT_BINARY_DIR}/font-files.txt "${narrowfont_font_list}")

# What the program writes. It writes each file whole or not at all; --force replaces the files
# of the build before.
foreach(format_and_name IN ITEMS "bdf;narrowfont.bdf" "fon;narrowfont.fon" "header;narrowfont.h"
                                 "specimen;narrowfont-specimen.png")
  list(GET format_and_name 0 format)
  list(GET format_and_name 1 name)
  add_custom_command(
    OUTPUT ${NARROWFONT_FONT_DIR}/${name}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${NARROWFONT_FONT_DIR}
    COMMAND narrowfont --export ${format} ${NARROWFONT_FONT_DIR}/${name} --force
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
    set(write_psf narrowfont --force --export psf)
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
  COMMAND ${NARROWFONT_PYTHON} -B ${PROJECT_SOURCE_DIR}/tools/make_font_files.py
          ${narrowfont_font_work}/narrowfont.psf --version ${PROJECT_VERSION}
          --ttf ${NARROWFONT_FONT_DIR}/narrowfont.ttf --otb ${NARROWFONT_FONT_DIR}/narrowfont.otb
          --woff2 ${NARROWFONT_FONT_DIR}/narrowfont.woff2
  DEPENDS ${narrowfont_font_work}/narrowfont.psf ${PROJECT_SOURCE_DIR}/tools/make_font_files.py
          ${PROJECT_SOURCE_DIR}/tools/psf_font.py
  COMMENT "Building narrowfont.ttf, .otb and .woff2 with fontTools"
  VERBATIM)

add_custom_target(fonts ALL DEPENDS ${narrowfont_font_files})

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
# The web font, the BDF for font editors, the Windows font and the C header are files to copy
# into other projects or onto other systems, not fonts for this one, so they stay out of
# fontconfig's directories (it would index the Windows font as two more narrowfont faces).
install(FILES ${NARROWFONT_FONT_DIR}/narrowfont.woff2 ${NARROWFONT_FONT_DIR}/narrowfont.bdf
              ${NARROWFONT_FONT_DIR}/narrowfont-8x16.bdf ${NARROWFONT_FONT_DIR}/narrowfont.fon
              ${NARROWFONT_FONT_DIR}/narrowfont.h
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
