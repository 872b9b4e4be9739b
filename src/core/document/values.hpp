// Field values: a value that cannot be read as the field's type leaves the
// field as it was (its default), so a damaged record still loads. The same readers decide on
// writing whether a stored value still holds the field. Only the document's sources include this.
#pragma once

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "core/json.hpp"

namespace brightfold::document_parts {

// A text that is exactly one finite number ("12.5", " 100 ").
inline std::optional<double> numberOfText(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    if (text.empty() || text.size() > 64) return std::nullopt;
    double d = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), d);
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(d))
        return std::nullopt;
    return d;
}

// A number that is a whole number fitting an int.
inline std::optional<int> intOfNumber(double d) {
    if (d == std::floor(d) && d >= INT_MIN && d <= INT_MAX) return static_cast<int>(d);
    return std::nullopt;
}

// A finite number, or a text that is exactly one.
inline std::optional<double> numberOf(const Json& v) {
    if (v.is_number()) {
        const double d = v.get<double>();
        if (!std::isfinite(d)) return std::nullopt;
        return d;
    }
    if (!v.is_string()) return std::nullopt;
    return numberOfText(v.get_ref<const std::string&>());
}

// What a Json value holds as each kind of field value, if it holds one.
inline std::optional<std::string_view> textOf(const Json& v) {
    const std::string* t = v.get_ptr<const std::string*>();
    if (!t) return std::nullopt;
    return std::string_view(*t);
}

inline std::optional<bool> boolOf(const Json& v) {
    if (!v.is_boolean()) return std::nullopt;
    return v.get<bool>();
}

// An integer fitting an int; a number of another kind or a text must be a
// whole number that fits (15, 15.0 and "15" all read as 15).
inline std::optional<int> intOf(const Json& v) {
    if (v.is_number_unsigned()) {
        const auto u = v.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(INT_MAX)) return std::nullopt;
        return static_cast<int>(u);
    }
    if (v.is_number_integer()) {
        const auto i = v.get<std::int64_t>();
        if (i < INT_MIN || i > INT_MAX) return std::nullopt;
        return static_cast<int>(i);
    }
    const auto d = numberOf(v);
    return d ? intOfNumber(*d) : std::nullopt;
}

// The field readers, one for each type a field has, over any source with the
// functions above (a Json value, or a value of a parsed file).

template <class V>
void read(const V& v, std::string& out) {
    if (auto t = textOf(v)) out = *t;
}

template <class V>
void read(const V& v, std::optional<std::string>& out) {
    if (auto t = textOf(v)) out = std::string(*t);
}

template <class V>
void read(const V& v, double& out) {
    if (auto d = numberOf(v)) out = *d;
}

template <class V>
void read(const V& v, bool& out) {
    if (auto b = boolOf(v)) out = *b;
}

template <class V>
void read(const V& v, std::optional<bool>& out) {
    if (auto b = boolOf(v)) out = *b;
}

template <class V>
void read(const V& v, std::optional<int>& out) {
    if (auto i = intOf(v)) out = *i;
}

}  // namespace brightfold::document_parts
