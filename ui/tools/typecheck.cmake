# The pages' type check: fresh contract types from the C++ headers, then
# svelte-check with TypeScript over both pages. Any error fails the test.
# Run by ctest (ui.typecheck) with -DUI_DIR and -DNODE.
execute_process(COMMAND "${NODE}" tools/contract-gen.mjs
                WORKING_DIRECTORY "${UI_DIR}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "generating the contract types failed")
endif()
execute_process(COMMAND "${NODE}" node_modules/svelte-check/bin/svelte-check --tsconfig ./tsconfig.json
                        --output human --fail-on-warnings
                WORKING_DIRECTORY "${UI_DIR}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "svelte-check found problems in the pages")
endif()
