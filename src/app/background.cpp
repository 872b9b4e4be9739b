/*
 * Runs queued jobs one at a time on a single worker thread and posts the task a job returns to the
 * main loop. Submitters and the worker share the queue under mutex_.
 */
#include "app/background.hpp"

#include <exception>
#include <vector>

#include "app/ports/platform.hpp"

namespace brightfold {

BackgroundWorker::BackgroundWorker(Platform& platform)
    : platform_(platform), thread_([this](std::stop_token stop) { run(stop); }) {}

BackgroundWorker::~BackgroundWorker() {
    *alive_ = false;
    thread_.request_stop();
    wake_.notify_all();
}

void BackgroundWorker::submit(std::string lane, Work work, std::function<void()> dropped) {
    // Callbacks are collected under the lock but called after it is released, so one may call
    // submit again without deadlock.
    std::vector<std::function<void()>> replaced;
    {
        std::lock_guard lock(mutex_);
        if (!lane.empty()) {
            for (Job& job : jobs_)
                if (job.lane == lane && job.dropped) replaced.push_back(std::move(job.dropped));
            std::erase_if(jobs_, [&](const Job& job) { return job.lane == lane; });
        }
        jobs_.push_back({std::move(lane), std::move(work), std::move(dropped)});
    }
    wake_.notify_one();
    for (auto& d : replaced) d();
}

void BackgroundWorker::run(std::stop_token stop) {
    while (true) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            // False only once stop is requested and the queue is empty, so jobs still waiting at
            // shutdown run first.
            if (!wake_.wait(lock, stop, [this] { return !jobs_.empty(); })) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        MainTask task;
        try {
            task = job.work();
        } catch (const std::exception&) {
            // Out of memory on a huge file and the like: the job cannot
            // answer, so it counts as dropped.
            task = std::move(job.dropped);
        }
        if (!task) continue;
        // The task keeps its own copy of the alive_ pointer, since it may run after the worker is
        // destroyed.
        platform_.postToMain([task = std::move(task), alive = alive_] {
            if (*alive) task();
        });
    }
}

}  // namespace brightfold
