// The key commands against a real Secret Service (a private GNOME Keyring,
// see with_keyring.sh), and their failures where no Secret Service answers.
#include <gtest/gtest.h>
#include <libsecret/secret.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/modules.hpp"
#include "adapters/stripe/stripe_adapters.hpp"
#include "stripe_test_support.hpp"

namespace brightfold {
namespace {

// Every secret the keyring holds for the service, read independently of the
// key store under test.
std::vector<std::string> secretsForBrightfold() {
    static const SecretSchema anyItem = {"org.freedesktop.Secret.Generic", SECRET_SCHEMA_DONT_MATCH_NAME,
                                         {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                         0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    GError* error = nullptr;
    GList* items = secret_password_search_sync(
        &anyItem, static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK | SECRET_SEARCH_LOAD_SECRETS),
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

class KeyringTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform.dataDir = dir.path();
        store =
            std::make_unique<DocumentStore>(platform, notifier, dir.path() + "/brightfold.json");
        ASSERT_TRUE(store->open());
        ctx = std::make_unique<AppContext>(AppContext{platform, *store, notifier, keys.get(), nullptr, nullptr});
        registerStripeCommands(table, *ctx);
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
    CommandTable table;
};

TEST_F(KeyringTest, StoresTrimmedReplacesAndClears) {
    ASSERT_TRUE(call("stripe_clear_key")) << call("stripe_clear_key").error();  // none stored: success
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

// Run with DBUS_SESSION_BUS_ADDRESS pointing nowhere.
TEST_F(KeyringTest, NoSecretServiceFailsClearly) {
    if (!std::getenv("BRIGHTFOLD_EXPECT_NO_KEYRING")) GTEST_SKIP() << "runs without a session bus only";
    auto set = call("stripe_set_key", {{"key", "rk_test_first0000000000aaaa"}});
    ASSERT_FALSE(set);
    EXPECT_EQ(set.error().rfind("0|", 0), 0u);
    EXPECT_GT(set.error().size(), 2u);
    auto cleared = call("stripe_clear_key");
    ASSERT_FALSE(cleared);
    EXPECT_EQ(cleared.error().rfind("0|", 0), 0u);
    EXPECT_EQ(call("stripe_has_key").value(), false);
    auto read = keys->read();
    EXPECT_FALSE(read);
    // Nothing was written to the data folder instead.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
        std::ifstream in(entry.path());
        const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(all.find("rk_test_first"), std::string::npos) << entry.path();
    }
}

}  // namespace
}  // namespace brightfold
