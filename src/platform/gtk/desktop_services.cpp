// The freedesktop services behind the Platform port: notifications, file
// dialogs, the clipboard, launch at login, default applications, the file
// manager and the data folder.
#include <gio/gio.h>
#include <glib/gstdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "adapters/update/install.hpp"
#include "adapters/update/updater.hpp"
#include "app/app_info.hpp"
#include "platform/gtk/file_watch.hpp"
#include "platform/gtk/gobject_ptr.hpp"
#include "platform/gtk/gtk_platform.hpp"
#include "platform/gtk/page_view.hpp"

namespace brightfold::gtk {

namespace {

// Both D-Bus calls in this file are synchronous, so this is the longest either can hold up its
// caller when a service does not answer.
constexpr int kBusTimeoutMs = 3000;

// Reading, writing and removing the login entry all go through this one path, for example
// ~/.config/autostart/ followed by kAppId and ".desktop".
std::string autostartPath() {
    return std::string(g_get_user_config_dir()) + "/autostart/" + kAppId + ".desktop";
}

// The running executable's own path, quoted for a desktop entry's Exec key.
std::string execLine() {
    std::error_code ec;
    // The error_code overload reports failure without throwing. If the link cannot be read, the
    // bare program name is used and the desktop looks it up in PATH.
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    // A per-user installation is started through its `current` link, which
    // stays the same across updates.
    std::string path = ec ? std::string("brightfold")
                          : update::stableExecutable(update::defaultInstallRoot(), self.string());
    std::string quoted = "\"";
    // First pass: escape the characters that stay special inside double quotes. /opt/a$b becomes
    // "/opt/a\$b", quotes included.
    for (char c : path) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    // Inside a desktop entry's string value a backslash itself is escaped.
    std::string escaped;
    // This second pass has to run over the finished quoted text, so that the backslashes added by
    // the first pass are doubled too: \$ becomes \\$, and a backslash in the path itself ends up
    // as four.
    for (char c : quoted) {
        if (c == '\\') escaped += '\\';
        escaped += c;
    }
    return escaped;
}

// Adds one chooser filter per FileFilter and lists its patterns in the label: the name "Table"
// with extensions csv and txt shows as "Table (*.csv, *.txt)". Extensions are expected without
// their leading dot.
void addFilters(GtkFileChooser* chooser, const FileDialogOptions& options) {
    for (const FileFilter& spec : options.filters) {
        GtkFileFilter* filter = gtk_file_filter_new();
        std::string label = spec.name;
        std::string patterns;
        for (const std::string& ext : spec.extensions) {
            // Case-insensitive match: "*.[cC][sS][vV]".
            std::string pattern = "*.";
            for (char c : ext) {
                // Only ASCII letters get a bracket pair, whatever the locale; other characters are
                // copied, so mp3 gives *.[mM][pP]3.
                if (g_ascii_isalpha(c)) {
                    pattern += '[';
                    pattern += g_ascii_tolower(c);
                    pattern += g_ascii_toupper(c);
                    pattern += ']';
                } else {
                    pattern += c;
                }
            }
            gtk_file_filter_add_pattern(filter, pattern.c_str());
            patterns += (patterns.empty() ? "*." : ", *.") + ext;
        }
        if (!patterns.empty()) label += " (" + patterns + ")";
        gtk_file_filter_set_name(filter, label.c_str());
        gtk_file_chooser_add_filter(chooser, filter);  // takes the floating ref
    }
}

// Shows the native dialog and waits for the answer in a nested main loop, so timers and other
// events still run before it returns. The result is empty when the user cancels or when the choice
// has no local file name.
std::optional<std::string> runChooser(GtkWindow* parent, GtkFileChooserAction action,
                                      const FileDialogOptions& options) {
    const bool saving = action == GTK_FILE_CHOOSER_ACTION_SAVE;
    GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
        options.title.empty() ? (saving ? "Save" : "Open") : options.title.c_str(), parent, action,
        saving ? "_Save" : "_Open", "_Cancel");
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    // The result is handed back as a file system path, which a remote location may not have.
    gtk_file_chooser_set_local_only(chooser, TRUE);
    addFilters(chooser, options);
    if (saving) {
        // GTK asks about replacing an existing file inside the dialog, so a returned path that
        // already exists has been confirmed by the user.
        gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
        if (!options.defaultName.empty())
            gtk_file_chooser_set_current_name(chooser, options.defaultName.c_str());
        // The lookup gives null when no documents folder is configured; the home folder then takes
        // its place.
        const char* documents = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
        gtk_file_chooser_set_current_folder(chooser, documents ? documents : g_get_home_dir());
    }
    std::optional<std::string> chosen;
    if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
        GCharPtr path(gtk_file_chooser_get_filename(chooser));
        if (path) chosen = path.get();
    }
    // A native dialog is not owned by its parent window, so this reference must be dropped here.
    // chooser is the same object under another type and ends with it.
    g_object_unref(dialog);
    return chosen;
}

}  // namespace

// Returns a borrowed connection that callers must not unref; it can be null. The application's own
// connection comes first. The fallback is opened once and kept for the life of the process, and a
// failed attempt is kept as null as well.
GDBusConnection* GtkPlatform::sessionBus() {
    GDBusConnection* bus = g_application_get_dbus_connection(G_APPLICATION(app_));
    if (bus) return bus;
    static GDBusConnection* fallback = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    return fallback;
}

// The main window wins when both are visible. With neither visible the result is null and the
// dialog opens without a parent.
GtkWindow* GtkPlatform::dialogParent() {
    for (WindowId id : {WindowId::main, WindowId::popover}) {
        GtkWindow* w = window(id);
        if (w && gtk_widget_get_visible(GTK_WIDGET(w))) return w;
    }
    return nullptr;
}

// Linux desktops have no per-application permission for notifications: they
// are shown when a notification service runs.
std::optional<NotificationPermission> GtkPlatform::notificationPermission() {
    return NotificationPermission::granted;
}

std::optional<NotificationPermission> GtkPlatform::requestNotificationPermission() {
    return NotificationPermission::granted;
}

Status GtkPlatform::showNotification(const std::string& title, const std::string& body) {
    GDBusConnection* bus = sessionBus();
    if (!bus) return fail("no session bus for notifications");
    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string(kAppId));
    ErrorSlot error;
    // The message takes over the hints builder, so it needs no clearing. The null stands for an
    // empty action list, 0 means that no earlier notification is replaced, and -1 leaves the
    // display time to the notification service.
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
        "org.freedesktop.Notifications", "Notify",
        g_variant_new("(susssasa{sv}i)", kAppName, 0u, kAppId, title.c_str(), body.c_str(), nullptr,
                      &hints, -1),
        G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, kBusTimeoutMs, nullptr, error.out());
    if (!reply) return fail(std::string("notification not shown: ") + error.message());
    // The reply holds the new notification's id. It is not kept, so a notification cannot be
    // updated or withdrawn later.
    g_variant_unref(reply);
    return Status::success();
}

std::optional<std::string> GtkPlatform::openFileDialog(const FileDialogOptions& options) {
    return runChooser(dialogParent(), GTK_FILE_CHOOSER_ACTION_OPEN, options);
}

std::optional<std::string> GtkPlatform::saveFileDialog(const FileDialogOptions& options) {
    return runChooser(dialogParent(), GTK_FILE_CHOOSER_ACTION_SAVE, options);
}

Status GtkPlatform::writeClipboardImage(const std::vector<std::uint8_t>& png) {
    GObjectPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new_with_type("png", nullptr));
    if (!loader) return fail("PNG images cannot be read on this system");
    ErrorSlot error;
    // Closing is part of the check: data cut off midway can pass the write and fail only here. The
    // || stops at the first failure, so the error slot is filled at most once.
    if (!gdk_pixbuf_loader_write(loader.get(), png.data(), png.size(), error.out()) ||
        !gdk_pixbuf_loader_close(loader.get(), error.out())) {
        return fail(std::string("the image is not a valid PNG: ") + error.message());
    }
    // The pixbuf belongs to the loader. The clipboard takes its own reference, so the loader may
    // go at the end of this method.
    GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader.get());
    if (!pixbuf) return fail("the image is not a valid PNG");
    GtkClipboard* clipboard =
        gtk_clipboard_get_for_display(gdk_display_get_default(), GDK_SELECTION_CLIPBOARD);
    if (!clipboard) return fail("no clipboard on this display");
    gtk_clipboard_set_image(clipboard, pixbuf);
    // Hand the image to the clipboard manager so it stays available after
    // Brightfold's windows close or the process ends.
    gtk_clipboard_set_can_store(clipboard, nullptr, 0);
    // Works only on formats marked as storable, hence the call before it, where null and 0 mark
    // all of them.
    gtk_clipboard_store(clipboard);
    return Status::success();
}

// Reads the entry afresh on each call, so a change made in the desktop's own settings is seen. A
// missing or unreadable file counts as disabled.
std::optional<bool> GtkPlatform::launchAtLoginEnabled() {
    GKeyFile* file = g_key_file_new();
    const bool loaded =
        g_key_file_load_from_file(file, autostartPath().c_str(), G_KEY_FILE_NONE, nullptr);
    bool enabled = false;
    if (loaded) {
        // An absent Hidden key reads as false, which is the wanted default. The next key defaults
        // to true, so it needs the error to tell an absent key from a stored false.
        const bool hidden = g_key_file_get_boolean(file, "Desktop Entry", "Hidden", nullptr);
        GError* error = nullptr;
        gboolean gnomeEnabled =
            g_key_file_get_boolean(file, "Desktop Entry", "X-GNOME-Autostart-enabled", &error);
        if (error) {
            gnomeEnabled = TRUE;  // key absent: enabled
            g_error_free(error);
        }
        enabled = !hidden && gnomeEnabled;
    }
    g_key_file_free(file);
    return enabled;
}

Status GtkPlatform::setLaunchAtLogin(bool enabled) {
    const std::string path = autostartPath();
    if (!enabled) {
        // An entry that is already gone is the wanted state, so disabling twice succeeds.
        if (g_unlink(path.c_str()) != 0 && errno != ENOENT) {
            return fail(std::string("could not remove ") + path + ": " + g_strerror(errno));
        }
        return Status::success();
    }
    GCharPtr folder(g_path_get_dirname(path.c_str()));
    if (g_mkdir_with_parents(folder.get(), 0700) != 0) {
        return fail(std::string("could not create ") + folder.get() + ": " + g_strerror(errno));
    }
    // The entry is built from nothing and replaces the whole file. A Hidden=true left by a desktop
    // tool disappears with it, so launchAtLoginEnabled reports true afterwards.
    std::ostringstream entry;
    entry << "[Desktop Entry]\n"
          << "Type=Application\n"
          << "Name=" << kAppName << "\n"
          << "Comment=Your recurring revenue in the tray\n"
          << "Exec=" << execLine() << "\n"
          << "Icon=" << kAppId << "\n"
          << "Terminal=false\n"
          << "X-GNOME-Autostart-enabled=true\n";
    const std::string text = entry.str();
    ErrorSlot error;
    // The text goes to a temporary file that is renamed into place, so a failed write does not
    // leave half an entry.
    if (!g_file_set_contents(path.c_str(), text.data(), static_cast<gssize>(text.size()),
                             error.out())) {
        return fail(std::string("could not write ") + path + ": " + error.message());
    }
    return Status::success();
}

Status GtkPlatform::openUrl(const std::string& url) {
    ErrorSlot error;
    GObjectPtr<GAppLaunchContext> context(childLaunchContext());
    // Success means that the default application was launched, not that it could show the address.
    if (!g_app_info_launch_default_for_uri(url.c_str(), context.get(), error.out())) {
        return fail(std::string("could not open ") + url + ": " + error.message());
    }
    return Status::success();
}

Status GtkPlatform::revealFile(const std::string& path) {
    GCharPtr uri(g_filename_to_uri(path.c_str(), nullptr, nullptr));
    if (!uri) return fail("not an absolute path: " + path);
    // The file manager's D-Bus interface opens the folder with the file
    // selected; without one, open the folder itself.
    if (GDBusConnection* bus = sessionBus()) {
        const char* uris[] = {uri.get(), nullptr};
        ErrorSlot error;
        GVariant* reply = g_dbus_connection_call_sync(
            bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
            "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr,
            G_DBUS_CALL_FLAGS_NONE, kBusTimeoutMs, nullptr, error.out());
        // Any failure, including no such service or a timeout, falls through to opening the
        // folder, and this first error is dropped.
        if (reply) {
            g_variant_unref(reply);
            return Status::success();
        }
    }
    GCharPtr folder(g_path_get_dirname(path.c_str()));
    GCharPtr folderUri(g_filename_to_uri(folder.get(), nullptr, nullptr));
    ErrorSlot error;
    GObjectPtr<GAppLaunchContext> context(childLaunchContext());
    if (!folderUri ||
        !g_app_info_launch_default_for_uri(folderUri.get(), context.get(), error.out())) {
        return fail(std::string("could not show the folder ") + folder.get() + ": " +
                    error.message());
    }
    return Status::success();
}

// Only computes the path and creates nothing; an empty string means that the base folder is
// unknown.
std::string userDataFolder() {
    const char* base = g_get_user_data_dir();
    if (!base || !*base) return {};
    return std::string(base) + "/" + kAppId;
}

Result<std::string> GtkPlatform::dataDirectory() {
    std::string folder = userDataFolder();
    if (folder.empty()) return fail("the per-user data folder is unknown");
    // An existing folder is a success and keeps its permissions; folders created here are open to
    // their owner only.
    if (g_mkdir_with_parents(folder.c_str(), 0700) != 0) {
        return fail("could not create " + folder + ": " + g_strerror(errno));
    }
    return folder;
}

// The watch lives as long as its place in fileWatches_. Watching the same path twice gives two
// independent reports.
void GtkPlatform::watchFile(const std::string& path, std::function<void()> onChange) {
    fileWatches_.push_back(std::make_unique<FileWatch>(path, std::move(onChange)));
}

}  // namespace brightfold::gtk
