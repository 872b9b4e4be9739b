# The pages' type check: the committed contract types must be what the C++
# side declares (else run `npm run contract`), then svelte-check with TypeScript over both pages. Any error fails the test.
# Run by ctest (ui.typecheck) with -DUI_DIR and -DNODE.
execute_process(COMMAND "${NODE}" tools/contract-gen.mjs --check
                WORKING_DIRECTORY "${UI_DIR}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "ui/generated/contract.ts is out of date")
endif()
execute_process(COMMAND "${NODE}" node_modules/svelte-check/bin/svelte-check --tsconfig ./tsconfig.json
                        --output human --fail-on-warnings
                WORKING_DIRECTORY "${UI_DIR}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "svelte-check found problems in the pages")
endif()
