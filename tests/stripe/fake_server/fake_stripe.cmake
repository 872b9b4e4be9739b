# The fake Stripe server as a library for in-process tests and benchmarks.
# Included from the top-level CMakeLists.txt so that the unit-test executables (configured
# before tests/stripe) can link it.
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(FAKE_STRIPE_HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
add_library(brightfold_fake_stripe STATIC EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/fake_stripe.cpp)
target_include_directories(brightfold_fake_stripe PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(brightfold_fake_stripe PUBLIC nlohmann_json::nlohmann_json Threads::Threads PRIVATE PkgConfig::FAKE_STRIPE_HTTPLIB brightfold_warnings)

function(brightfold_link_fake_stripe)
  if(TARGET stripe_tests)
    target_link_libraries(stripe_tests PRIVATE brightfold_fake_stripe)
    target_compile_definitions(stripe_tests PRIVATE
      BRIGHTFOLD_STRIPE_FIXTURES="${PROJECT_SOURCE_DIR}/tests/stripe/fixtures")
  endif()
  if(TARGET bench_stripe_sync)
    target_link_libraries(bench_stripe_sync PRIVATE brightfold_fake_stripe)
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL brightfold_link_fake_stripe)
