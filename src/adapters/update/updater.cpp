/*
 * Implements the update service: check() fetches the manifest and remembers a newer release, and
 * install() acts on that remembered release. The caller's offer only has to name the same version;
 * the address and signature come from the stored copy, so check() must have found an update first.
 * Installing goes from signature comment to download to file verification to unpacking or the
 * system installer, and stops at the first failure. A mutex guards the remembered release, the
 * state the two calls share.
 */
#include "adapters/update/updater.hpp"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>

#include "adapters/update/download.hpp"
#include "adapters/update/install.hpp"
#include "adapters/update/minisign.hpp"
#include "adapters/update/release_comment.hpp"
#include "adapters/update/temp_dir.hpp"
#include "app/app_info.hpp"
#include "core/update/manifest.hpp"
#include "core/update/semver.hpp"

#ifndef BRIGHTFOLD_UPDATE_ENDPOINT
#define BRIGHTFOLD_UPDATE_ENDPOINT ""
#endif
#ifndef BRIGHTFOLD_UPDATE_PUBLIC_KEY
#define BRIGHTFOLD_UPDATE_PUBLIC_KEY ""
#endif

namespace brightfold::update {

namespace {

class Updater final : public UpdateService {
public:
    explicit Updater(UpdaterConfig config) : config_(std::move(config)) {
        if (config_.target.empty()) config_.target = currentTarget();
    }

    Result<std::optional<UpdateOffer>> check() override {
        auto running = parseVersion(config_.currentVersion);
        if (!running) return fail("The running version is not a version number.");
        auto body = fetchText(config_.endpoint, FetchLimits{kMaxManifestBytes, 15, 60});
        if (!body)
            return reworded(body.failure(),
                            "The update information could not be fetched: " + body.error() + ".");
        auto release = parseManifest(body.value(), config_.target);
        if (!release) return fail(ErrorKind::malformed, release.error());
        // An equal or older version is no error but an empty result. A release remembered from an
        // earlier check stays in place then.
        if (compareVersions(*parseVersion(release.value().version), *running) <= 0)
            return std::optional<UpdateOffer>();
        {
            // Held only for the copy, not during the fetch, so a slow network never blocks
            // install() on this lock.
            std::lock_guard lock(mutex_);
            offered_ = release.value();
        }
        const Release& r = release.value();
        return std::optional<UpdateOffer>(UpdateOffer{r.version, r.notes, r.pubDate});
    }

    Status install(const UpdateOffer& offer) override {
        if (config_.publicKey.empty())
            return fail(ErrorKind::unavailable,
                        "This build has no update key, so updates cannot be installed. "
                        "Release builds set BRIGHTFOLD_UPDATE_PUBLIC_KEY.");
        auto key = parsePublicKey(config_.publicKey);
        if (!key) return fail(key.error());
        // A private copy, so a check() running meanwhile cannot swap the address or signature
        // halfway through; `file` below points into it.
        std::optional<Release> release;
        {
            std::lock_guard lock(mutex_);
            release = offered_;
        }
        if (!release || release->version != offer.version)
            return fail(ErrorKind::invalid, "No update has been offered.");

        const SignedFile* file = &release->archive;
        if (config_.systemInstall) {
            if (!release->deb)
                return fail(
                    ErrorKind::unavailable,
                    "The update offers no Debian package for this system-wide installation.");
            if (!config_.installSystemPackage)
                return fail(ErrorKind::unavailable,
                            "This system has no package installer for the update.");
            file = &*release->deb;
        }
        auto signature = parseSignature(file->signature);
        if (!signature) return fail(signature.error());
        // Done before the download, so a signature made for another version or file name costs no
        // package transfer. It does not cover the package's bytes; verifyFile does that below.
        if (Status signedFor =
                checkSignedRelease(signature.value(), key.value(), release->version, file->url);
            !signedFor)
            return signedFor;

        // The folder is deleted when this function returns, on failure as well as success, so
        // `path` is valid only until then and an installer must not need it afterwards.
        auto folder = TempDir::create("brightfold-update-", config_.tempParent);
        if (!folder) return fail(ErrorKind::storage, folder.error());
        const std::string path =
            folder.value().file(config_.systemInstall ? "brightfold.deb" : "brightfold.tar.gz");
        if (Status got =
                fetchToFile(file->url, path, FetchLimits{config_.maxPackageBytes, 15, 600});
            !got)
            return reworded(got.failure(),
                            "The update could not be downloaded: " + got.error() + ".");
        // Must stay ahead of both install branches: neither the system installer nor the unpacking
        // may see bytes that have not been verified.
        if (Status ok = verifyFile(path, signature.value(), key.value()); !ok)
            return reworded(ok.failure(), "The update's signature does not verify: " + ok.error());

        if (config_.systemInstall) return config_.installSystemPackage(path);
        return installArchive(path, config_.installRoot, release->version);
    }

    Status restart() override {
        if (!config_.restart)
            return fail(ErrorKind::unavailable, "This application cannot restart itself.");
        return config_.restart();
    }

private:
    UpdaterConfig config_;
    std::mutex mutex_;
    std::optional<Release> offered_;
};

}  // namespace

std::unique_ptr<UpdateService> makeUpdater(UpdaterConfig config) {
    return std::make_unique<Updater>(std::move(config));
}

std::string builtInEndpoint() { return BRIGHTFOLD_UPDATE_ENDPOINT; }
std::string builtInPublicKey() { return BRIGHTFOLD_UPDATE_PUBLIC_KEY; }

std::string defaultInstallRoot() {
    std::string base;
    // A relative XDG_DATA_HOME is ignored, as the XDG base directory rules require. With it unset
    // and HOME at /home/a, the result is /home/a/.local/share/io.brightfold.Brightfold/app.
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && data[0] == '/') {
        base = data;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        base = std::string(home) + "/.local/share";
    } else {
        base = "/tmp";
    }
    return base + "/" + kAppId + "/app";
}

bool isSystemInstall(const std::string& executable) {
    if (!executable.starts_with("/usr/")) return false;
    // The folder is tested rather than the file: for /usr/bin/brightfold it is /usr/bin. A user
    // who can write there, such as root, gets false even under /usr.
    const std::string folder = std::filesystem::path(executable).parent_path().string();
    return ::access(folder.c_str(), W_OK) != 0;
}

}  // namespace brightfold::update
