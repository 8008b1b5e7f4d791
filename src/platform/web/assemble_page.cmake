# Puts a page's site together (cmake -P): index.html with every script it names inlined, so that
# the browser fetches no script before the program can start, beside the program's module and the
# PNG's compressor, which is fetched when a frame is first saved.
#   -DPAGE_DIR=  the page's sources (index.html and its scripts)
#   -DBUILT_DIR= where narrowfont.js and narrowfont.wasm were linked
#   -DPAKO=      pako_deflate.min.js
#   -DSITE_DIR=  the site to write
file(READ "${PAGE_DIR}/index.html" page)
# <script src="NAME" defer></script>, NAME a file of the page's sources or the linked program.
string(REGEX MATCHALL "<script src=\"[a-z_]+\\.js\" defer></script>" tags "${page}")
if(NOT tags)
  message(FATAL_ERROR "index.html names no script")
endif()
foreach(tag IN LISTS tags)
  string(REGEX REPLACE "<script src=\"([a-z_]+\\.js)\".*" "\\1" name "${tag}")
  if(EXISTS "${PAGE_DIR}/${name}")
    file(READ "${PAGE_DIR}/${name}" code)
  elseif(EXISTS "${BUILT_DIR}/${name}")
    file(READ "${BUILT_DIR}/${name}" code)
  else()
    message(FATAL_ERROR "index.html names ${name}, which is neither a page source nor built")
  endif()
  string(FIND "${code}" "</script" closing)
  if(NOT closing EQUAL -1)
    message(FATAL_ERROR "${name} holds </script and cannot stand inside index.html")
  endif()
  string(REPLACE "${tag}" "<script>\n${code}\n</script>" page "${page}")
endforeach()
file(MAKE_DIRECTORY "${SITE_DIR}")
file(WRITE "${SITE_DIR}/index.html" "${page}")
file(COPY "${BUILT_DIR}/narrowfont.wasm" "${PAKO}" DESTINATION "${SITE_DIR}")
