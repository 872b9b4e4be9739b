// Values of a parsed file (document_dom.hpp): what each holds, as values.hpp
// tells of the same value as Json, for the field readers there, and the file
// its records keep their objects in. Only the document's reading includes this.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "core/document/values.hpp"
#include "core/document_dom.hpp"

namespace brightfold::document_parts {

// Lets the document's reader walk a parsed file with the same templates it uses on a Json tree. A
// value pairs a simdjson element with the file it came from; members() and entries() step through
// an object or a list and hand out further such values, and the numberOf, textOf, boolOf and intOf
// functions turn one into a typed value or nothing. The type must be tested before text(), size(),
// members() or entries(), which skip simdjson's error check.
class FileValue {
public:
    FileValue(simdjson::dom::element element, const std::shared_ptr<ParsedFile>& file)
        : element_(element), file_(&file) {}

    bool is_object() const { return type() == Type::OBJECT; }
    bool is_array() const { return type() == Type::ARRAY; }
    bool is_null() const { return type() == Type::NULL_VALUE; }
    bool is_string() const { return type() == Type::STRING; }
    std::string_view text() const { return element_.get_string().value_unsafe(); }
    // simdjson stops counting at 0xFFFFFF, so for a longer list this is a hint for reserve(), not
    // a loop bound.
    std::size_t size() const { return element_.get_array().value_unsafe().size(); }

    simdjson::dom::element element() const { return element_; }
    const std::shared_ptr<ParsedFile>& file() const { return *file_; }

    // A stored object for the record read from this value, built when asked for.
    StoredObject stored() const { return StoredObject(*file_, ParsedFile::placeOf(element_)); }

private:
    using Type = simdjson::dom::element_type;
    Type type() const { return element_.type(); }

    simdjson::dom::element element_;
    // Points at the caller's shared_ptr, so copies touch no reference count, but that shared_ptr
    // must outlive them. A reference here would rule out the assignment normalize() makes into its
    // optional.
    const std::shared_ptr<ParsedFile>* file_;
};

struct FileMember {
    std::string_view key;
    FileValue value;
};

// The members of an object value (a repeated key comes again; the readers
// look out for it) or the entries of a list value, in the file's order.
template <class Range>
class FileRange {
public:
    FileRange(Range range, const std::shared_ptr<ParsedFile>& file) : range_(range), file_(file) {}

    class iterator {
    public:
        iterator(typename Range::iterator at, const std::shared_ptr<ParsedFile>& file)
            : at_(at), file_(&file) {}
        // Builds a new value at each step, so a pointer to it would dangle once the loop moves on;
        // normalize() copies the values it keeps for later.
        auto operator*() const {
            if constexpr (std::is_same_v<Range, simdjson::dom::object>) {
                return FileMember{at_.key(), FileValue(at_.value(), *file_)};
            } else {
                return FileValue(*at_, *file_);
            }
        }
        iterator& operator++() {
            ++at_;
            return *this;
        }
        bool operator!=(const iterator& other) const { return at_ != other.at_; }

    private:
        typename Range::iterator at_;
        const std::shared_ptr<ParsedFile>* file_;
    };

    iterator begin() const { return {range_.begin(), file_}; }
    iterator end() const { return {range_.end(), file_}; }

private:
    Range range_;
    // Bound to the shared_ptr the FileValue points at, not to the FileValue, which may go away
    // before the range does.
    const std::shared_ptr<ParsedFile>& file_;
};

inline FileRange<simdjson::dom::object> members(const FileValue& value) {
    return {value.element().get_object().value_unsafe(), value.file()};
}
inline FileRange<simdjson::dom::array> entries(const FileValue& value) {
    return {value.element().get_array().value_unsafe(), value.file()};
}
inline Json jsonValue(const FileValue& value) { return jsonOf(value.element()); }
inline std::string stringOf(const FileValue& value) { return std::string(value.text()); }

inline std::optional<double> numberOf(const FileValue& v) {
    using Type = simdjson::dom::element_type;
    const simdjson::dom::element e = v.element();
    double d = 0;
    switch (e.type()) {
        case Type::DOUBLE:
            d = e.get_double().value_unsafe();
            break;
        case Type::INT64:
            // Beyond 2^53 a double can't hold every integer: 9007199254740993 becomes
            // 9007199254740992.
            d = static_cast<double>(e.get_int64().value_unsafe());
            break;
        case Type::UINT64:
            d = static_cast<double>(e.get_uint64().value_unsafe());
            break;
        case Type::STRING:
            // Returned as numberOfText gives it, past the finite check below.
            return numberOfText(v.text());
        default:
            return std::nullopt;
    }
    if (!std::isfinite(d)) return std::nullopt;
    return d;
}

inline std::optional<std::string_view> textOf(const FileValue& v) {
    if (!v.is_string()) return std::nullopt;
    return v.text();
}

inline std::optional<bool> boolOf(const FileValue& v) {
    if (!v.element().is_bool()) return std::nullopt;
    return v.element().get_bool().value_unsafe();
}

inline std::optional<int> intOf(const FileValue& v) {
    using Type = simdjson::dom::element_type;
    const simdjson::dom::element e = v.element();
    if (e.type() == Type::INT64) {
        const std::int64_t i = e.get_int64().value_unsafe();
        // Checked before the cast, so 2147483648 gives no value instead of a wrapped one.
        if (i < INT_MIN || i > INT_MAX) return std::nullopt;
        return static_cast<int>(i);
    }
    // simdjson uses this type for integers above the int64 range, such as 9223372036854775808,
    // which end here as no value.
    if (e.type() == Type::UINT64) {
        const std::uint64_t u = e.get_uint64().value_unsafe();
        if (u > static_cast<std::uint64_t>(INT_MAX)) return std::nullopt;
        return static_cast<int>(u);
    }
    // Doubles and numeric texts take this path; a bool, null, list or object comes back from
    // numberOf as nothing.
    const auto d = numberOf(v);
    return d ? intOfNumber(*d) : std::nullopt;
}

}  // namespace brightfold::document_parts
