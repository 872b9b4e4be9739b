# Builds the pages with Vite into OUT_DIR. Installs the locked npm packages
# first when ui/node_modules is missing (a fresh checkout that skipped the
# install script). The contract types the pages import are committed in
# ui/generated (see tools/contract-gen.mjs). Called by ui/CMakeLists.txt
# with -DUI_DIR, -DOUT_DIR, -DNPM and -DNODE.
if(NOT EXISTS "${UI_DIR}/node_modules/.package-lock.json")
  message(STATUS "Installing the page build tools (npm ci)")
  execute_process(COMMAND "${NPM}" ci --no-audit --no-fund --loglevel=error
                  WORKING_DIRECTORY "${UI_DIR}" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "npm ci failed in ${UI_DIR}")
  endif()
endif()
execute_process(COMMAND "${NPM}" run --silent build -- --outDir "${OUT_DIR}" --emptyOutDir --logLevel warn
                WORKING_DIRECTORY "${UI_DIR}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "building the pages failed (npm run build in ${UI_DIR})")
endif()
