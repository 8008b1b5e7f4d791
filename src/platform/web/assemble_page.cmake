# Puts a page's site together (cmake -P): index.html with its scripts inlined, so that the browser
# fetches no script before the program can start, beside the program's module and the PNG's
# compressor, which is fetched when a frame is first saved.
#   -DPAGE_DIR=  the page's sources (index.html, page.js, ega_png.js, try_font.js)
#   -DBUILT_DIR= where narrowfont.js and narrowfont.wasm were linked
#   -DPAKO=      pako_deflate.min.js
#   -DSITE_DIR=  the site to write
#   -DFONT_LIST= the font files to offer, one "path<TAB>where it is used" a line; may be empty
file(READ "${PAGE_DIR}/index.html" page)
foreach(script IN ITEMS "${PAGE_DIR}/page.js" "${PAGE_DIR}/ega_png.js" "${PAGE_DIR}/try_font.js"
                       "${BUILT_DIR}/narrowfont.js")
  get_filename_component(name "${script}" NAME)
  set(tag "<script src=\"${name}\" defer></script>")
  string(FIND "${page}" "${tag}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "index.html has no ${tag}")
  endif()
  file(READ "${script}" code)
  string(FIND "${code}" "</script" closing)
  if(NOT closing EQUAL -1)
    message(FATAL_ERROR "${name} holds </script and cannot stand inside index.html")
  endif()
  string(REPLACE "${tag}" "<script>\n${code}\n</script>" page "${page}")
endforeach()
# The font files, copied into fonts/ beside the page, each linked with its line.
set(font_items "")
file(REMOVE_RECURSE "${SITE_DIR}/fonts")
if(FONT_LIST AND EXISTS "${FONT_LIST}")
  file(STRINGS "${FONT_LIST}" entries)
  foreach(entry IN LISTS entries)
    string(FIND "${entry}" "\t" tab)
    string(SUBSTRING "${entry}" 0 ${tab} path)
    math(EXPR after "${tab} + 1")
    string(SUBSTRING "${entry}" ${after} -1 use)
    if(NOT EXISTS "${path}")
      message(FATAL_ERROR "${path} is missing: make fonts builds it")
    endif()
    get_filename_component(name "${path}" NAME)
    file(SIZE "${path}" bytes)
    math(EXPR kilobytes "(${bytes} + 1023) / 1024")
    file(COPY "${path}" DESTINATION "${SITE_DIR}/fonts")
    string(APPEND font_items "<li><a href=\"fonts/${name}\" download>${name}</a> (${kilobytes} KB): ${use}</li>\n")
  endforeach()
else()
  set(font_items "<li>This build of the page carries no font files: <code>make web</code> builds them with <code>make fonts</code> and puts them here.</li>")
endif()
string(REPLACE "<!-- font files -->" "${font_items}" page "${page}")

file(MAKE_DIRECTORY "${SITE_DIR}")
file(WRITE "${SITE_DIR}/index.html" "${page}")
file(COPY "${BUILT_DIR}/narrowfont.wasm" "${PAKO}" DESTINATION "${SITE_DIR}")
