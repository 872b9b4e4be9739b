// The per-user installation: one folder per version under `root/versions`,
// and `root/current`, a link to the running version that is switched in one
// rename. `root/previous` names the version it replaced, kept for rollback.
// Launchers (the desktop entry, the autostart entry) use the stable path
// root/current/bin/brightfold.
//
// Unpacking uses libarchive's secure extraction (no absolute paths, no "..",
// no writing through links) and also refuses links that point out of the
// version's folder, special files, and archives over the size or entry
// limits. An install that fails part-way removes what it unpacked and leaves
// `current` as it was.
#pragma once

#include <cstdint>
#include <string>

#include "core/result.hpp"

namespace brightfold::update {

struct InstallLimits {
    std::uint64_t maxBytes = 1ull << 30;  // unpacked
    std::size_t maxEntries = 20000;
};

// The executable inside a version folder.
inline constexpr const char* kInstalledExecutable = "bin/brightfold";

// Unpacks the (already verified) archive into root/versions/<version> and
// switches `current` to it. `version` must be a semantic version.
Status installArchive(const std::string& archivePath, const std::string& root,
                      const std::string& version, const InstallLimits& limits = {});

// The path launchers should use for `executable`: inside a version folder
// of the installation at `root`, its stable path through `current`;
// otherwise `executable` itself.
std::string stableExecutable(const std::string& root, const std::string& executable);

// Points `current` back at `previous` (one step).
Status rollBack(const std::string& root);

// The version `current` names, or an error when there is none.
Result<std::string> installedVersion(const std::string& root);

}  // namespace brightfold::update
