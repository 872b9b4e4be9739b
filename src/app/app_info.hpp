// The application's identity, fixed at build time, in one place.
#pragma once

namespace brightfold {

inline constexpr const char* kAppName = "Brightfold";
// The project's version (CMake's PROJECT_VERSION), defined in app_version.cpp.
extern const char* const kAppVersion;
// Reverse-domain identifier; also names the per-user data folder
// ($XDG_DATA_HOME/<id>/) and the desktop entry.
inline constexpr const char* kAppId = "io.brightfold.Brightfold";
// The data file inside the data folder.
inline constexpr const char* kDataFileName = "brightfold.json";

}  // namespace brightfold
