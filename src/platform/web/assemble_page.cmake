# Puts a page's site together (cmake -P): index.html with its scripts inlined, so that the browser
# fetches no script before the program can start, beside the program's module and the PNG's
# compressor, which is fetched when a frame is first saved.
#   -DPAGE_DIR=  the page's sources (index.html, page.js, ega_png.js)
#   -DBUILT_DIR= where narrowfont.js and narrowfont.wasm were linked
#   -DPAKO=      pako_deflate.min.js
#   -DSITE_DIR=  the site to write
file(READ "${PAGE_DIR}/index.html" page)
foreach(script IN ITEMS "${PAGE_DIR}/page.js" "${PAGE_DIR}/ega_png.js" "${BUILT_DIR}/narrowfont.js")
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
file(MAKE_DIRECTORY "${SITE_DIR}")
file(WRITE "${SITE_DIR}/index.html" "${page}")
file(COPY "${BUILT_DIR}/narrowfont.wasm" "${PAKO}" DESTINATION "${SITE_DIR}")
