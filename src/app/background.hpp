// A thread for work too heavy for the main loop (reading and re-reading a
// large import file). Each job runs on the worker and hands back a task that
// runs on the main loop, where the document lives. Jobs of the same lane
// replace one another while they wait: only the newest preview is computed.
// `dropped` runs instead of the job's task when a newer job of its lane
// replaces it (on the submitting thread) or when the work throws (on the
// main loop).
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace brightfold {

class Platform;

class BackgroundWorker {
public:
    using MainTask = std::function<void()>;
    using Work = std::function<MainTask()>;

    explicit BackgroundWorker(Platform& platform);
    ~BackgroundWorker();
    BackgroundWorker(const BackgroundWorker&) = delete;
    BackgroundWorker& operator=(const BackgroundWorker&) = delete;

    // Runs `work` on the worker and its returned task on the main loop. An
    // empty `lane` never replaces anything.
    void submit(std::string lane, Work work, std::function<void()> dropped = {});

private:
    struct Job {
        std::string lane;
        Work work;
        std::function<void()> dropped;
    };
    void run(std::stop_token stop);

    Platform& platform_;
    // Cleared when the worker goes; tasks posted after that are dropped.
    std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);
    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::deque<Job> jobs_;
    std::jthread thread_;  // last: started after the queue exists, joined first
};

}  // namespace brightfold
