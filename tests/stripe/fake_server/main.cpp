// fake_stripe_server --fixtures DIR [--set NAME] [--port N] [--key KEY]
// Serves the fake Stripe API on 127.0.0.1 until SIGTERM or SIGINT;
// prints "PORT <n>" once it listens.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "fake_stripe.hpp"

namespace {
// A type that the language lets a signal handler write; volatile makes the main loop read it
// afresh.
volatile std::sig_atomic_t stopRequested = 0;
void onSignal(int) { stopRequested = 1; }
}  // namespace

int main(int argc, char** argv) {
    std::string fixtures, set, key;
    int port = 0;
    // Options come in pairs, so a last flag without a value is ignored.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--fixtures")
            fixtures = argv[i + 1];
        else if (flag == "--set")
            set = argv[i + 1];
        else if (flag == "--port")
            port = std::atoi(argv[i + 1]);
        else if (flag == "--key")
            key = argv[i + 1];
        else {
            std::fprintf(stderr, "unknown option %s\n", argv[i]);
            return 2;
        }
    }
    brightfold::testing::FakeStripe fake;
    if (!key.empty()) fake.setKey(key);
    // --set takes effect only together with --fixtures.
    if (!fixtures.empty()) {
        fake.enableAdmin(fixtures);
        if (!set.empty()) fake.loadDirectory(fixtures + "/" + set);
    }
    const int bound = fake.start(port);
    if (bound <= 0) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1:%d\n", port);
        return 1;
    }
    // Installed before the port is printed, so a parent that signals as soon as it has read the
    // line gets an orderly stop.
    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);
    std::printf("PORT %d\n", bound);
    // Output to a pipe is buffered, and without the flush a waiting parent would not see the port.
    std::fflush(stdout);
    while (!stopRequested) pause();
    fake.stop();
    return 0;
}
