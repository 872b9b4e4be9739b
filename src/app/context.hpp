// Everything a command module needs, handed to it by the host at start-up.
// Modules register their commands with register*Commands(CommandTable&,
// AppContext&) and keep a reference to the context.
#pragma once

namespace brightfold {

class Platform;
class DocumentStore;
class Notifier;
class KeyStore;
class StripeRelay;
class StripeSyncRunner;
class UpdateService;

struct AppContext {
    Platform& platform;
    DocumentStore& store;
    Notifier& notifier;
    // Stripe adapters; null where the build or the desktop has none.
    KeyStore* keyStore = nullptr;
    StripeRelay* stripeRelay = nullptr;
    StripeSyncRunner* stripeSync = nullptr;
    // The updater facility; null where the build has none.
    UpdateService* updater = nullptr;
};

}  // namespace brightfold
