// Handing a verified Debian package to the system's package installer:
// PackageKit's InstallFiles over the system bus (the desktop asks for the
// administrator's consent through polkit).
#pragma once

#include <string>

#include "core/result.hpp"

namespace brightfold::gtk {

// Installs the .deb at `path`; blocks until PackageKit has finished. Runs on
// a worker thread (it iterates a private main context).
Status installWithPackageKit(const std::string& path);

}  // namespace brightfold::gtk
