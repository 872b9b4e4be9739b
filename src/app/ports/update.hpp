// The updater facility as the application sees it. The desktop's adapter
// (src/update) fetches the signed manifest, verifies and installs packages;
// brightfold-dev uses the same adapter and records the restart.
#pragma once

#include <optional>
#include <string>

#include "core/result.hpp"

namespace brightfold {

// An offered update: the newer version the manifest names.
struct UpdateOffer {
    std::string version;
    std::string notes;
    std::string pubDate;
};

class UpdateService {
public:
    virtual ~UpdateService() = default;
    // Fetches the manifest: the offer when it names a newer version, nullopt
    // when this one is current. Called on a worker thread.
    virtual Result<std::optional<UpdateOffer>> check() = 0;
    // Downloads, verifies and installs the offer. Called on a worker thread.
    virtual Status install(const UpdateOffer& offer) = 0;
    // Starts the installed version and ends this process. Main loop thread.
    virtual Status restart() = 0;
};

}  // namespace brightfold
