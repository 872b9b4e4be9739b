// The update manifest: the newest version, its notes and date, and one
// signed package per target.
//
//   {"version": "1.2.0", "notes": "...", "pub_date": "2026-12-01T10:00:00Z",
//    "platforms": {"linux-x86_64": {"url": "https://...tar.gz",
//                                   "signature": "<Base64 of the .minisig>",
//                                   "deb": {"url": "...", "signature": "..."}}}}
//
// `deb` is optional: the Debian package offered to system-wide installs.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace brightfold::update {

struct SignedFile {
    std::string url;
    std::string signature;
};

struct Release {
    std::string version;
    std::string notes;
    std::string pubDate;
    SignedFile archive;
    std::optional<SignedFile> deb;
};

inline constexpr std::size_t kMaxManifestBytes = 64 * 1024;

// Reads the manifest's entry for `target`. A text over the size limit, too
// deeply nested, not JSON, with a missing or malformed field, a version that
// is not a semantic version or no entry for the target is an error.
Result<Release> parseManifest(std::string_view text, const std::string& target);

// Addresses the updater may fetch: https, or plain http to 127.0.0.1 (tests).
Status checkAddress(std::string_view url);

// The target of this build: "linux-x86_64" or "linux-aarch64".
std::string currentTarget();

}  // namespace brightfold::update
