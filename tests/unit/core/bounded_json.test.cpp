// The bounded JSON reader every entry point uses, and the bridge request read
// through it: limits refuse before anything is built, brackets inside strings
// do not count, and a value at the limit survives everything done with it.
#include "core/bounded_json.hpp"

#include <gtest/gtest.h>
#include <pthread.h>

#include <string>

#include "core/bridge_request.hpp"
#include "core/document.hpp"

namespace brightfold {
namespace {

std::string nested(int depth, const std::string& inner = "0") {
    return std::string(static_cast<std::size_t>(depth), '[') + inner +
           std::string(static_cast<std::size_t>(depth), ']');
}

TEST(BoundedJson, LimitsAndTheirErrors) {
    const JsonLimits limits{1000, 8};
    struct Case {
        std::string text;
        const char* error;  // nullptr: read
    } cases[] = {
        {nested(8), nullptr},
        {nested(9), "the JSON is nested deeper than 8 levels"},
        {R"({"a":{"b":{"c":[[[[[1]]]]]}}})", nullptr},
        {R"({"a":{"b":{"c":[[[[[[1]]]]]]}}})", "the JSON is nested deeper than 8 levels"},
        // Brackets in strings, escaped quotes included, are text.
        {R"(["[[[[[[[[[[[[", "\"[[[[[[[[[[[[", "\\", [1]])", nullptr},
        {std::string(1001, ' '), "the JSON is larger than 1000 bytes"},
        {"[1,2", "parse error"},
        {"", "parse error"},
        {"{\"a\":1} trailing", "parse error"},
        // Unbalanced closers cannot hide an opener from the count.
        {"]]]]]]]]]]" + nested(9), "nested deeper"},
    };
    for (const Case& c : cases) {
        Result<Json> read = readBoundedJson(c.text, limits);
        if (!c.error) {
            EXPECT_TRUE(read.ok()) << c.text << ": " << read.error();
        } else {
            ASSERT_FALSE(read.ok()) << c.text;
            EXPECT_NE(read.error().find(c.error), std::string::npos) << read.error();
        }
    }
    EXPECT_NE(readBoundedJson(std::string(65 << 20, ' '), kDataFileJsonLimits)
                  .error()
                  .find("larger than 64 MB"),
              std::string::npos);
}

TEST(BoundedJson, TwoHundredKilobytesOfBracketsAreRefusedQuickly) {
    for (const std::string& text :
         {std::string(200 << 10, '['), nested(100 << 10), "{\"data\":" + nested(100000) + "}"}) {
        Result<Json> read = readBoundedJson(text, kDataFileJsonLimits);
        ASSERT_FALSE(read.ok());
        EXPECT_EQ(read.error(), "the JSON is nested deeper than 128 levels");
    }
}

// The deepest accepted document is loaded, copied, compared and written on a
// thread with an eighth of a worker's default stack.
TEST(BoundedJson, TheDeepestAcceptedValueFitsASmallStack) {
    struct Work {
        bool ok = false;
        static void* run(void* self) {
            auto* w = static_cast<Work*>(self);
            const std::string deep = nested(kDataFileJsonLimits.maxDepth - 4, R"({"x":1})");
            const std::string text = R"({"incomes":[{"id":"a","deep":)" + deep + "}]}";
            Result<Json> read = readBoundedJson(text, kDataFileJsonLimits);
            if (!read) return nullptr;  // the value is exactly at the limit: read
            if (jsonNestingDepth(text, 1000) != kDataFileJsonLimits.maxDepth) return nullptr;
            const DataDocument doc = normalizeDocument(read.value());
            const Json written = toJson(doc);
            const Json copy = written;
            w->ok = copy == written &&
                    written["incomes"][0]["deep"] == read.value()["incomes"][0]["deep"] &&
                    written.dump().size() > deep.size();
            return nullptr;
        }
    } work;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 1 << 20);
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, &attr, &Work::run, &work), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
    EXPECT_TRUE(work.ok);
}

TEST(BridgeRequestReading, CommandsArgsAndRefusals) {
    auto ok = readBridgeRequest(R"({"cmd":"app_info","args":{"a":[1]}})");
    ASSERT_TRUE(ok.ok());
    EXPECT_EQ(ok.value().cmd, "app_info");
    EXPECT_EQ(ok.value().args, Json::parse(R"({"a":[1]})"));
    for (const char* text : {R"({"cmd":"x"})", R"({"cmd":"x","args":null})"}) {
        auto read = readBridgeRequest(text);
        ASSERT_TRUE(read.ok()) << text;
        EXPECT_EQ(read.value().args, Json::object()) << text;
    }

    struct Case {
        std::string text;
        const char* error;
    } cases[] = {
        {"42", "not a JSON object"},
        {R"({"args":{}})", "no text \"cmd\""},
        {R"({"cmd":7})", "no text \"cmd\""},
        {"{\"cmd\":", "parse error"},
        {R"({"cmd":"app_info","args":{"x":)" + nested(100000) + "}}",
         "nested deeper than 128 levels"},
    };
    for (const Case& c : cases) {
        auto read = readBridgeRequest(c.text);
        ASSERT_FALSE(read.ok()) << c.text.substr(0, 60);
        EXPECT_NE(read.error().find(c.error), std::string::npos) << read.error();
    }
}

}  // namespace
}  // namespace brightfold
