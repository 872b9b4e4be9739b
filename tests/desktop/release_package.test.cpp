// What scripts/release.sh publishes is what the updater takes: the script
// packs this build (--no-build) with a key made for the run, its files are
// served from 127.0.0.1 under the base address it was given, and the updater
// offers the release, installs the tarball per user (a program that runs)
// and hands a system-wide installation the signed .deb.
//
// Arguments: the build folder, the release script, the project's version.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "adapters/update/install.hpp"
#include "adapters/update/updater.hpp"
#include "core/json.hpp"
#include "local_update_server.hpp"

namespace {

namespace fs = std::filesystem;
using brightfold::Json;
using namespace brightfold::desktop_test;

std::string gBuildDir;
std::string gScript;
std::string gVersion;

class ReleasePackage : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/brightfold-release-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
        fs::create_directories(dir_ / "tmp");
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    brightfold::update::UpdaterConfig config(const std::string& key) {
        brightfold::update::UpdaterConfig c;
        c.endpoint = server_.url("brightfold/latest.json");
        c.publicKey = key;
        c.currentVersion = "0.0.1";
        c.installRoot = (dir_ / "app").string();
        c.tempParent = (dir_ / "tmp").string();
        return c;
    }

    fs::path dir_;
    LocalUpdateServer server_;
};

TEST_F(ReleasePackage, TheUpdaterInstallsWhatTheReleaseScriptPublishes) {
    ReleaseKey key(dir_);
    ASSERT_TRUE(key.ok());
    const fs::path dist = dir_ / "dist";
    const std::string command =
        shellQuote(gScript) + " --secret-key " + shellQuote(dir_ / "key.sec") + " --public-key " +
        shellQuote(dir_ / "key.pub") + " --base-url " + shellQuote(server_.url("brightfold")) +
        " --out " + shellQuote(dist) + " --build-dir " + shellQuote(gBuildDir) +
        " --no-build --notes 'What changed' >" + shellQuote(dir_ / "release.log") + " 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << readWholeFile(dir_ / "release.log");

    const std::string tarball = "brightfold-" + gVersion + "-" + kUpdateTarget + ".tar.gz";
    const std::string deb = "brightfold_" + gVersion + "_" +
                            (std::string(kUpdateTarget) == "linux-x86_64" ? "amd64" : "arm64") +
                            ".deb";
    for (const std::string& name : {std::string("latest.json"), tarball, deb}) {
        ASSERT_TRUE(fs::exists(dist / name)) << name;
        server_.put("brightfold/" + name, readWholeFile(dist / name));
    }

    // The per-user installation.
    auto updater = brightfold::update::makeUpdater(config(key.publicKey()));
    auto offer = updater->check();
    ASSERT_TRUE(offer) << offer.error();
    ASSERT_TRUE(offer.value());
    EXPECT_EQ(offer.value()->version, gVersion);
    EXPECT_EQ(offer.value()->notes, "What changed");
    brightfold::Status installed = updater->install(*offer.value());
    ASSERT_TRUE(installed) << installed.error();
    const fs::path root = dir_ / "app";
    EXPECT_EQ(brightfold::update::installedVersion(root.string()).valueOr(""), gVersion);
    EXPECT_TRUE(fs::exists(root / "current/share/applications/io.brightfold.Brightfold.desktop"));
    // The packed program runs (its options need no display).
    const std::string help =
        shellQuote(root / "current/bin/brightfold") + " --help >/dev/null 2>&1";
    EXPECT_EQ(std::system(help.c_str()), 0);

    // A system-wide installation gets the signed Debian package of the release.
    auto system = config(key.publicKey());
    std::string handedOver;
    system.systemInstall = true;
    system.installSystemPackage = [&](const std::string& path) -> brightfold::Status {
        handedOver = readWholeFile(path);
        const std::string fields =
            "dpkg-deb -f " + shellQuote(path) + " Package Version >" + shellQuote(dir_ / "fields");
        if (std::system(fields.c_str()) != 0) return brightfold::fail("not a Debian package");
        return {};
    };
    auto systemUpdater = brightfold::update::makeUpdater(std::move(system));
    auto systemOffer = systemUpdater->check();
    ASSERT_TRUE(systemOffer && systemOffer.value());
    brightfold::Status handed = systemUpdater->install(*systemOffer.value());
    ASSERT_TRUE(handed) << handed.error();
    EXPECT_EQ(handedOver, readWholeFile(dist / deb));
    EXPECT_EQ(readWholeFile(dir_ / "fields"), "Package: brightfold\nVersion: " + gVersion + "\n");
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s BUILD_DIR RELEASE_SCRIPT VERSION\n", argv[0]);
        return 2;
    }
    gBuildDir = argv[1];
    gScript = argv[2];
    gVersion = argv[3];
    return RUN_ALL_TESTS();
}
