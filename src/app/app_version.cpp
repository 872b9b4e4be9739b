// The application's version, from the build (its own object file, so a test
// build can link a different one).
#include "app/app_info.hpp"

#ifndef BRIGHTFOLD_VERSION
#error "BRIGHTFOLD_VERSION is set by the build"
#endif

namespace brightfold {

const char* const kAppVersion = BRIGHTFOLD_VERSION;

}  // namespace brightfold
