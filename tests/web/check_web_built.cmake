# Before the browser tests: what they need that the test build does not make. `make web` installs
# the page's npm packages and builds the page and its test builds; without them the tests would
# end in a node stack trace.
foreach(needed IN ITEMS "${SOURCE_DIR}/node_modules/puppeteer-core/package.json"
                        "${SOURCE_DIR}/node_modules/lighthouse/package.json"
                        "${SOURCE_DIR}/node_modules/axe-core/package.json"
                        "${WEB_DIR}/index.html" "${WEB_TEST_PAGES_DIR}/glyphless/index.html")
  if(NOT EXISTS "${needed}")
    message(FATAL_ERROR "${needed} is missing: run `make web WEB_TEST_PAGES=ON` before the "
                        "browser tests (it runs npm ci and builds the page and its test pages)")
  endif()
endforeach()
