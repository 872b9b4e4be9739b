/*
 * Reads semantic versions and ranks them. Parsing peels the text from the outside in: a leading
 * "v", the build part, the pre-release, and last the three core numbers. Comparison relies on what
 * parsing has checked, above all that numeric identifiers carry no leading zeros, so a Version
 * filled in by other means has to keep that rule too.
 */
#include "core/update/semver.hpp"

#include <charconv>

namespace brightfold::update {

namespace {

bool isDigits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

bool isIdentifier(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s) {
        bool ok =
            (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
        if (!ok) return false;
    }
    return true;
}

// "0" is accepted, "01" is not. Digits too large for 64 bits make from_chars fail, so they give
// nullopt instead of wrapping round.
std::optional<std::uint64_t> number(std::string_view s) {
    if (!isDigits(s) || (s.size() > 1 && s[0] == '0')) return std::nullopt;
    std::uint64_t value = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return value;
}

// Empty pieces are kept: "1..2" gives "1", "" and "2", and an empty text gives one empty piece.
// The callers' checks then refuse doubled or trailing separators. The pieces are views into `s`.
std::vector<std::string_view> split(std::string_view s, char sep) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    while (true) {
        auto at = s.find(sep, start);
        out.push_back(
            s.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos) break;
        start = at + 1;
    }
    return out;
}

}  // namespace

std::optional<Version> parseVersion(std::string_view text) {
    if (text.size() > 128) return std::nullopt;
    if (!text.empty() && text[0] == 'v') text.remove_prefix(1);
    // The build part has to go before the search for a dash: in "1.2.3+a-b" the dash belongs to
    // the build part.
    if (auto plus = text.find('+'); plus != std::string_view::npos) {
        for (auto id : split(text.substr(plus + 1), '.'))
            if (!isIdentifier(id)) return std::nullopt;
        text = text.substr(0, plus);
    }
    std::string_view pre;
    // Only the first dash divides, so "1.0.0-x-y" has the pre-release "x-y".
    if (auto dash = text.find('-'); dash != std::string_view::npos) {
        pre = text.substr(dash + 1);
        text = text.substr(0, dash);
        if (pre.empty()) return std::nullopt;
    }
    auto core = split(text, '.');
    if (core.size() != 3) return std::nullopt;
    Version v;
    auto major = number(core[0]), minor = number(core[1]), patch = number(core[2]);
    if (!major || !minor || !patch) return std::nullopt;
    v.major = *major;
    v.minor = *minor;
    v.patch = *patch;
    if (!pre.empty()) {
        for (auto id : split(pre, '.')) {
            if (!isIdentifier(id) || (isDigits(id) && id.size() > 1 && id[0] == '0'))
                return std::nullopt;
            v.prerelease.emplace_back(id);
        }
    }
    return v;
}

int compareVersions(const Version& a, const Version& b) {
    auto cmp = [](auto x, auto y) { return x < y ? -1 : (x > y ? 1 : 0); };
    if (int c = cmp(a.major, b.major)) return c;
    if (int c = cmp(a.minor, b.minor)) return c;
    if (int c = cmp(a.patch, b.patch)) return c;
    // A release ranks above any of its pre-releases.
    if (a.prerelease.empty() || b.prerelease.empty())
        return cmp(a.prerelease.empty() ? 1 : 0, b.prerelease.empty() ? 1 : 0);
    for (std::size_t i = 0; i < a.prerelease.size() && i < b.prerelease.size(); ++i) {
        const std::string& x = a.prerelease[i];
        const std::string& y = b.prerelease[i];
        bool xn = isDigits(x), yn = isDigits(y);
        // Compared as text, so no digit count can overflow: "9" against "10" is settled by length,
        // "10" against "12" by characters.
        if (xn && yn) {
            if (int c = cmp(x.size(), y.size())) return c;  // no leading zeros: longer is larger
            if (int c = cmp(x, y)) return c;
        } else if (xn != yn) {
            return xn ? -1 : 1;  // numeric identifiers rank lower
        } else if (int c = cmp(x, y)) {
            return c;
        }
    }
    // With all shared identifiers equal, the longer list ranks higher: "beta" comes before
    // "beta.1".
    return cmp(a.prerelease.size(), b.prerelease.size());
}

}  // namespace brightfold::update
