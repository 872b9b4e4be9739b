/*
 * Wraps each scene in a drawing job whose outcome, an image or a "superseded" failure, reaches the
 * same callback.
 */
#include "app/share/share_worker.hpp"

#include <memory>
#include <utility>

namespace brightfold {

void ShareRenderWorker::submit(ShareCardScene scene, bool preview, Done done) {
    // Shared because the result task and the drop handler both need this one callback.
    auto answer = std::make_shared<Done>(std::move(done));
    worker_.submit(
        preview ? "preview" : "",
        [scene = std::move(scene), answer]() -> BackgroundWorker::MainTask {
            auto result = std::make_shared<Result<ShareCardImage>>(renderShareCard(scene));
            return [answer, result] { (*answer)(std::move(*result)); };
        },
        [answer] { (*answer)(fail("superseded")); });
}

}  // namespace brightfold
