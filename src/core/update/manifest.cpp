/*
 * Turns the bytes of an update manifest into a Release for one target, or into an error text. Size
 * and nesting are bounded before the JSON tree is built; then one helper reads each text field
 * with its checks, and another reads each package and its address. The first problem found ends
 * the parse, so a Release comes back only when the fields read have passed. Signatures are carried
 * along as text, neither decoded nor verified.
 */
#include "core/update/manifest.hpp"

#include "core/bounded_json.hpp"
#include "core/json.hpp"
#include "core/update/semver.hpp"

namespace brightfold::update {

namespace {

constexpr int kMaxDepth = 8;
constexpr std::size_t kMaxUrl = 2048;
constexpr std::size_t kMaxNotes = 16 * 1024;

// A missing key and an explicit null count alike: an error when required, else an empty string, so
// an absent optional field looks the same as an empty one. An optional field that is present must
// still be a string of at most `limit` bytes.
Result<std::string> text(const Json& object, const char* key, std::size_t limit,
                         bool required = true) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
        if (required) return fail(std::string("The update manifest has no `") + key + "`.");
        return std::string();
    }
    if (!it->is_string())
        return fail(std::string("The update manifest's `") + key + "` is not a text.");
    const auto& value = it->get_ref<const std::string&>();
    if (value.size() > limit)
        return fail(std::string("The update manifest's `") + key + "` is too long.");
    return value;
}

Result<SignedFile> signedFile(const Json& entry) {
    if (!entry.is_object()) return fail("The update manifest's package entry is not an object.");
    auto url = text(entry, "url", kMaxUrl);
    if (!url) return fail(url.error());
    if (Status ok = checkAddress(url.value()); !ok) return fail(ok.error());
    auto signature = text(entry, "signature", 4096);
    if (!signature) return fail(signature.error());
    return SignedFile{url.value(), signature.value()};
}

}  // namespace

Status checkAddress(std::string_view url) {
    if (url.substr(0, 8) == "https://" && url.size() > 8) return {};
    constexpr std::string_view local = "http://127.0.0.1";
    if (url.substr(0, local.size()) == local) {
        // Only a port may follow the address, then the path.
        std::string_view rest = url.substr(local.size());
        if (!rest.empty() && rest[0] == ':') {
            rest.remove_prefix(1);
            std::size_t digits = 0;
            while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') ++digits;
            if (digits == 0 || digits > 5) return fail("Update addresses must use https://.");
            rest.remove_prefix(digits);
        }
        // The prefix alone would also match a longer host name. A rest of ".example/x" is neither
        // port nor path and ends in the error, while ":8080/a" is cut to "/a" and passes.
        if (rest.empty() || rest[0] == '/') return {};
    }
    return fail("Update addresses must use https://.");
}

std::string currentTarget() {
#if defined(__aarch64__)
    return "linux-aarch64";
#else
    return "linux-x86_64";
#endif
}

Result<Release> parseManifest(std::string_view body, const std::string& target) {
    if (body.size() > kMaxManifestBytes) return fail("The update manifest is too large.");
    // Measured on the raw text, so that deeply nested input never reaches the parser.
    if (jsonNestingDepth(body, kMaxDepth) > kMaxDepth)
        return fail("The update manifest is nested too deeply.");
    Json doc = Json::parse(body, nullptr, /*allow_exceptions=*/false);
    if (doc.is_discarded() || !doc.is_object())
        return fail("The update manifest is not a JSON object.");

    Release out;
    auto version = text(doc, "version", 128);
    if (!version) return fail(version.error());
    if (!parseVersion(version.value()))
        return fail("The update manifest's version is not a version number.");
    out.version = version.value();
    // Indexing is fine here because parseVersion refuses an empty text. "v1.2.0" is kept as
    // "1.2.0".
    if (out.version[0] == 'v') out.version.erase(0, 1);
    auto notes = text(doc, "notes", kMaxNotes, false);
    if (!notes) return fail(notes.error());
    out.notes = notes.value();
    auto date = text(doc, "pub_date", 64, false);
    if (!date) return fail(date.error());
    out.pubDate = date.value();

    auto platforms = doc.find("platforms");
    if (platforms == doc.end() || !platforms->is_object())
        return fail("The update manifest has no `platforms`.");
    auto entry = platforms->find(target);
    if (entry == platforms->end())
        return fail("The update manifest has no package for " + target + ".");
    auto archive = signedFile(*entry);
    if (!archive) return fail(archive.error());
    out.archive = archive.value();
    // A missing or null `deb` leaves the field unset, but a malformed one fails the whole
    // manifest, even when the archive entry is good.
    if (auto deb = entry->find("deb"); deb != entry->end() && !deb->is_null()) {
        auto file = signedFile(*deb);
        if (!file) return fail(file.error());
        out.deb = file.value();
    }
    return out;
}

}  // namespace brightfold::update
