// Watching one file through its folder (a GFileMonitor that reports moves),
// so that a replacement by rename is seen as well as a write in place.
#pragma once

#include <gio/gio.h>

#include <functional>
#include <string>

#include "platform/gtk/gobject_ptr.hpp"

namespace brightfold::gtk {

class FileWatch {
public:
    // `onChange` runs on the main loop once the file has been quiet for a
    // moment after a write that was closed, a rename onto or away from its
    // name, or its removal. When the folder cannot be watched, a warning line
    // is written and nothing is reported.
    FileWatch(const std::string& path, std::function<void()> onChange);
    ~FileWatch();
    FileWatch(const FileWatch&) = delete;
    FileWatch& operator=(const FileWatch&) = delete;

private:
    static void onEvent(GFileMonitor*, GFile* file, GFile* other, GFileMonitorEvent event,
                        gpointer self);
    static gboolean onQuiet(gpointer self);

    std::string name_;
    std::function<void()> onChange_;
    GObjectPtr<GFileMonitor> monitor_;
    guint quiet_ = 0;  // the pending report, 0 when none
};

}  // namespace brightfold::gtk
