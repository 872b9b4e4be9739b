// A system-wide installation hands the verified Debian package to PackageKit.
// Here the updater runs against a fake PackageKit on a private bus standing
// in for the system bus (DBUS_SYSTEM_BUS_ADDRESS): the path it is given must
// be the file that was verified, and every refusal ends in the error status
// with the installer's reason.
//
// Run under dbus-run-session.
#include "platform/gtk/packagekit.hpp"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "adapters/update/updater.hpp"
#include "app/update/update_state.hpp"
#include "app/update/update_view.hpp"
#include "core/json.hpp"
#include "desktop_peers.hpp"
#include "local_update_server.hpp"
#include "support/fake_platform.hpp"

namespace {

namespace fs = std::filesystem;
using brightfold::Json;
using namespace brightfold::desktop_test;

// PackageKit's daemon and its transactions, as far as InstallFiles goes.
class FakePackageKit {
public:
    // Picks how a transaction ends. Both installed and failed accept the call and report through
    // signals, while refused answers the call itself with a D-Bus error and emits no signal.
    enum class Answer { installed, failed, refused };
    static constexpr guint kExitSuccess = 1;
    static constexpr guint kExitFailed = 2;

    // One InstallFiles call as it arrived. It is recorded before the answer is chosen, so a
    // refused call counts too.
    struct Call {
        guint64 flags = 0;
        std::vector<std::string> files;
        std::string contents;  // of the first file, read when the call came
    };

    // Registers the manager object first and asks for the bus name after it, so a client that
    // finds the name also finds the object. The request is asynchronous: the name need not be
    // owned yet when the constructor returns.
    explicit FakePackageKit(GDBusConnection* bus) : bus_(bus) {
        static const char* xml = R"XML(
<node>
<interface name="org.freedesktop.PackageKit">
  <method name="CreateTransaction"><arg type="o" direction="out"/></method>
</interface>
<interface name="org.freedesktop.PackageKit.Transaction">
  <method name="InstallFiles"><arg type="t" direction="in"/><arg type="as" direction="in"/></method>
  <signal name="ErrorCode"><arg type="u"/><arg type="s"/></signal>
  <signal name="Finished"><arg type="u"/><arg type="u"/></signal>
</interface>
</node>)XML";
        // The order of the interfaces in the XML matters: interfaces[0] is registered for the
        // manager and interfaces[1] for each transaction.
        info_ = g_dbus_node_info_new_for_xml(xml, nullptr);
        static const GDBusInterfaceVTable vtable = {onCall, nullptr, nullptr, {nullptr}};
        objects_.push_back(g_dbus_connection_register_object(bus_, "/org/freedesktop/PackageKit",
                                                             info_->interfaces[0], &vtable, this,
                                                             nullptr, nullptr));
        ownerId_ = g_bus_own_name_on_connection(bus_, "org.freedesktop.PackageKit",
                                                G_BUS_NAME_OWNER_FLAGS_NONE, nullptr, nullptr,
                                                nullptr, nullptr);
    }
    // The registrations carry `this` as their user data, so the manager and every transaction must
    // be unregistered before the object goes away.
    ~FakePackageKit() {
        g_bus_unown_name(ownerId_);
        for (guint id : objects_) g_dbus_connection_unregister_object(bus_, id);
        g_dbus_node_info_unref(info_);
    }
    FakePackageKit(const FakePackageKit&) = delete;
    FakePackageKit& operator=(const FakePackageKit&) = delete;

    // Read when InstallFiles arrives, so it can be set after construction.
    Answer answer = Answer::installed;
    std::vector<Call> calls;

private:
    // Handles both interfaces. GDBus passes on only methods declared in the XML, so whatever is
    // not CreateTransaction is InstallFiles.
    static void onCall(GDBusConnection*, const gchar*, const gchar* path, const gchar*,
                       const gchar* method, GVariant* params, GDBusMethodInvocation* invocation,
                       gpointer data) {
        auto* self = static_cast<FakePackageKit*>(data);
        const std::string name = method;
        if (name == "CreateTransaction") {
            // The manager is already in objects_, so the first transaction ends in /1 and the
            // second in /2. Ids are not removed before the destructor, which keeps the paths
            // distinct.
            const std::string transaction =
                "/org/freedesktop/PackageKit/transactions/" + std::to_string(self->objects_.size());
            static const GDBusInterfaceVTable vtable = {onCall, nullptr, nullptr, {nullptr}};
            // The object must exist before its path is returned, because the caller may call
            // InstallFiles on it at once.
            self->objects_.push_back(g_dbus_connection_register_object(
                self->bus_, transaction.c_str(), self->info_->interfaces[1], &vtable, self, nullptr,
                nullptr));
            g_dbus_method_invocation_return_value(invocation,
                                                  g_variant_new("(o)", transaction.c_str()));
            return;
        }
        Call call;
        const gchar** files = nullptr;
        // With ^a&s only the array is allocated and the strings still belong to `params`. They are
        // therefore copied into the call, and a single g_free releases the array.
        g_variant_get(params, "(t^a&s)", &call.flags, &files);
        for (const gchar** f = files; f && *f; ++f) call.files.emplace_back(*f);
        g_free(files);
        // The file has to be read now: the tests expect the updater's temporary folder to be gone
        // once the installation has ended.
        if (!call.files.empty()) call.contents = readWholeFile(call.files[0]);
        self->calls.push_back(call);
        if (self->answer == Answer::refused) {
            g_dbus_method_invocation_return_dbus_error(
                invocation, "org.freedesktop.PackageKit.Transaction.RefusedByPolicy",
                "Not authorized to install local files");
            return;
        }
        // Accepting the call says nothing about the outcome. The empty reply goes out first, then
        // the signals from the same transaction path.
        g_dbus_method_invocation_return_value(invocation, nullptr);
        const char* iface = "org.freedesktop.PackageKit.Transaction";
        if (self->answer == Answer::failed) {
            // ErrorCode comes before Finished, so the client already has the reason when it learns
            // that the transaction is over. The null destination broadcasts the signal to whoever
            // subscribed.
            g_dbus_connection_emit_signal(
                self->bus_, nullptr, path, iface, "ErrorCode",
                g_variant_new("(us)", 13u, "The package is for another architecture"), nullptr);
        }
        g_dbus_connection_emit_signal(
            self->bus_, nullptr, path, iface, "Finished",
            g_variant_new("(uu)", self->answer == Answer::installed ? kExitSuccess : kExitFailed,
                          10u),
            nullptr);
    }

    // Borrowed without a reference: the fixture must destroy this object before it releases the
    // connection.
    GDBusConnection* bus_;
    GDBusNodeInfo* info_ = nullptr;
    guint ownerId_ = 0;
    std::vector<guint> objects_;
};

// The application's platform as far as the update state needs it: results
// come back on the test's main loop.
class LoopPlatform : public brightfold::testing::FakePlatform {
public:
    // Moves the task to the heap because it may run after this call returns; the destroy notify
    // deletes it. On the thread that owns the default main context the task runs immediately,
    // otherwise it is queued for that context.
    void postToMain(std::function<void()> task) override {
        auto* boxed = new std::function<void()>(std::move(task));
        g_main_context_invoke_full(
            nullptr, G_PRIORITY_DEFAULT,
            +[](gpointer data) -> gboolean {
                (*static_cast<std::function<void()>*>(data))();
                // Makes this a single run; G_SOURCE_CONTINUE would call the same task again and
                // again.
                return G_SOURCE_REMOVE;
            },
            boxed, +[](gpointer data) { delete static_cast<std::function<void()>*>(data); });
    }
};

// Publishes a signed version 1.2.0 on the local server for an updater that believes it is 1.0.7.
// Each test decides whether a PackageKit is on the bus and how it answers.
class PackageKitHandOff : public ::testing::Test {
protected:
    void SetUp() override {
        bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        ASSERT_NE(bus_, nullptr) << "no session bus: run under dbus-run-session";
        char pattern[] = "/tmp/brightfold-packagekit-XXXXXX";
        // mkdtemp replaces the X characters in `pattern` itself, so dir_ is taken from it only
        // afterwards.
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
        fs::create_directories(dir_ / "tmp");

        ReleaseKey key(dir_);
        ASSERT_TRUE(key.ok());
        publicKey_ = key.publicKey();
        // Only the start of a Debian archive followed by filler. That is enough here, since the
        // fake reads the bytes but never unpacks them.
        deb_ = std::string(
                   "!<arch>\ndebian-binary   0           0     0     100644  4         `\n2.0\n") +
               std::string(4096, 'x');
        g_file_set_contents((dir_ / "pkg.deb").c_str(), deb_.data(),
                            static_cast<gssize>(deb_.size()), nullptr);
        const std::string signature = key.sign(dir_ / "pkg.deb", "brightfold 1.2.0 pkg.deb");
        ASSERT_FALSE(signature.empty());
        server_.put("pkg.deb", deb_);
        // The tarball entry reuses the package's signature and no body is put under its name,
        // since a system-wide installation should take the "deb" entry.
        Json manifest = {
            {"version", "1.2.0"},
            {"platforms",
             {{kUpdateTarget,
               {{"url", server_.url("pkg.tar.gz")},
                {"signature", signature},
                {"deb", {{"url", server_.url("pkg.deb")}, {"signature", signature}}}}}}}};
        server_.put("latest.json", manifest.dump());
    }
    // Runs even when SetUp stopped at an assertion, hence the check of bus_. The fake goes first
    // because its destructor still uses the connection.
    void TearDown() override {
        packageKit_.reset();
        if (bus_) g_object_unref(bus_);
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    std::unique_ptr<brightfold::UpdateService> updater() {
        brightfold::update::UpdaterConfig config;
        config.endpoint = server_.url("latest.json");
        config.publicKey = publicKey_;
        config.currentVersion = "1.0.7";
        config.installRoot = (dir_ / "unused").string();
        config.systemInstall = true;
        config.installSystemPackage = &brightfold::gtk::installWithPackageKit;
        config.tempParent = (dir_ / "tmp").string();
        // Only counts the request and reports success, so the test process lives on and can
        // inspect the state afterwards.
        config.restart = [this]() -> brightfold::Status {
            ++restarts_;
            return {};
        };
        return brightfold::update::makeUpdater(std::move(config));
    }

    // Checks, then installs through the update state; the status it ends in.
    brightfold::UpdateStatus checkAndInstall(brightfold::UpdateState& state) {
        using brightfold::UpdateStatus;
        state.check();
        EXPECT_TRUE(waitUntil([&] { return state.status() != UpdateStatus::checking; }, 60000));
        EXPECT_EQ(state.status(), UpdateStatus::available) << state.lastError();
        state.install();
        const int before = restarts_;
        // A restart leaves the status at installing, so the counter is what ends the wait on
        // success. A timeout is not reported here; it shows in the status the caller compares.
        waitUntil([&] { return state.status() == UpdateStatus::error || restarts_ > before; },
                  120000);
        return state.status();
    }

    bool tempEmpty() { return fs::is_empty(dir_ / "tmp"); }

    GDBusConnection* bus_ = nullptr;
    fs::path dir_;
    LocalUpdateServer server_;
    std::string publicKey_;
    std::string deb_;
    std::unique_ptr<FakePackageKit> packageKit_;
    LoopPlatform platform_;
    int restarts_ = 0;
};

TEST_F(PackageKitHandOff, InstallsTheVerifiedPackageAndRestarts) {
    packageKit_ = std::make_unique<FakePackageKit>(bus_);
    auto service = updater();
    auto state = brightfold::UpdateState::create(platform_, service.get());
    EXPECT_EQ(checkAndInstall(*state), brightfold::UpdateStatus::installing) << state->lastError();
    EXPECT_EQ(restarts_, 1);

    ASSERT_EQ(packageKit_->calls.size(), 1u);
    const auto& call = packageKit_->calls[0];
    ASSERT_EQ(call.files.size(), 1u);
    // The downloaded, verified file in the private temporary folder, whole.
    EXPECT_TRUE(fs::path(call.files[0]).is_absolute());
    // Two levels up, because the expected layout is tmp/<private folder>/<package>.
    EXPECT_EQ(fs::path(call.files[0]).parent_path().parent_path(), dir_ / "tmp") << call.files[0];
    EXPECT_EQ(call.contents, deb_);
    EXPECT_EQ(server_.hits("pkg.deb"), 1);
    EXPECT_EQ(server_.hits("pkg.tar.gz"), 0);
    EXPECT_TRUE(tempEmpty());
}

TEST_F(PackageKitHandOff, RefusalsEndInTheErrorStatusWithTheReason) {
    using Answer = FakePackageKit::Answer;
    // `reason` only has to occur within the error text, and `calls` is the number of InstallFiles
    // calls expected. Without a PackageKit, `answer` has no effect.
    const struct Case {
        const char* name;
        bool packageKit;
        Answer answer;
        bool tampered;
        const char* reason;
        std::size_t calls;
    } cases[] = {
        {"the transaction failed", true, Answer::failed, false,
         "The package installer did not install the update: The package is for another "
         "architecture",
         1},
        {"the call was refused", true, Answer::refused, false,
         "The package installer refused the update: "
         "GDBus.Error:org.freedesktop.PackageKit.Transaction."
         "RefusedByPolicy: Not authorized to install local files",
         1},
        {"no PackageKit", false, Answer::installed, false,
         "The system has no package installer (PackageKit)", 0},
        // A package that does not verify never reaches the installer.
        {"a tampered package", true, Answer::installed, true,
         "The update's signature does not verify", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous fake must be off the bus before the next case, or "no PackageKit" could
        // still find its name. Pumping the loop gives the name changes time to settle.
        packageKit_.reset();
        pumpFor(100);
        if (c.packageKit) {
            packageKit_ = std::make_unique<FakePackageKit>(bus_);
            packageKit_->answer = c.answer;
            pumpFor(100);
        }
        std::string served = deb_;
        // Flips one bit in the filler, turning an 'x' (0x78) into 'X' (0x58). The length stays the
        // same and the manifest keeps the signature of the intact package.
        if (c.tampered) served[served.size() / 2] ^= 0x20;
        server_.put("pkg.deb", served);

        // A new service and state for each case, so no error text is carried over from the one
        // before.
        auto service = updater();
        auto state = brightfold::UpdateState::create(platform_, service.get());
        EXPECT_EQ(checkAndInstall(*state), brightfold::UpdateStatus::error);
        EXPECT_NE(state->lastError().find(c.reason), std::string::npos) << state->lastError();
        const brightfold::UpdateView view =
            brightfold::updateView(state->status(), state->version(), "1.0.7", state->lastError());
        EXPECT_EQ(view.row.statusTone, "error");
        EXPECT_EQ(view.row.detail, state->lastError());
        // The counter is not reset between cases, so this also covers the cases already run.
        EXPECT_EQ(restarts_, 0);
        EXPECT_EQ(packageKit_ ? packageKit_->calls.size() : 0u, c.calls);
        EXPECT_TRUE(tempEmpty());
    }
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // The private session bus stands in for the system bus.
    const char* session = g_getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!session) {
        std::fprintf(stderr, "no session bus: run under dbus-run-session\n");
        return 2;
    }
    // Must happen before anything connects to the system bus, because GDBus looks the address up
    // when connecting. TRUE replaces a value already in the environment.
    g_setenv("DBUS_SYSTEM_BUS_ADDRESS", session, TRUE);
    return RUN_ALL_TESTS();
}
