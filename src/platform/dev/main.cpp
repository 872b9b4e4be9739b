// brightfold-dev: the whole application with a recording platform, served on
// 127.0.0.1 so that a browser (and the end-to-end tests) can drive it.
//
//   brightfold-dev --data-dir DIR [--port N] [--stripe-api URL]
//                  [--update-endpoint URL] [--update-key BASE64]
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <thread>

#include "adapters/update/updater.hpp"
#include "app/app_info.hpp"
#include "dev_server.hpp"
#include "dispatch_loop.hpp"
#include "event_hub.hpp"
#include "host/host.hpp"
#include "recording_platform.hpp"
#ifdef BRIGHTFOLD_HAVE_STRIPE
#include "adapters/stripe/stripe_adapters.hpp"
#include "app/ports/stripe_sync.hpp"
#include "app/stripe/sync_runner.hpp"
#endif

namespace {

struct Options {
    std::string dataDir;
    int port = 0;
    std::optional<std::string> stripeApi;       // base address of a (fake) Stripe API
    std::optional<std::string> updateEndpoint;  // a (test) update manifest
    std::optional<std::string> updateKey;       // its signing key
};

const char* kUsage =
    "usage: brightfold-dev --data-dir DIR [--port N] [--stripe-api URL] [--update-endpoint URL] "
    "[--update-key BASE64]\n";

std::optional<Options> parseOptions(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= argc) return std::nullopt;
            return std::string(argv[++i]);
        };
        if (arg == "--data-dir") {
            auto v = value();
            if (!v || v->empty()) return std::nullopt;
            o.dataDir = *v;
        } else if (arg == "--port") {
            auto v = value();
            if (!v) return std::nullopt;
            try {
                size_t used = 0;
                o.port = std::stoi(*v, &used);
                if (used != v->size() || o.port < 0 || o.port > 65535) return std::nullopt;
            } catch (const std::exception&) {
                return std::nullopt;
            }
        } else if (arg == "--stripe-api") {
            auto v = value();
            if (!v) return std::nullopt;
            o.stripeApi = *v;
        } else if (arg == "--update-endpoint" || arg == "--update-key") {
            auto v = value();
            if (!v) return std::nullopt;
            (arg == "--update-endpoint" ? o.updateEndpoint : o.updateKey) = *v;
        } else {
            return std::nullopt;
        }
    }
    if (o.dataDir.empty()) return std::nullopt;
    return o;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace brightfold;
    using namespace brightfold::dev;

    auto options = parseOptions(argc, argv);
    if (!options) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    std::error_code ec;
    std::filesystem::create_directories(options->dataDir, ec);
    const std::string dataDir =
        std::filesystem::absolute(options->dataDir).lexically_normal().string();
    if (!std::filesystem::is_directory(dataDir)) {
        std::fprintf(stderr, "brightfold-dev: cannot use data folder %s\n", dataDir.c_str());
        return 1;
    }

    // SIGINT and SIGTERM end the server cleanly; block them before any
    // thread starts so only the waiter below receives them.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    DispatchLoop loop;
    EventHub events;
    RecordingPlatform platform(loop, events, dataDir);

    // ---- Stripe adapters: the Stripe module constructs its adapters here
    // (from options->stripeApi when given) and fills `stripe`; the sync runner,
    // which needs the host's context, is set below before start. ----
    StripeAdapters stripe;
#ifdef BRIGHTFOLD_HAVE_STRIPE
    // With --stripe-api (a stand-in API) the key lives in memory only, so a
    // real key from the keyring is never sent to a server that is not Stripe.
    std::unique_ptr<KeyStore> stripeKeys =
        options->stripeApi ? makeMemoryKeyStore() : makeSecretServiceKeyStore();
    std::unique_ptr<StripeRelay> stripeRelay =
        makeCurlStripeRelay(platform, *stripeKeys, options->stripeApi.value_or(kStripeApiBase));
    stripe.keyStore = stripeKeys.get();
    stripe.relay = stripeRelay.get();
#endif
    // ---- end of Stripe adapters ----

    Host host(platform, stripe);

    // ---- Stripe sync runner: host.context().stripeSync = ...; ----
#ifdef BRIGHTFOLD_HAVE_STRIPE
    std::unique_ptr<StripeSyncRunner> stripeSync = makeStripeSyncRunner(host.context());
    host.context().stripeSync = stripeSync.get();
#endif
    // ---- end of Stripe sync runner ----

    // With --update-endpoint, the real updater (per-user installation under
    // $XDG_DATA_HOME) with the restart recorded instead of performed. Without
    // it there is no updater, so the dev transport never reaches the network
    // for updates and a check ends in the error status.
    std::unique_ptr<UpdateService> updater;
    if (options->updateEndpoint) {
        update::UpdaterConfig updates;
        updates.endpoint = *options->updateEndpoint;
        updates.publicKey = options->updateKey.value_or(update::builtInPublicKey());
        updates.currentVersion = kAppVersion;
        updates.installRoot = update::defaultInstallRoot();
        updates.restart = [&platform]() -> Status {
            platform.recordRestart();
            return {};
        };
        updater = update::makeUpdater(std::move(updates));
        host.context().updater = updater.get();
    }

    platform.onFocusGained = [&host](WindowId id) {
        if (id == WindowId::main) host.onMainFocused();
    };

    const std::string token = randomToken();
    DevServer server(host, platform, loop, events, ServerOptions{options->port, token});

    int exitStatus = 0;
    platform.onQuit = [&server, &exitStatus](int status) {
        exitStatus = status;
        // Let the reply of quit_app reach the page first.
        std::thread([&server] {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            server.stop();
        }).detach();
    };

    if (Status started = loop.call([&] { return host.start(); }); !started) {
        std::fprintf(stderr, "brightfold-dev: start-up failed: %s\n", started.error().c_str());
        return 1;
    }

    auto bound = server.bind();
    if (!bound) {
        std::fprintf(stderr, "brightfold-dev: %s\n", bound.error().c_str());
        return 1;
    }
    const std::string base = "http://127.0.0.1:" + std::to_string(bound.value());
    const std::string mainUrl = base + "/index.html#token=" + token;
    const std::string popoverUrl = base + "/popover.html#token=" + token;
    std::printf("Brightfold dev transport on %s (data folder %s)\n", base.c_str(), dataDir.c_str());
    std::printf("main: %s\n", mainUrl.c_str());
    std::printf("popover: %s\n", popoverUrl.c_str());
    const Json ready = {{"port", bound.value()},
                        {"token", token},
                        {"main", mainUrl},
                        {"popover", popoverUrl},
                        {"dataDir", dataDir}};
    std::printf("BRIGHTFOLD_DEV_READY %s\n", ready.dump().c_str());
    std::fflush(stdout);

    std::thread signalWaiter([&] {
        int sig = 0;
        sigwait(&signals, &sig);
        server.stop();
    });
    signalWaiter.detach();

    server.listen();
    server.stop();
    loop.stop();
    std::fflush(stdout);
    // The signal waiter may still be blocked; leave without unwinding it.
    std::_Exit(exitStatus);
}
