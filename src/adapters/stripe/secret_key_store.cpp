// The restricted key in the Secret Service (GNOME Keyring, KWallet's bridge,
// KeePassXC...): one generic password item found by its service and account
// attributes. Where no Secret Service answers, or the keyring is locked and
// stays locked, every call fails with a reason the user can act on and
// nothing is written anywhere else.
#include <libsecret/secret.h>

#include <cstring>
#include <mutex>

#include "adapters/stripe/stripe_adapters.hpp"

namespace brightfold {
namespace {

constexpr const char* kService = "Brightfold";
constexpr const char* kAccount = "stripe-restricted-key";

const SecretSchema* schema() {
    // The attributes of a generic password; the schema name is not matched so
    // that items made by other tools for the same service and account count.
    static const SecretSchema s = {"org.freedesktop.Secret.Generic",
                                   SECRET_SCHEMA_DONT_MATCH_NAME,
                                   {
                                       {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                       {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                       {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
                                   },
                                   0,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr};
    return &s;
}

enum class Action { store, read, clear };

const char* consequence(Action action) {
    switch (action) {
        case Action::store:
            return " The key was not stored anywhere.";
        case Action::read:
            return " Brightfold cannot read the Stripe key until then.";
        case Action::clear:
            return " The key was not removed.";
    }
    return "";
}

// Takes a GError (null when the library gave none, as for an unlock the user
// dismissed) and gives what the user is told, freeing it.
std::string takeMessage(GError* error, Action action) {
    std::string reason;
    const bool noService =
        error &&
        ((error->domain == G_DBUS_ERROR && (error->code == G_DBUS_ERROR_SERVICE_UNKNOWN ||
                                            error->code == G_DBUS_ERROR_NAME_HAS_NO_OWNER ||
                                            error->code == G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND ||
                                            error->code == G_DBUS_ERROR_SPAWN_EXEC_FAILED ||
                                            error->code == G_DBUS_ERROR_SPAWN_CHILD_EXITED ||
                                            error->code == G_DBUS_ERROR_FILE_NOT_FOUND)) ||
         error->domain == G_IO_ERROR);
    const bool locked = !error ||
                        (error->domain == SECRET_ERROR && error->code == SECRET_ERROR_IS_LOCKED) ||
                        (error->domain == G_IO_ERROR && error->code == G_IO_ERROR_CANCELLED);
    if (locked) {
        reason =
            "The keyring is locked and was not unlocked. Unlock it (your login password usually "
            "does), then "
            "try again.";
    } else if (noService) {
        reason =
            "No keyring answers on this desktop (no Secret Service on the session bus: GNOME "
            "Keyring, KWallet "
            "or KeePassXC provide one). Start one, then try again.";
    } else {
        reason = std::string("The keyring failed: ") +
                 (error->message && *error->message ? error->message : "no reason given") + ".";
    }
    if (error) g_error_free(error);
    return reason + consequence(action);
}

// Whether an item for the key is there, locked, when a lookup gave none: a
// search that does not unlock still lists it.
bool lockedItemThere() {
    GError* error = nullptr;
    GList* items = secret_password_search_sync(schema(), SECRET_SEARCH_ALL, nullptr, &error,
                                               "service", kService, "account", kAccount, nullptr);
    if (error) g_error_free(error);
    const bool there = items != nullptr;
    g_list_free_full(items, g_object_unref);
    return there;
}

class SecretServiceKeyStore final : public KeyStore {
public:
    Status store(const std::string& key) override {
        std::lock_guard lock(mutex_);
        GError* error = nullptr;
        gboolean ok = secret_password_store_sync(
            schema(), SECRET_COLLECTION_DEFAULT, "Brightfold Stripe key", key.c_str(), nullptr,
            &error, "service", kService, "account", kAccount, nullptr);
        if (!ok || error) return fail(ErrorKind::unavailable, takeMessage(error, Action::store));
        return Status::success();
    }

    Result<std::optional<std::string>> read() override {
        std::lock_guard lock(mutex_);
        GError* error = nullptr;
        gchar* secret = secret_password_lookup_sync(schema(), nullptr, &error, "service", kService,
                                                    "account", kAccount, nullptr);
        if (error) {
            if (secret) secret_password_free(secret);
            return fail(ErrorKind::unavailable, takeMessage(error, Action::read));
        }
        // An unlock the user dismissed gives no key and no error.
        if (!secret && lockedItemThere())
            return fail(ErrorKind::unavailable, takeMessage(nullptr, Action::read));
        if (!secret) return std::optional<std::string>();
        std::optional<std::string> key{std::string(secret)};
        secret_password_free(secret);  // wipes the library's copy
        return key;
    }

    Status clear() override {
        std::lock_guard lock(mutex_);
        GError* error = nullptr;
        secret_password_clear_sync(schema(), nullptr, &error, "service", kService, "account",
                                   kAccount, nullptr);
        // Having nothing to remove is not an error.
        if (error) return fail(ErrorKind::unavailable, takeMessage(error, Action::clear));
        return Status::success();
    }

private:
    std::mutex mutex_;
};

}  // namespace

std::unique_ptr<KeyStore> makeSecretServiceKeyStore() {
    return std::make_unique<SecretServiceKeyStore>();
}

}  // namespace brightfold
