// The updater against a local HTTP server on 127.0.0.1 serving a signed
// manifest and packages: the whole check, download, verify and install path.
#include "adapters/update/updater.hpp"

#include <atomic>
#include <functional>

#include "adapters/update/install.hpp"
#include "adapters/update/release_comment.hpp"
#include "core/json.hpp"
#include "core/update/manifest.hpp"
#include "update_fixture.hpp"
#include "update_server.hpp"

namespace fs = std::filesystem;

namespace brightfold::update {
namespace {

using testing::base64;
using testing::readFile;
using testing::UpdateServer;

// Every test gets a fresh object, and with it its own folder, key, server and hit counts. Tests
// publish to the server, build an updater for it, then look at the install root and the temporary
// folder.
class UpdaterTest : public testing::Scratch {
protected:
    void SetUp() override {
        // This must come first: path() builds on the folder it creates.
        Scratch::SetUp();
        key = makeKey("release");
        // The updater's tempParent. It starts empty, so tempEmpty() can show whether an install
        // left anything behind.
        fs::create_directories(path("tmp"));
        // The running version 1.0.7, installed per user.
        makeAppTarball(path("old.tar.gz"), "1.0.7");
        // Installed straight from the archive, without the server or a signature, so each test
        // starts from a known current version.
        ASSERT_TRUE(installArchive(path("old.tar.gz"), root(), "1.0.7"));
    }
    std::string root() const { return path("app"); }

    // Publishes `version` with a package whose signature is made by `signer`
    // (for `signedAs`, by default the same version, as the release script
    // signs).
    void publish(const std::string& version, const std::string& signer = "release",
                 bool cutOff = false, const std::string& packageFile = "",
                 const std::string& signedAs = "") {
        // A given packageFile is served as it is, so its contents need not match `version`;
        // otherwise a matching tarball is built.
        const std::string package =
            packageFile.empty() ? path("pkg-" + version + ".tar.gz") : packageFile;
        if (packageFile.empty()) makeAppTarball(package, version);
        // The default comment names the file as served, "pkg.tar.gz", not the local
        // "pkg-1.2.0.tar.gz", because the updater compares it with what the manifest offers.
        const std::string signature =
            sign(package, signer, false,
                 signedAs.empty() ? releaseComment(version, "pkg.tar.gz") : signedAs);
        // Each call replaces the package and the manifest of the one before, and a false cutOff
        // also clears an earlier cut.
        server.put("pkg.tar.gz", readFile(package), cutOff);
        Json manifest = {
            {"version", version},
            {"notes", "notes"},
            {"pub_date", "2026-12-01T10:00:00Z"},
            {"platforms",
             {{currentTarget(),
               {{"url", server.url("pkg.tar.gz")}, {"signature", base64(signature)}}}}}};
        server.put("latest.json", manifest.dump());
    }

    // Only the key varies between tests. The running version is fixed at 1.0.7, so a test picks an
    // upgrade or a downgrade by what it publishes.
    std::unique_ptr<UpdateService> updater(std::string publicKey) {
        UpdaterConfig c;
        c.endpoint = server.url("latest.json");
        c.publicKey = std::move(publicKey);
        c.currentVersion = "1.0.7";
        c.installRoot = root();
        c.tempParent = path("tmp");
        return makeUpdater(std::move(c));
    }
    // A failed lookup becomes "", which equals no version a test expects.
    std::string current() { return installedVersion(root()).valueOr(""); }
    bool tempEmpty() { return fs::is_empty(path("tmp")); }

    UpdateServer server;
    std::string key;
};

TEST_F(UpdaterTest, OffersAndInstallsANewerVersion) {
    publish("1.2.0");
    auto u = updater(key);
    auto offer = u->check();
    ASSERT_TRUE(offer) << offer.error();
    // The result has two layers: the first says that the check worked, the second that it found
    // something to offer.
    ASSERT_TRUE(offer.value());
    EXPECT_EQ(offer.value()->version, "1.2.0");
    Status installed = u->install(*offer.value());
    ASSERT_TRUE(installed) << installed.error();
    EXPECT_EQ(current(), "1.2.0");
    EXPECT_EQ(readFile(root() + "/current/share/brightfold/VERSION"), "1.2.0");
    // The old version stays on disk beside the new one; an update only changes which one is
    // current.
    EXPECT_TRUE(fs::exists(root() + "/versions/1.0.7/bin/brightfold"));
    EXPECT_TRUE(tempEmpty());
}

TEST_F(UpdaterTest, OffersNothingForTheSameOrALowerVersion) {
    // 0.9.0 has a higher middle number than 1.0.7 but a lower first one, so the parts must be
    // compared from the left.
    for (const char* v : {"1.0.7", "1.0.6", "0.9.0"}) {
        publish(v);
        auto offer = updater(key)->check();
        ASSERT_TRUE(offer) << offer.error();
        EXPECT_FALSE(offer.value()) << v;
    }
}

TEST_F(UpdaterTest, RefusedInstallsLeaveTheRunningVersion) {
    // The public half is dropped: the updater holds only the "release" key, so this signature is
    // well made but from the wrong signer.
    makeKey("intruder");
    // The first entry is harmless, the second climbs out of the unpacking folder. From a folder in
    // tmp it would land in tmp, which tempEmpty() catches; from one directly in the scratch
    // folder, at path("escaped").
    makeTarball(path("escape.tar.gz"),
                {{"bin/brightfold", "exe", "#!/bin/sh\n"}, {"../escaped", "file", "x"}});
    struct Case {
        const char* name;
        // Publishing waits until the case runs, because all cases share the same two server
        // entries and would overwrite each other.
        std::function<void()> publishIt;
        std::string key;
    } cases[] = {
        {"signed with another key", [&] { publish("1.2.0", "intruder"); }, key},
        {"cut off mid-way", [&] { publish("1.2.0", "release", true); }, key},
        {"writes outside its folder",
         [&] { publish("1.2.0", "release", false, path("escape.tar.gz")); }, key},
        {"no key in this build", [&] { publish("1.2.0"); }, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.publishIt();
        auto u = updater(c.key);
        auto offer = u->check();
        // The check succeeds in every case, even with no key; the refusal comes from install.
        ASSERT_TRUE(offer && offer.value());
        EXPECT_FALSE(u->install(*offer.value()));
        EXPECT_EQ(current(), "1.0.7");
        EXPECT_FALSE(fs::exists(root() + "/versions/1.2.0"));
        EXPECT_FALSE(fs::exists(path("escaped")));
        EXPECT_TRUE(tempEmpty());
    }
    // A tampered package: signed, then changed on the server.
    publish("1.2.0");
    std::string body = readFile(path("pkg-1.2.0.tar.gz"));
    // Flipping one bit keeps the length, so only a check of the content can notice the change. The
    // manifest and its signature stay as published.
    body[body.size() / 2] ^= 0x20;
    server.put("pkg.tar.gz", body);
    auto u = updater(key);
    auto offer = u->check();
    ASSERT_TRUE(offer && offer.value());
    Status refused = u->install(*offer.value());
    EXPECT_FALSE(refused);
    // The text and kind show that the signature check refused it, not a later failure to unpack
    // damaged gzip data.
    EXPECT_NE(refused.error().find("signature"), std::string::npos) << refused.error();
    EXPECT_EQ(refused.failure().kind, ErrorKind::verification);
    EXPECT_EQ(current(), "1.0.7");
}

// The manifest's version and addresses are not signed; the trusted comment
// is. An older package, validly signed, offered under a higher number (or
// under another file's name) is refused before it is downloaded.
TEST_F(UpdaterTest, RefusesAPackageSignedForAnotherRelease) {
    makeAppTarball(path("old-release.tar.gz"), "1.0.5");
    const struct {
        const char* signedAs;
    } cases[] = {
        {"brightfold 1.0.5 pkg.tar.gz"},            // an older release
        {"brightfold 1.2.0 brightfold_1.2.0.deb"},  // another file of the release
        {"brightfold 1.2.0"},                       // names no file
        {"brightfold test"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.signedAs);
        publish("1.2.0", "release", false, path("old-release.tar.gz"), c.signedAs);
        // The count runs on across cases, so each compares with its own start. An equal count
        // afterwards proves the refusal came before any download.
        const int downloads = server.hits("pkg.tar.gz");
        auto u = updater(key);
        auto offer = u->check();
        ASSERT_TRUE(offer && offer.value());
        Status refused = u->install(*offer.value());
        ASSERT_FALSE(refused);
        EXPECT_NE(refused.error().find("signed as \"" + std::string(c.signedAs) + "\""),
                  std::string::npos)
            << refused.error();
        EXPECT_EQ(refused.failure().kind, ErrorKind::verification);
        EXPECT_EQ(server.hits("pkg.tar.gz"), downloads);
        EXPECT_EQ(current(), "1.0.7");
        EXPECT_FALSE(fs::exists(root() + "/versions/1.2.0"));
        EXPECT_TRUE(tempEmpty());
    }
    // The same package signed for what it is installs.
    publish("1.2.0", "release", false, path("old-release.tar.gz"),
            releaseComment("1.2.0", "pkg.tar.gz"));
    auto u = updater(key);
    auto offer = u->check();
    ASSERT_TRUE(offer && offer.value());
    // The VERSION file inside still says 1.0.5; the install is expected to pass because the signed
    // comment matches the offered version and file name.
    Status installed = u->install(*offer.value());
    EXPECT_TRUE(installed) << installed.error();
}

// Each failure of a check comes with the kind a caller can act on; an
// error status keeps the server's code.
TEST_F(UpdaterTest, CheckFailuresAreErrors) {
    const std::string found = server.url("latest.json");
    const struct {
        const char* name;
        std::string endpoint;
        const char* manifest;  // served as latest.json
        ErrorKind kind;
        // The HTTP status for ErrorKind::status, and 0 for the other kinds.
        int code;
    } cases[] = {
        {"cut-off manifest", found, "{\"version\": ", ErrorKind::malformed, 0},
        {"no build for this system", found,
         R"({"version": "1.2.0", "platforms": {"windows-x86_64": {}}})", ErrorKind::malformed, 0},
        {"404", server.url("missing.json"), "", ErrorKind::status, 404},
        {"nothing listens", "http://127.0.0.1:1/latest.json", "", ErrorKind::network, 0},
        {"not https", "http://example.com/latest.json", "", ErrorKind::invalid, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.put("latest.json", c.manifest);
        // No key or install root is set: these failures all arise before either is needed.
        UpdaterConfig config;
        config.currentVersion = "1.0.7";
        config.endpoint = c.endpoint;
        auto failed = makeUpdater(config)->check();
        ASSERT_FALSE(failed);
        EXPECT_EQ(failed.failure().kind, c.kind) << failed.error();
        EXPECT_EQ(failed.failure().code, c.code) << failed.error();
        // Named as the check it is, not as a download.
        if (c.kind == ErrorKind::status || c.kind == ErrorKind::network) {
            EXPECT_TRUE(failed.error().starts_with("The update information could not be fetched: "))
                << failed.error();
        }
    }
}

}  // namespace
}  // namespace brightfold::update
