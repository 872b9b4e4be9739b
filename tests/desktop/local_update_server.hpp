// A stand-in update server on 127.0.0.1 for the desktop tests, and releases
// signed with the real `minisign` tool and a key made for the run.
#pragma once

#include <gio/gio.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "update/update_server.hpp"

namespace brightfold::desktop_test {

// Serves fixed bodies and counts the requests for each.
using LocalUpdateServer = update::testing::UpdateServer;

inline std::string shellQuote(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

inline std::string readWholeFile(const std::filesystem::path& path) {
    gsize size = 0;
    gchar* bytes = nullptr;
    if (!g_file_get_contents(path.c_str(), &bytes, &size, nullptr)) return {};
    std::string out(bytes, size);
    g_free(bytes);
    return out;
}

inline std::string base64Of(const std::string& bytes) {
    gchar* text = g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
    std::string out = text;
    g_free(text);
    return out;
}

// A minisign key pair in `dir` (key.pub, key.sec, no password).
class ReleaseKey {
public:
    explicit ReleaseKey(std::filesystem::path dir) : dir_(std::move(dir)) {
        ok_ = std::system(("minisign -G -W -p " + shellQuote(dir_ / "key.pub") + " -s " +
                           shellQuote(dir_ / "key.sec") + " >/dev/null")
                              .c_str()) == 0;
    }
    bool ok() const { return ok_; }
    // The Base64 of the public key file, as the build setting holds it.
    std::string publicKey() const { return base64Of(readWholeFile(dir_ / "key.pub")); }
    // Signs `file` with `comment` as its trusted comment; the Base64 of the
    // signature file, as the manifest carries it (empty on failure).
    std::string sign(const std::filesystem::path& file, const std::string& comment) const {
        const std::filesystem::path sig = file.string() + ".minisig";
        std::filesystem::remove(sig);
        if (std::system(("minisign -S -s " + shellQuote(dir_ / "key.sec") + " -m " +
                         shellQuote(file) + " -x " + shellQuote(sig) + " -t " +
                         shellQuote(comment) + " >/dev/null")
                            .c_str()) != 0)
            return {};
        return base64Of(readWholeFile(sig));
    }

private:
    std::filesystem::path dir_;
    bool ok_ = false;
};

#if defined(__x86_64__)
inline constexpr const char* kUpdateTarget = "linux-x86_64";
#elif defined(__aarch64__)
inline constexpr const char* kUpdateTarget = "linux-aarch64";
#else
#error "no update target for this machine"
#endif

}  // namespace brightfold::desktop_test
