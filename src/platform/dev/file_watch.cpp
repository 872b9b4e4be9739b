/*
 * Reports changes to one file by watching its folder on a separate thread. The constructor splits
 * the path and opens the descriptors, run gathers matching events into one pending change and
 * calls back once the file is quiet, and the destructor wakes and joins the thread before closing
 * the descriptors it polls.
 */
#include "file_watch.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>

namespace brightfold::dev {

namespace {

// How long the file stays unchanged before a change is reported: a tool that
// writes in several steps is reported once.
constexpr auto kQuiet = std::chrono::milliseconds(150);

// A write counts once it is closed; the file is read then, whole.
constexpr uint32_t kEvents = IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE;

}  // namespace

FileWatch::FileWatch(const std::string& path, std::function<void()> onChange)
    : onChange_(std::move(onChange)) {
    // The folder is what precedes the last slash: data/a.json gives data and a.json, /a.json gives
    // / and a.json, and a bare a.json means the current folder.
    const auto slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "."
                               : slash == 0               ? "/"
                                                          : path.substr(0, slash);
    name_ = slash == std::string::npos ? path : path.substr(slash + 1);
    inotify_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    wake_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (inotify_ < 0 || wake_ < 0 || ::inotify_add_watch(inotify_, folder.c_str(), kEvents) < 0) {
        std::fprintf(stderr, "brightfold-dev: changes to %s from outside will not be seen: %s\n",
                     path.c_str(), std::strerror(errno));
        return;
    }
    // Started last, because run uses the name, the callback and both descriptors without a lock.
    thread_ = std::jthread([this](std::stop_token stop) { run(stop); });
}

FileWatch::~FileWatch() {
    if (thread_.joinable()) {
        thread_.request_stop();
        // The write makes the eventfd readable and so ends a poll without timeout, which the stop
        // request alone would not.
        const uint64_t one = 1;
        (void)!::write(wake_, &one, sizeof one);
        thread_.join();
    }
    if (inotify_ >= 0) ::close(inotify_);
    if (wake_ >= 0) ::close(wake_);
}

void FileWatch::run(std::stop_token stop) {
    using Clock = std::chrono::steady_clock;
    bool pending = false;  // a change waits to be reported at `due`
    Clock::time_point due{};
    // Holds at least one event with the longest file name, aligned for the cast below.
    alignas(inotify_event) char buf[sizeof(inotify_event) + NAME_MAX + 1];
    while (!stop.stop_requested()) {
        int timeout = -1;
        if (pending) {
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(due - Clock::now()).count();
            timeout = left < 0 ? 0 : static_cast<int>(left);
        }
        pollfd fds[2] = {{inotify_, POLLIN, 0}, {wake_, POLLIN, 0}};
        int ready = ::poll(fds, 2, timeout);
        if (ready < 0 && errno != EINTR) return;
        if (fds[1].revents) return;
        if (fds[0].revents & POLLIN) {
            for (;;) {
                ssize_t n = ::read(inotify_, buf, sizeof buf);
                if (n <= 0) break;
                for (ssize_t at = 0; at < n;) {
                    const auto* event = reinterpret_cast<const inotify_event*>(buf + at);
                    // An overflowed queue may have lost the file's own events.
                    if ((event->len > 0 && name_ == event->name) || (event->mask & IN_Q_OVERFLOW)) {
                        pending = true;
                        // Each matching event pushes the report back: events at 0 and 100 ms give
                        // one call at about 250 ms.
                        due = Clock::now() + kQuiet;
                    }
                    // Records vary in length, as the name follows the fixed part.
                    at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                }
            }
        }
        if (pending && Clock::now() >= due) {
            pending = false;
            onChange_();
        }
    }
}

}  // namespace brightfold::dev
