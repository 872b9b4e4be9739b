// Watching one file through its folder with inotify, on a thread of its own,
// so that a replacement by rename is seen as well as a write in place.
#pragma once

#include <functional>
#include <string>
#include <thread>

namespace brightfold::dev {

class FileWatch {
public:
    // `onChange` runs on the watching thread once the file has been quiet
    // for a moment after a write that was closed, a rename onto or away from
    // its name, or its removal. When the folder cannot be watched, a warning
    // line is written and nothing is reported.
    FileWatch(const std::string& path, std::function<void()> onChange);
    ~FileWatch();
    FileWatch(const FileWatch&) = delete;
    FileWatch& operator=(const FileWatch&) = delete;

private:
    void run(std::stop_token stop);

    std::string name_;
    std::function<void()> onChange_;
    int inotify_ = -1;
    int wake_ = -1;  // an eventfd that ends the thread
    std::jthread thread_;
};

}  // namespace brightfold::dev
