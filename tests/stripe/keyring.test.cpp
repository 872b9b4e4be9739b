// The key commands against a real Secret Service (a private GNOME Keyring,
// see with_keyring.sh), and their failures where no Secret Service answers
// (no bus at all, or a private bus without one) and where the keyring is
// locked and the unlock refused (no prompter on the test's bus).
#include <gtest/gtest.h>
#include <libsecret/secret.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "adapters/stripe/stripe_adapters.hpp"
#include "app/modules.hpp"
#include "app/ports/stripe_sync.hpp"
#include "app/stripe/sync_runner.hpp"
#include "stripe_test_support.hpp"

namespace brightfold {
namespace {

// Any item of the service, whatever its other attributes: the tests look at
// the keyring independently of the key store under test.
const SecretSchema kAnyItem = {
    "org.freedesktop.Secret.Generic",
    SECRET_SCHEMA_DONT_MATCH_NAME,
    {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
    0,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr};

// Every secret the keyring holds for the service.
std::vector<std::string> secretsForBrightfold() {
    GError* error = nullptr;
    GList* items = secret_password_search_sync(
        &kAnyItem,
        static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK |
                                       SECRET_SEARCH_LOAD_SECRETS),
        nullptr, &error, "service", "Brightfold", nullptr);
    EXPECT_EQ(error, nullptr) << (error ? error->message : "");
    if (error) g_error_free(error);
    std::vector<std::string> out;
    for (GList* l = items; l; l = l->next) {
        auto* item = static_cast<SecretRetrievable*>(l->data);
        SecretValue* value = secret_retrievable_retrieve_secret_sync(item, nullptr, nullptr);
        out.emplace_back(value ? secret_value_get_text(value) : "");
        if (value) secret_value_unref(value);
    }
    g_list_free_full(items, g_object_unref);
    return out;
}

// Locks the keyring's default collection, as a screen lock would.
void lockDefaultCollection() {
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    ASSERT_NE(bus, nullptr) << (error ? error->message : "");
    GVariant* alias = g_dbus_connection_call_sync(
        bus, "org.freedesktop.secrets", "/org/freedesktop/secrets",
        "org.freedesktop.Secret.Service", "ReadAlias", g_variant_new("(s)", "default"),
        G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
    ASSERT_NE(alias, nullptr) << (error ? error->message : "");
    const gchar* collection = nullptr;
    g_variant_get(alias, "(&o)", &collection);
    const gchar* paths[] = {collection, nullptr};
    GVariant* locked = g_dbus_connection_call_sync(
        bus, "org.freedesktop.secrets", "/org/freedesktop/secrets",
        "org.freedesktop.Secret.Service", "Lock", g_variant_new("(^ao)", paths),
        G_VARIANT_TYPE("(aoo)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
    ASSERT_NE(locked, nullptr) << (error ? error->message : "");
    g_variant_unref(locked);
    g_variant_unref(alias);
    g_object_unref(bus);
}

// How many items the keyring holds for the service, locked or not, without
// unlocking anything.
std::size_t itemsForBrightfold() {
    GList* items = secret_password_search_sync(&kAnyItem, SECRET_SEARCH_ALL, nullptr, nullptr,
                                               "service", "Brightfold", nullptr);
    const std::size_t n = g_list_length(items);
    g_list_free_full(items, g_object_unref);
    return n;
}

// No file of the data folder holds `text`: the key went nowhere else.
void expectNowhereIn(const std::string& dir, const std::string& text) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
        std::ifstream in(entry.path());
        const std::string all((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
        EXPECT_EQ(all.find(text), std::string::npos) << entry.path();
    }
}

class KeyringTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform.dataDir = dir.path();
        store =
            std::make_unique<DocumentStore>(platform, notifier, dir.path() + "/brightfold.json");
        ASSERT_TRUE(store->open());
        ctx = std::make_unique<AppContext>(
            AppContext{platform, *store, notifier, keys.get(), nullptr, nullptr});
        registerStripeCommands(table, *ctx);
    }
    // "Sync now" on a connected document, with the real relay (its server is
    // never reached: the key is read first); the stored sync error after it.
    std::optional<std::string> syncNow() {
        store->doc().settings.stripeConnected = true;
        EXPECT_TRUE(store->save());
        relay = makeCurlStripeRelay(platform, *keys, "http://127.0.0.1:9");
        ctx->stripeRelay = relay.get();
        sync = makeStripeSyncRunner(*ctx);
        ctx->stripeSync = sync.get();
        std::optional<Result<Json>> reply;
        table.dispatch("stripe_sync_now", Json::object(),
                       [&](Result<Json> r) { reply = std::move(r); });
        EXPECT_TRUE(platform.runUntil([&] { return reply.has_value(); }));
        EXPECT_TRUE(reply && !*reply) << "the sync should fail";
        return store->doc().settings.stripeLastSyncError;
    }
    Result<Json> call(const std::string& name, Json args = Json::object()) {
        std::optional<Result<Json>> reply;
        table.dispatch(name, args, [&](Result<Json> r) { reply = std::move(r); });
        return reply ? std::move(*reply) : Result<Json>(fail("no reply"));
    }

    testing::TempDir dir;
    testing::StripeTestPlatform platform;
    Notifier notifier{platform};
    std::unique_ptr<KeyStore> keys = makeSecretServiceKeyStore();
    std::unique_ptr<DocumentStore> store;
    std::unique_ptr<AppContext> ctx;
    std::unique_ptr<StripeRelay> relay;
    std::unique_ptr<StripeSyncRunner> sync;
    CommandTable table;
};

TEST_F(KeyringTest, StoresTrimmedReplacesAndClears) {
    ASSERT_TRUE(call("stripe_clear_key"))
        << call("stripe_clear_key").error();  // none stored: success
    EXPECT_EQ(call("stripe_has_key").value(), false);

    ASSERT_TRUE(call("stripe_set_key", {{"key", "  rk_test_first0000000000aaaa \n"}}));
    EXPECT_EQ(secretsForBrightfold(), std::vector<std::string>{"rk_test_first0000000000aaaa"});
    EXPECT_EQ(call("stripe_has_key").value(), true);

    ASSERT_TRUE(call("stripe_set_key", {{"key", "rk_live_second000000000bbbb"}}));
    EXPECT_EQ(secretsForBrightfold(), std::vector<std::string>{"rk_live_second000000000bbbb"});
    EXPECT_EQ(keys->read().value(), "rk_live_second000000000bbbb");

    ASSERT_TRUE(call("stripe_clear_key"));
    EXPECT_TRUE(secretsForBrightfold().empty());
    EXPECT_EQ(call("stripe_has_key").value(), false);
    EXPECT_TRUE(call("stripe_clear_key"));
}

TEST_F(KeyringTest, SecretKeysNeverReachTheKeyring) {
    for (const char* key : {"sk_live_0123456789abcdef", "sk_test_0123456789abcdef", "rk_tes"}) {
        EXPECT_FALSE(call("stripe_set_key", {{"key", key}}));
        EXPECT_TRUE(secretsForBrightfold().empty()) << key;
    }
}

// Run with DBUS_SESSION_BUS_ADDRESS pointing nowhere, and on a private bus
// where nothing provides a Secret Service.
TEST_F(KeyringTest, NoSecretServiceFailsClearly) {
    if (!std::getenv("BRIGHTFOLD_EXPECT_NO_KEYRING"))
        GTEST_SKIP() << "runs without a Secret Service only";
    auto set = call("stripe_set_key", {{"key", "rk_test_first0000000000aaaa"}});
    ASSERT_FALSE(set);
    EXPECT_EQ(set.error().rfind("0|", 0), 0u);
    EXPECT_NE(set.error().find("No keyring answers on this desktop"), std::string::npos)
        << set.error();
    EXPECT_NE(set.error().find("The key was not stored anywhere."), std::string::npos)
        << set.error();
    auto cleared = call("stripe_clear_key");
    ASSERT_FALSE(cleared);
    EXPECT_EQ(cleared.error().rfind("0|", 0), 0u);
    EXPECT_EQ(call("stripe_has_key").value(), false);
    auto read = keys->read();
    EXPECT_FALSE(read);
    const auto syncError = syncNow();
    ASSERT_TRUE(syncError);
    EXPECT_NE(syncError->find("No keyring answers on this desktop"), std::string::npos)
        << *syncError;
    // Nothing was written to the data folder instead.
    expectNowhereIn(dir.path(), "rk_test_first");
}

// Run in a keyring session of its own: it leaves the keyring locked.
TEST_F(KeyringTest, LockedKeyringWithTheUnlockRefusedFailsClearly) {
    if (!std::getenv("BRIGHTFOLD_KEYRING_LOCK"))
        GTEST_SKIP() << "locks the keyring: runs in a session of its own";
    ASSERT_TRUE(call("stripe_set_key", {{"key", "rk_test_first0000000000aaaa"}}));
    lockDefaultCollection();

    auto set = call("stripe_set_key", {{"key", "rk_live_second000000000bbbb"}});
    ASSERT_FALSE(set);
    EXPECT_NE(set.error().find("The keyring is locked and was not unlocked"), std::string::npos)
        << set.error();
    EXPECT_NE(set.error().find("The key was not stored anywhere."), std::string::npos)
        << set.error();
    EXPECT_EQ(itemsForBrightfold(), 1u);

    // The stored key cannot be read: that is said, not taken for "no key".
    auto read = keys->read();
    ASSERT_FALSE(read);
    EXPECT_NE(read.error().find("The keyring is locked"), std::string::npos) << read.error();
    const auto syncError = syncNow();
    ASSERT_TRUE(syncError);
    EXPECT_NE(syncError->find("The keyring is locked"), std::string::npos) << *syncError;
    expectNowhereIn(dir.path(), "rk_live_second");
    expectNowhereIn(dir.path(), "rk_test_first");
}

}  // namespace
}  // namespace brightfold
