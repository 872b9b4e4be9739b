// The updater facility: the signed manifest, verified downloads and the
// install, behind the application's UpdateService port.
//
// check() fetches the manifest from the endpoint and offers its version when
// it is newer than the running one. install() first requires the signature's
// trusted comment to name the offered version and file (release_comment.hpp),
// downloads the package into a private temporary folder, verifies its
// minisign signature with the build's public key before anything else reads
// it, then either unpacks it into the
// per-user installation (install.hpp) or, for a system-wide installation,
// hands the verified Debian package to the system's package installer.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "app/ports/update.hpp"
#include "core/result.hpp"

namespace brightfold::update {

struct UpdaterConfig {
    std::string endpoint;
    std::string publicKey;  // empty: installs are refused
    std::string currentVersion;
    std::string target;       // "linux-x86_64"; empty: this build's
    std::string installRoot;  // the per-user installation
    bool systemInstall = false;
    std::size_t maxPackageBytes = 256u << 20;
    std::string tempParent;  // empty: $TMPDIR or /tmp
    // Installs a verified .deb system-wide; null where there is no installer.
    std::function<Status(const std::string& debPath)> installSystemPackage;
    // Starts the installed version and ends this process.
    std::function<Status()> restart;
};

std::unique_ptr<UpdateService> makeUpdater(UpdaterConfig config);

// The build's settings (CMake cache: BRIGHTFOLD_UPDATE_ENDPOINT,
// BRIGHTFOLD_UPDATE_PUBLIC_KEY).
std::string builtInEndpoint();
std::string builtInPublicKey();

// $XDG_DATA_HOME/<app id>/app (default ~/.local/share/...).
std::string defaultInstallRoot();

// True when `executable` is part of a system-wide installation the user
// cannot change (under /usr, in a folder the user cannot write).
bool isSystemInstall(const std::string& executable);

}  // namespace brightfold::update
