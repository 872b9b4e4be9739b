// The contract between the C++ side and the pages: every view model and every
// command argument object is a plain struct, declared once in the header of
// the view or action that uses it, followed by
//
//     BF_CONTRACT(TypeName, field1, field2, ...)
//
// in the same namespace. That line makes the struct serialisable (keys in
// declaration order, optional values as null) and readable from command
// arguments (missing or null keys keep the struct's default), and it is what
// marks the struct as part of the page contract: the page types are generated
// from the structs that carry it.
//
// Field types the pages understand: std::string, bool, int, std::int64_t,
// double, TimeMs, std::optional<T> (T | null), std::vector<T> (T[]),
// std::map<std::string, T> (Record<string, T>), Json (unknown) and other
// contract structs, and closed sets of names: an `enum class` followed by
//
//     BF_ENUM(Tone, (up, "up"), (down, "down"), (flat, "flat"))
//
// which writes each value as its name and refuses any other text; the pages
// see the union of the names ('up' | 'down' | 'flat').
#pragma once

#include <iterator>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/json.hpp"

namespace nlohmann {

template <typename T>
struct adl_serializer<std::optional<T>> {
    template <typename BasicJson>
    static void to_json(BasicJson& j, const std::optional<T>& value) {
        if (value) {
            j = *value;
        } else {
            j = nullptr;
        }
    }
    template <typename BasicJson>
    static void from_json(const BasicJson& j, std::optional<T>& value) {
        if (j.is_null()) {
            value.reset();
        } else {
            value = j.template get<T>();
        }
    }
};

}  // namespace nlohmann

namespace brightfold {

// A page's value that does not fit the declared field: the path to it
// ("draft.amount", "rows[2].name") and what the field expects.
class ContractError : public std::runtime_error {
public:
    ContractError(std::string path, std::string expected)
        : std::runtime_error("invalid argument `" + path + "`: expected " + expected),
          path_(std::move(path)),
          expected_(std::move(expected)) {}
    const std::string& path() const { return path_; }
    const std::string& expected() const { return expected_; }

private:
    std::string path_;
    std::string expected_;
};

namespace contract_detail {

template <typename T>
struct IsVector : std::false_type {};
template <typename T>
struct IsVector<std::vector<T>> : std::true_type {};

template <typename T>
struct IsOptional : std::false_type {};
template <typename T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <typename T>
struct IsStringMap : std::false_type {};
template <typename T>
struct IsStringMap<std::map<std::string, T>> : std::true_type {};

// The names of a BF_ENUM set, found by argument-dependent lookup.
template <typename E>
const auto& namesOf() {
    return contractEnumNames(E{});
}

// `"mrr" or "arr"`, `one of "a", "b", "c"`.
template <typename E>
std::string enumExpected() {
    const auto& names = namesOf<E>();
    const std::size_t count = std::size(names);
    std::string text = count > 2 ? "one of " : "";
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) text += count > 2 ? ", " : " or ";
        text += '"';
        text += names[i].second;
        text += '"';
    }
    return text;
}

template <typename E>
std::string_view enumName(E value) {
    for (const auto& [v, name] : namesOf<E>())
        if (v == value) return name;
    return {};
}

template <typename E>
std::optional<E> enumValue(std::string_view name) {
    for (const auto& [value, n] : namesOf<E>())
        if (n == name) return value;
    return std::nullopt;
}

template <typename E>
void enumFromJson(const Json& in, E& out, const std::string& path = {}) {
    if (in.is_string()) {
        const auto& text = in.get_ref<const std::string&>();
        for (const auto& [value, name] : namesOf<E>()) {
            if (name == text) {
                out = value;
                return;
            }
        }
    }
    throw ContractError(path, enumExpected<E>());
}

template <typename T>
std::string expectedText() {
    if constexpr (std::is_enum_v<T>)
        return enumExpected<T>();
    else if constexpr (std::is_same_v<T, bool>)
        return "a boolean";
    else if constexpr (std::is_arithmetic_v<T>)
        return "a number";
    else if constexpr (std::is_same_v<T, std::string>)
        return "a string";
    else if constexpr (IsVector<T>::value)
        return "a list";
    else if constexpr (IsStringMap<T>::value)
        return "an object";
    else if constexpr (IsOptional<T>::value)
        return expectedText<typename T::value_type>() + " or null";
    else
        return "an object";
}

// Reads one value at `path`. Scalars must have the declared JSON type (no
// silent number-to-text or text-to-number); a list or a map names the
// failing item ("rows[2]", "totals.x"); a nested contract struct puts this
// path in front of its field's.
template <typename T>
void readAt(const Json& in, T& out, const std::string& path) {
    if constexpr (IsOptional<T>::value) {
        if (in.is_null()) {
            out.reset();
        } else {
            typename T::value_type value{};
            readAt(in, value, path);
            out = std::move(value);
        }
    } else if constexpr (IsVector<T>::value) {
        if (!in.is_array()) throw ContractError(path, expectedText<T>());
        T items;
        items.reserve(in.size());
        for (std::size_t i = 0; i < in.size(); ++i) {
            typename T::value_type item{};
            readAt(in[i], item, path + "[" + std::to_string(i) + "]");
            items.push_back(std::move(item));
        }
        out = std::move(items);
    } else if constexpr (IsStringMap<T>::value) {
        if (!in.is_object()) throw ContractError(path, expectedText<T>());
        T items;
        for (const auto& [key, item] : in.items()) {
            typename T::mapped_type value{};
            readAt(item, value, path + "." + key);
            items.emplace(key, std::move(value));
        }
        out = std::move(items);
    } else if constexpr (std::is_enum_v<T>) {
        enumFromJson(in, out, path);
    } else {
        if constexpr (std::is_same_v<T, bool>) {
            if (!in.is_boolean()) throw ContractError(path, expectedText<T>());
        } else if constexpr (std::is_arithmetic_v<T>) {
            if (!in.is_number()) throw ContractError(path, expectedText<T>());
        } else if constexpr (std::is_same_v<T, std::string>) {
            if (!in.is_string()) throw ContractError(path, expectedText<T>());
        }
        try {
            in.get_to(out);
        } catch (const ContractError& e) {
            throw ContractError(e.path().empty() ? path : path + "." + e.path(), e.expected());
        } catch (const Json::exception&) {
            throw ContractError(path, expectedText<T>());
        }
    }
}

}  // namespace contract_detail

// The value of a closed set with this name, or nullopt.
template <typename E>
std::optional<E> enumFromName(std::string_view name) {
    return contract_detail::enumValue<E>(name);
}

}  // namespace brightfold

#define BF_CONTRACT_TO(field) out[#field] = value.field;
#define BF_CONTRACT_FROM(field)                                      \
    if (auto it = in.find(#field); it != in.end() && !it->is_null()) \
        ::brightfold::contract_detail::readAt(*it, value.field, #field);

#define BF_CONTRACT(Type, ...)                                                   \
    inline void to_json(::brightfold::Json& out, const Type& value) {            \
        out = ::brightfold::Json::object();                                      \
        NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(BF_CONTRACT_TO, __VA_ARGS__))   \
    }                                                                            \
    inline void from_json(const ::brightfold::Json& in, Type& value) {           \
        if (!in.is_object()) throw ::brightfold::ContractError("", "an object"); \
        NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(BF_CONTRACT_FROM, __VA_ARGS__)) \
    }

#define BF_ENUM_ENTRY_(value, name) {E::value, std::string_view(name)},
#define BF_ENUM_ENTRY(pair) BF_ENUM_ENTRY_ pair

#define BF_ENUM(Type, ...)                                                          \
    inline const auto& contractEnumNames(Type) {                                    \
        using E = Type;                                                             \
        static const std::pair<E, std::string_view> names[] = {                     \
            NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(BF_ENUM_ENTRY, __VA_ARGS__))}; \
        return names;                                                               \
    }                                                                               \
    inline void to_json(::brightfold::Json& out, Type value) {                      \
        out = std::string(::brightfold::contract_detail::enumName(value));          \
    }                                                                               \
    inline void from_json(const ::brightfold::Json& in, Type& value) {              \
        ::brightfold::contract_detail::enumFromJson(in, value);                     \
    }                                                                               \
    inline bool operator==(Type value, std::string_view name) {                     \
        return ::brightfold::contract_detail::enumName(value) == name;              \
    }
