// Draws share cards on a thread of their own, so that the main loop stays
// free while the options are flipped. Results come back on the main loop.
// A preview that is still waiting when a newer one arrives is dropped (its
// callback hears "superseded"), so the dialog always ends on the newest.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "app/share/share_render.hpp"

namespace brightfold {

class Platform;

class ShareRenderWorker {
public:
    using Done = std::function<void(Result<ShareCardImage>)>;

    explicit ShareRenderWorker(Platform& platform);
    ~ShareRenderWorker();
    ShareRenderWorker(const ShareRenderWorker&) = delete;
    ShareRenderWorker& operator=(const ShareRenderWorker&) = delete;

    // Queues the scene; `done` runs on the main loop. A `preview` job replaces
    // any preview still waiting.
    void submit(ShareCardScene scene, bool preview, Done done);

private:
    struct Job {
        ShareCardScene scene;
        bool preview = false;
        Done done;
    };
    void run(std::stop_token stop);

    Platform& platform_;
    // Cleared on the main loop when the worker goes; results posted after that
    // are dropped, since the commands they answer are gone.
    std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);
    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::deque<Job> jobs_;
    std::jthread thread_;  // last: started after the queue exists, joined first
};

}  // namespace brightfold
