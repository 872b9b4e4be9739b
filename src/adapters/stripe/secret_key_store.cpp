// The restricted key in the Secret Service (GNOME Keyring, KWallet's bridge,
// KeePassXC...): one generic password item found by its service and account
// attributes. Where no Secret Service answers, every call fails with the
// library's reason and nothing is written anywhere else.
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
    static const SecretSchema s = {
        "org.freedesktop.Secret.Generic",
        SECRET_SCHEMA_DONT_MATCH_NAME,
        {
            {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &s;
}

// Takes a GError and gives its message, freeing it.
std::string takeMessage(GError* error, const char* fallback) {
    std::string message = error && error->message && *error->message ? error->message : fallback;
    if (error) g_error_free(error);
    return message;
}

class SecretServiceKeyStore final : public KeyStore {
public:
    Status store(const std::string& key) override {
        std::lock_guard lock(mutex_);
        GError* error = nullptr;
        gboolean ok = secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, "Brightfold Stripe key",
                                                 key.c_str(), nullptr, &error, "service", kService, "account",
                                                 kAccount, nullptr);
        if (!ok || error)
            return fail(ErrorKind::unavailable,
                        takeMessage(error, "The keyring refused to store the key"));
        return Status::success();
    }

    Result<std::optional<std::string>> read() override {
        std::lock_guard lock(mutex_);
        GError* error = nullptr;
        gchar* secret = secret_password_lookup_sync(schema(), nullptr, &error, "service", kService, "account",
                                                    kAccount, nullptr);
        if (error) {
            if (secret) secret_password_free(secret);
            return fail(ErrorKind::unavailable,
                        takeMessage(error, "The keyring could not be read"));
        }
        if (!secret) return std::optional<std::string>();
        std::optional<std::string> key{std::string(secret)};
        secret_password_free(secret);  // wipes the library's copy
        return key;
    }

    Status clear() override {
        std::lock_guard lock(mutex_);
        GError* error = nullptr;
        secret_password_clear_sync(schema(), nullptr, &error, "service", kService, "account", kAccount, nullptr);
        // Having nothing to remove is not an error.
        if (error)
            return fail(ErrorKind::unavailable,
                        takeMessage(error, "The keyring could not remove the key"));
        return Status::success();
    }

private:
    std::mutex mutex_;
};

}  // namespace

std::unique_ptr<KeyStore> makeSecretServiceKeyStore() { return std::make_unique<SecretServiceKeyStore>(); }

}  // namespace brightfold
