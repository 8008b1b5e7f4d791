# Puts a page's site together (cmake -P): index.html with every script it names inlined and
# minified, so that the browser fetches no script before the program can start, beside the
# program's module and the PNG's compressor, which is fetched when a frame is first saved; and
# narrowfont.html, the same page holding those two as well, which runs opened from the disk.
#   -DPAGE_DIR=  the page's sources (index.html and its scripts)
#   -DBUILT_DIR= where narrowfont.js and narrowfont.wasm were linked
#   -DPAKO=      pako_deflate.min.js
#   -DNODE=      node, which runs
#   -DTERSER=    terser's command-line script
#   -DSITE_DIR=  the site to write
#   -DFONT_LIST= the font files to offer, one "path<TAB>where it is used" a line; may be empty
function(inline_script code_variable)
  string(FIND "${${code_variable}}" "</script" closing)
  if(NOT closing EQUAL -1)
    message(FATAL_ERROR "a script holds </script and cannot stand inside the page")
  endif()
  set(${code_variable} "<script>\n${${code_variable}}\n</script>" PARENT_SCOPE)
endfunction()

file(READ "${PAGE_DIR}/index.html" page)
# <script src="NAME" defer></script>, NAME a file of the page's sources or the linked program.
string(REGEX MATCHALL "<script src=\"[a-z_]+\\.js\" defer></script>" tags "${page}")
if(NOT tags)
  message(FATAL_ERROR "index.html names no script")
endif()
foreach(tag IN LISTS tags)
  string(REGEX REPLACE "<script src=\"([a-z_]+\\.js)\".*" "\\1" name "${tag}")
  if(EXISTS "${PAGE_DIR}/${name}")
    set(script "${PAGE_DIR}/${name}")
  elseif(EXISTS "${BUILT_DIR}/${name}")
    set(script "${BUILT_DIR}/${name}")
  else()
    message(FATAL_ERROR "index.html names ${name}, which is neither a page source nor built")
  endif()
  execute_process(COMMAND "${NODE}" "${TERSER}" "${script}" --compress --mangle
                  OUTPUT_VARIABLE code RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "terser could not minify ${name}")
  endif()
  inline_script(code)
  string(REPLACE "${tag}" "${code}" page "${page}")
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

# The one file: no preload of a file it holds, pako and the module (gzip, in base64) before the
# page's scripts.
string(REGEX REPLACE "<!--[^\n]*-->\n<link rel=\"preload\" href=\"narrowfont.wasm\"[^>]*>\n" ""
       single "${page}")
execute_process(COMMAND gzip -9nc "${BUILT_DIR}/narrowfont.wasm" COMMAND base64 -w0
                OUTPUT_VARIABLE module RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "narrowfont.wasm could not be packed")
endif()
file(READ "${PAKO}" pako)
inline_script(pako)
set(module "var narrowfontWasmGzip = '${module}';")
inline_script(module)
string(FIND "${single}" "<script>" at)
string(SUBSTRING "${single}" 0 ${at} head)
string(SUBSTRING "${single}" ${at} -1 tail)
file(WRITE "${SITE_DIR}/narrowfont.html" "${head}${pako}\n${module}\n${tail}")
