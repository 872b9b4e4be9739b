/*
 * Turns the event stream of a folder into one delayed callback for a single file. The constructor
 * starts the folder monitor, whose events reach onEvent; it drops those for other names and starts
 * a timer, and onQuiet runs the callback when that timer ends. The timer id in quiet_ ties these
 * steps together: it is non-zero while a report is pending, which lets a new event or the
 * destructor cancel it.
 */
#include "platform/gtk/file_watch.hpp"

#include <cstdio>

namespace brightfold::gtk {

namespace {

// How long the file stays unchanged before a change is reported: a tool that
// writes in several steps is reported once.
constexpr guint kQuietMs = 150;

bool named(GFile* file, const std::string& name) {
    if (!file) return false;
    GCharPtr base(g_file_get_basename(file));
    return base && name == base.get();
}

}  // namespace

FileWatch::FileWatch(const std::string& path, std::function<void()> onChange)
    : onChange_(std::move(onChange)) {
    GObjectPtr<GFile> file(g_file_new_for_path(path.c_str()));
    GCharPtr base(g_file_get_basename(file.get()));
    name_ = base ? base.get() : "";
    GObjectPtr<GFile> folder(g_file_get_parent(file.get()));
    if (!folder || name_.empty()) return;
    ErrorSlot error;
    monitor_.reset(
        g_file_monitor_directory(folder.get(), G_FILE_MONITOR_WATCH_MOVES, nullptr, error.out()));
    if (!monitor_) {
        std::fprintf(stderr, "brightfold: changes to %s from outside will not be seen: %s\n",
                     path.c_str(), error.message());
        return;
    }
    g_signal_connect(monitor_.get(), "changed", G_CALLBACK(&FileWatch::onEvent), this);
}

FileWatch::~FileWatch() {
    if (quiet_) g_source_remove(quiet_);
    if (monitor_) {
        g_signal_handlers_disconnect_by_data(monitor_.get(), this);
        g_file_monitor_cancel(monitor_.get());
    }
}

void FileWatch::onEvent(GFileMonitor*, GFile* file, GFile* other, GFileMonitorEvent event,
                        gpointer self) {
    auto* watch = static_cast<FileWatch*>(self);
    switch (event) {
        // A write counts once it is closed; the file is read then, whole.
        case G_FILE_MONITOR_EVENT_CHANGES_DONE_HINT:
        case G_FILE_MONITOR_EVENT_DELETED:
        case G_FILE_MONITOR_EVENT_MOVED_IN:
        case G_FILE_MONITOR_EVENT_MOVED_OUT:
        case G_FILE_MONITOR_EVENT_RENAMED:
            break;
        default:
            return;
    }
    // For a rename onto the watched name, that name is in other, so both files are checked.
    if (!named(file, watch->name_) && !named(other, watch->name_)) return;
    // Each event restarts the wait: events at 0, 100 and 200 ms give one report at about 350 ms.
    if (watch->quiet_) g_source_remove(watch->quiet_);
    watch->quiet_ = g_timeout_add(kQuietMs, &FileWatch::onQuiet, watch);
}

gboolean FileWatch::onQuiet(gpointer self) {
    auto* watch = static_cast<FileWatch*>(self);
    // Cleared before the callback, because this source ends on return and its id must not be
    // removed again.
    watch->quiet_ = 0;
    watch->onChange_();
    return G_SOURCE_REMOVE;
}

}  // namespace brightfold::gtk
