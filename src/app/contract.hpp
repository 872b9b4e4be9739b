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
// contract structs. A field whose values are a closed set of texts may say
// so in a trailing comment, `// ts: 'up' | 'down' | 'flat'`.
#pragma once

#include <optional>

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

#define BF_CONTRACT_TO(field) out[#field] = value.field;
#define BF_CONTRACT_FROM(field)                                     \
    if (auto it = in.find(#field); it != in.end() && !it->is_null()) \
        it->get_to(value.field);

#define BF_CONTRACT(Type, ...)                                                        \
    inline void to_json(::brightfold::Json& out, const Type& value) {                 \
        out = ::brightfold::Json::object();                                           \
        NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(BF_CONTRACT_TO, __VA_ARGS__))        \
    }                                                                                 \
    inline void from_json(const ::brightfold::Json& in, Type& value) {                \
        if (!in.is_object()) throw ::nlohmann::detail::type_error::create(            \
            302, "expected an object for " #Type, &in);                               \
        NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(BF_CONTRACT_FROM, __VA_ARGS__))      \
    }
