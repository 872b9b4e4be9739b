/*
 * Checks the three decisions made before an update is downloaded: which version is higher, whether
 * an address may be used, and what a manifest offers for one target. Everything works on text in
 * memory, with no files or network. Most tests run a table of inputs and print the one that fails.
 * The manifest tests build on the other two rules, since a version that doesn't parse or a plain
 * http package address makes the whole manifest invalid.
 */
#include "core/update/manifest.hpp"

#include <gtest/gtest.h>

#include "core/update/semver.hpp"

namespace brightfold::update {
namespace {

// The list covers the rules of semantic versioning: a pre-release is below its release, numeric
// parts compare as numbers (beta.2 < beta.11, 1.0.7 < 1.0.10), a number is below a word (alpha.1 <
// alpha.beta), and a longer list of parts is above its own prefix.
TEST(Semver, OrdersByPrecedence) {
    // Each version is lower than the next.
    const char* ordered[] = {"0.9.9",      "1.0.0-alpha",  "1.0.0-alpha.1", "1.0.0-alpha.beta",
                             "1.0.0-beta", "1.0.0-beta.2", "1.0.0-beta.11", "1.0.0-rc.1",
                             "1.0.0",      "1.0.7",        "1.0.10",        "1.2.0",
                             "2.0.0"};
    // Stops one short of the end because each step reads i and i + 1. Both directions are
    // compared, so a result that ignores the order of its arguments fails.
    for (std::size_t i = 0; i + 1 < std::size(ordered); ++i) {
        auto a = parseVersion(ordered[i]), b = parseVersion(ordered[i + 1]);
        ASSERT_TRUE(a && b) << ordered[i];
        EXPECT_EQ(compareVersions(*a, *b), -1) << ordered[i] << " < " << ordered[i + 1];
        EXPECT_EQ(compareVersions(*b, *a), 1);
    }
    // A leading "v" is accepted, and build data after "+" has no influence on the order.
    EXPECT_EQ(compareVersions(*parseVersion("v1.2.3+build.5"), *parseVersion("1.2.3")), 0);
    // Among these are leading zeros, empty parts after "-" or "+", a trailing space, and a major
    // number of 20 digits, which is too large for 64 bits.
    for (const char* bad : {"", "1", "1.2", "1.2.3.4", "01.2.3", "1.2.3-", "1.2.3-01", "1.2.x",
                            "1.2.3 ", "-1.2.3", "1.2.3+", "1.2.3-a/b", "99999999999999999999.0.0"})
        EXPECT_FALSE(parseVersion(bad)) << bad;
}

TEST(UpdateAddress, HttpsOnlyExceptLoopbackForTests) {
    for (const char* ok : {"https://brightfold.io/brightfold/latest.json",
                           "http://127.0.0.1:8080/latest.json", "http://127.0.0.1/x"})
        EXPECT_TRUE(checkAddress(ok)) << ok;
    // For plain http the loopback address has to be the entire host. As the start of a longer
    // name, or before an "@" where it is only user data, it doesn't count, and the name localhost
    // isn't accepted either.
    for (const char* bad :
         {"http://brightfold.io/latest.json", "ftp://brightfold.io/x", "file:///etc/passwd",
          "https://", "http://127.0.0.1.evil.com/x", "http://127.0.0.1@evil.com/x",
          "http://127.0.0.1:80@evil.com/x", "http://localhost/x", ""})
        EXPECT_FALSE(checkAddress(bad)) << bad;
}

// One target with a deb package and one without, so that both outcomes of the optional entry can
// be read from the same text.
const char* kGood = R"({
  "version": "1.2.0", "notes": "Faster charts", "pub_date": "2026-12-01T10:00:00Z",
  "platforms": {
    "linux-x86_64": {"url": "https://brightfold.io/brightfold/brightfold-1.2.0-linux-x86_64.tar.gz",
                     "signature": "c2ln",
                     "deb": {"url": "https://brightfold.io/brightfold/brightfold_1.2.0_amd64.deb", "signature": "ZGVi"}},
    "linux-aarch64": {"url": "https://brightfold.io/brightfold/a.tar.gz", "signature": "YQ=="}
  }
})";

TEST(Manifest, ReadsTheTargetsEntry) {
    auto r = parseManifest(kGood, "linux-x86_64");
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r.value().version, "1.2.0");
    EXPECT_EQ(r.value().notes, "Faster charts");
    EXPECT_EQ(r.value().pubDate, "2026-12-01T10:00:00Z");
    EXPECT_EQ(r.value().archive.signature, "c2ln");
    ASSERT_TRUE(r.value().deb);
    EXPECT_EQ(r.value().deb->signature, "ZGVi");
    // A target without a deb entry is still valid; the field just stays empty.
    auto arm = parseManifest(kGood, "linux-aarch64");
    ASSERT_TRUE(arm);
    EXPECT_FALSE(arm.value().deb);
}

TEST(Manifest, RefusesMalformedManifests) {
    const std::string entry = R"({"url": "https://x/a.tar.gz", "signature": "c2ln"})";
    // Pastes both arguments in as raw JSON, so a text version must bring its own quotes: "12"
    // gives the number 12, while R"("1.2.0")" gives a string.
    auto with = [&](const std::string& version, const std::string& platforms) {
        return R"({"version": )" + version + R"(, "platforms": )" + platforms + "}";
    };
    struct Case {
        std::string name, text;
    } cases[] = {
        {"not json", "{"},
        {"array", "[]"},
        {"no version", R"({"platforms": {}})"},
        {"version not text", with("12", R"({"linux-x86_64": )" + entry + "}")},
        {"version not semver", with(R"("latest")", R"({"linux-x86_64": )" + entry + "}")},
        {"no platforms", R"({"version": "1.2.0"})"},
        {"no entry for target", with(R"("1.2.0")", R"({"linux-aarch64": )" + entry + "}")},
        {"entry not object", with(R"("1.2.0")", R"({"linux-x86_64": "https://x"})")},
        {"no signature", with(R"("1.2.0")", R"({"linux-x86_64": {"url": "https://x/a"}})")},
        {"plain http package",
         with(R"("1.2.0")", R"({"linux-x86_64": {"url": "http://x/a", "signature": "s"}})")},
        {"notes not text",
         R"({"version": "1.2.0", "notes": 5, "platforms": {"linux-x86_64": )" + entry + "}}"},
        {"too deep", with(R"("1.2.0")", std::string(200, '[') + std::string(200, ']'))},
        {"too large",
         with(R"("1.2.0")", R"({"linux-x86_64": )" + entry + "}") + std::string(70000, ' ')},
    };
    // The "too large" case is valid JSON, since spaces may follow the closing brace; its 70000
    // spaces leave the size as the reason for the refusal.
    for (const auto& c : cases) EXPECT_FALSE(parseManifest(c.text, "linux-x86_64")) << c.name;
}

}  // namespace
}  // namespace brightfold::update
