// Draws share cards on the background worker, so that the main loop stays
// free while the options are flipped. Results come back on the main loop.
// A preview that is still waiting when a newer one arrives is dropped (its
// callback hears "superseded"), so the dialog always ends on the newest.
#pragma once

#include <functional>

#include "app/background.hpp"
#include "app/share/share_render.hpp"

namespace brightfold {

class Platform;

class ShareRenderWorker {
public:
    using Done = std::function<void(Result<ShareCardImage>)>;

    explicit ShareRenderWorker(Platform& platform) : worker_(platform) {}

    // Queues the scene; `done` runs on the main loop. A `preview` job replaces
    // any preview still waiting.
    void submit(ShareCardScene scene, bool preview, Done done);

private:
    // Results posted after the worker goes are dropped, since the commands
    // they answer are gone.
    BackgroundWorker worker_;
};

}  // namespace brightfold
