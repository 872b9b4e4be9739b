#include "app/share/share_worker.hpp"

#include <algorithm>

#include "app/platform.hpp"

namespace brightfold {

ShareRenderWorker::ShareRenderWorker(Platform& platform)
    : platform_(platform), thread_([this](std::stop_token stop) { run(stop); }) {}

ShareRenderWorker::~ShareRenderWorker() {
    *alive_ = false;
    thread_.request_stop();
    wake_.notify_all();
}

void ShareRenderWorker::submit(ShareCardScene scene, bool preview, Done done) {
    std::vector<Done> superseded;
    {
        std::lock_guard lock(mutex_);
        if (preview) {
            for (Job& job : jobs_)
                if (job.preview) superseded.push_back(std::move(job.done));
            std::erase_if(jobs_, [](const Job& job) { return job.preview; });
        }
        jobs_.push_back({std::move(scene), preview, std::move(done)});
    }
    wake_.notify_one();
    for (Done& d : superseded) d(fail("superseded"));
}

void ShareRenderWorker::run(std::stop_token stop) {
    while (true) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            if (!wake_.wait(lock, stop, [this] { return !jobs_.empty(); })) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        auto result = std::make_shared<Result<ShareCardImage>>(renderShareCard(job.scene));
        platform_.postToMain([done = std::move(job.done), result, alive = alive_]() mutable {
            if (*alive) done(std::move(*result));
        });
    }
}

}  // namespace brightfold
