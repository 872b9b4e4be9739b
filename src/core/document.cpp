#include "core/document.hpp"

#include "core/document_dom.hpp"
#include "core/json_text.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <cmath>
#include <memory>
#include <random>
#include <span>
#include <cstddef>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <type_traits>
#include <utility>

namespace brightfold {
namespace {

// Field readers: a value that cannot be read as the field's type leaves the
// field as it was (its default), so a damaged record still loads. The same
// readers decide on writing whether a stored value still holds the field.

void readString(const Json& v, std::string& out) {
    if (v.is_string()) out = v.get<std::string>();
}

void readOptString(const Json& v, std::optional<std::string>& out) {
    if (v.is_string()) out = v.get<std::string>();
}

// A text that is exactly one finite number ("12.5", " 100 ").
std::optional<double> numberOfText(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    if (text.empty() || text.size() > 64) return std::nullopt;
    double d = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), d);
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(d)) return std::nullopt;
    return d;
}

// A finite number, or a text that is exactly one.
std::optional<double> numberOf(const Json& v) {
    if (v.is_number()) {
        const double d = v.get<double>();
        if (!std::isfinite(d)) return std::nullopt;
        return d;
    }
    if (!v.is_string()) return std::nullopt;
    return numberOfText(v.get_ref<const std::string&>());
}

void readNumber(const Json& v, double& out) {
    if (auto d = numberOf(v)) out = *d;
}

void readBool(const Json& v, bool& out) {
    if (v.is_boolean()) out = v.get<bool>();
}

void readOptBool(const Json& v, std::optional<bool>& out) {
    if (v.is_boolean()) out = v.get<bool>();
}

// A whole number that fits an int (15, 15.0 and "15" all read as 15).
void readOptInt(const Json& v, std::optional<int>& out) {
    if (v.is_number_integer()) {
        if (v.is_number_unsigned()) {
            const auto u = v.get<std::uint64_t>();
            if (u <= static_cast<std::uint64_t>(INT_MAX)) out = static_cast<int>(u);
            return;
        }
        const auto i = v.get<std::int64_t>();
        if (i >= INT_MIN && i <= INT_MAX) out = static_cast<int>(i);
        return;
    }
    if (auto d = numberOf(v)) {
        if (*d == std::floor(*d) && *d >= INT_MIN && *d <= INT_MAX) out = static_cast<int>(*d);
    }
}

bool isOneOf(std::string_view key, std::span<const std::string_view> keys) {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

constexpr std::string_view kIncomeKeys[] = {
    "id",     "name",  "emoji",   "amount",    "cadence", "active",   "since",          "until",
    "payday", "rates", "createdAt", "source", "stripeId", "stripeCustomerId", "nameEdited"};
constexpr std::string_view kPaymentKeys[] = {
    "id", "incomeId", "amount", "note", "date", "createdAt", "source", "stripeId"};
constexpr std::string_view kGoalKeys[] = {
    "id", "name", "emoji", "metric", "target", "deadline", "createdAt", "achievedAt"};
constexpr std::string_view kHistoryKeys[] = {"at", "mrr", "note"};
constexpr std::string_view kRateKeys[] = {"from", "amount", "cadence"};
constexpr std::string_view kSettingsKeys[] = {
    "menubarDisplay",    "currency",        "theme",          "firstLaunchDone",
    "notifyGoal",        "notifyMonthly",   "hotkeyEnabled",  "stripeConnected",
    "stripeAutoSync",    "stripeAccountLabel", "stripeTestMode", "stripeLastSyncAt",
    "stripeLastSyncError", "lastRecapMonth"};
constexpr std::string_view kDocumentKeys[] = {
    "version", "incomes", "payments", "goals", "primaryGoalId", "history", "settings",
    "stripeExcluded"};

// ---- values read from a Json tree or straight from a parsed file
//
// The readers below are written once for both: a Json tree (a document handed
// over as Json) and a value of the parsed file (a document read from its text),
// whose records keep their place in the file instead of a copy of their object.

// The members of an object, the entries of a list, and the value as Json.
template <class J>
    requires std::is_same_v<std::remove_cvref_t<J>, Json>
auto members(J& value) { return value.items(); }

template <class J>
    requires std::is_same_v<std::remove_cvref_t<J>, Json>
J& entries(J& value) { return value; }

const Json& jsonValue(const Json& value) { return value; }
Json&& jsonValue(Json&& value) { return std::move(value); }
Json& jsonValue(Json& value) { return value; }
std::string stringOf(const Json& value) { return value.get<std::string>(); }

// Reading a list hands each entry on as the list was handed over: moved out of
// a list given as an rvalue.
template <class J, class T>
decltype(auto) passOn(T& value) {
    if constexpr (std::is_lvalue_reference_v<J>) return static_cast<const T&>(value);
    else return std::move(value);
}

}  // namespace

namespace dom_read {

// A value of a parsed file, with the file its records keep their objects in.
class DomValue {
public:
    DomValue(simdjson::dom::element element, const std::shared_ptr<ParsedFile>& file)
        : element_(element), file_(&file) {}

    bool is_object() const { return type() == Type::OBJECT; }
    bool is_array() const { return type() == Type::ARRAY; }
    bool is_null() const { return type() == Type::NULL_VALUE; }
    bool is_string() const { return type() == Type::STRING; }
    std::string_view text() const { return element_.get_string().value_unsafe(); }
    std::size_t size() const { return element_.get_array().value_unsafe().size(); }

    simdjson::dom::element element() const { return element_; }
    const std::shared_ptr<ParsedFile>& file() const { return *file_; }

    // A stored object for the record read from this value, built when asked for.
    StoredObject stored() const { return StoredObject(*file_, ParsedFile::placeOf(element_)); }

private:
    using Type = simdjson::dom::element_type;
    Type type() const { return element_.type(); }

    simdjson::dom::element element_;
    const std::shared_ptr<ParsedFile>* file_;
};

struct DomMember {
    std::string_view key;
    DomValue value;
};

// The members of an object value (a repeated key comes again; the readers
// look out for it) or the entries of a list value, in the file's order.
template <class Range>
class DomRange {
public:
    DomRange(Range range, const std::shared_ptr<ParsedFile>& file) : range_(range), file_(file) {}

    class iterator {
    public:
        iterator(typename Range::iterator at, const std::shared_ptr<ParsedFile>& file) : at_(at), file_(&file) {}
        auto operator*() const {
            if constexpr (std::is_same_v<Range, simdjson::dom::object>) {
                return DomMember{at_.key(), DomValue(at_.value(), *file_)};
            } else {
                return DomValue(*at_, *file_);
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
    const std::shared_ptr<ParsedFile>& file_;
};

DomRange<simdjson::dom::object> members(const DomValue& value) {
    return {value.element().get_object().value_unsafe(), value.file()};
}
DomRange<simdjson::dom::array> entries(const DomValue& value) {
    return {value.element().get_array().value_unsafe(), value.file()};
}
Json jsonValue(const DomValue& value) { return jsonOf(value.element()); }
std::string stringOf(const DomValue& value) { return std::string(value.text()); }

// The field readers, with the same outcome as for the value's Json.

void readString(const DomValue& v, std::string& out) {
    if (v.is_string()) out = v.text();
}

void readOptString(const DomValue& v, std::optional<std::string>& out) {
    if (v.is_string()) out = std::string(v.text());
}

std::optional<double> numberOf(const DomValue& v) {
    using Type = simdjson::dom::element_type;
    const simdjson::dom::element e = v.element();
    double d = 0;
    switch (e.type()) {
        case Type::DOUBLE: d = e.get_double().value_unsafe(); break;
        case Type::INT64: d = static_cast<double>(e.get_int64().value_unsafe()); break;
        case Type::UINT64: d = static_cast<double>(e.get_uint64().value_unsafe()); break;
        case Type::STRING: return numberOfText(v.text());
        default: return std::nullopt;
    }
    if (!std::isfinite(d)) return std::nullopt;
    return d;
}

void readNumber(const DomValue& v, double& out) {
    if (auto d = numberOf(v)) out = *d;
}

void readBool(const DomValue& v, bool& out) {
    if (v.element().is_bool()) out = v.element().get_bool().value_unsafe();
}

void readOptBool(const DomValue& v, std::optional<bool>& out) {
    if (v.element().is_bool()) out = v.element().get_bool().value_unsafe();
}

void readOptInt(const DomValue& v, std::optional<int>& out) {
    using Type = simdjson::dom::element_type;
    const simdjson::dom::element e = v.element();
    if (e.type() == Type::INT64) {
        const std::int64_t i = e.get_int64().value_unsafe();
        if (i >= INT_MIN && i <= INT_MAX) out = static_cast<int>(i);
        return;
    }
    if (e.type() == Type::UINT64) {
        const std::uint64_t u = e.get_uint64().value_unsafe();
        if (u <= static_cast<std::uint64_t>(INT_MAX)) out = static_cast<int>(u);
        return;
    }
    if (auto d = numberOf(v)) {
        if (*d == std::floor(*d) && *d >= INT_MIN && *d <= INT_MAX) out = static_cast<int>(*d);
    }
}

}  // namespace dom_read

namespace {

using dom_read::DomValue;

// The place of `key` in `keys`, for the readers' cases; a key that is not
// there does not compile.
template <std::size_t N>
consteval std::size_t keyAt(const std::string_view (&keys)[N], std::string_view key) {
    for (std::size_t i = 0; i < N; ++i)
        if (keys[i] == key) return i;
    throw "not a known key";
}

template <class V>
constexpr bool kFromFile = std::is_same_v<std::remove_cvref_t<V>, DomValue>;

// Which of `keys` `key` is (keys.size() when none), noting in `seen` the keys
// met so far: a key met twice sets `repeated` (a file's object may repeat a
// key; its Json keeps the first place and the last value, and so must its
// record, which the readers then read from that Json).
class KeySeen {
public:
    std::size_t operator()(std::string_view key, std::span<const std::string_view> keys) {
        for (std::size_t i = 0; i < keys.size(); ++i) {
            if (keys[i] == key) {
                const std::uint32_t bit = std::uint32_t{1} << i;
                if (seen_ & bit) repeated = true;
                seen_ |= bit;
                return i;
            }
        }
        return keys.size();
    }
    bool repeated = false;

private:
    std::uint32_t seen_ = 0;
};

template <class V>
void readRates(const V& v, std::optional<std::vector<RateChange>>& out);

// Reads a record of type T from `value` (an object): its typed fields and
// unknown keys by `fields`, then its stored object. An object of the file
// keeps its place there; one whose keys repeat is read from its Json.
template <class T, class V, class Fields>
T readRecord(V&& value, Fields fields) {
    T record;
    if (!value.is_object()) return record;
    KeySeen seen;
    for (auto&& [k, v] : members(value)) fields(record, seen, k, v);
    if constexpr (kFromFile<V>) {
        if (seen.repeated) return readRecord<T>(jsonValue(value), fields);
        record.stored = value.stored();
    } else {
        record.stored = std::forward<V>(value);
    }
    return record;
}

// Keys a record does not know are kept in `extra`, first place and last value.
template <class V>
void keepUnknown(Json& extra, std::string_view key, const V& value) {
    extra[key] = jsonValue(value);
}

template <class V>
RateChange readRate(V&& value) {
    return readRecord<RateChange>(std::forward<V>(value), [](RateChange& r, KeySeen& seen, std::string_view k,
                                                             const auto& v) {
        switch (seen(k, kRateKeys)) {
            case keyAt(kRateKeys, "from"): readString(v, r.from); break;
            case keyAt(kRateKeys, "amount"): readNumber(v, r.amount); break;
            case keyAt(kRateKeys, "cadence"): readString(v, r.cadence); break;
            default: keepUnknown(r.extra, k, v);
        }
    });
}

// The rate history: its object entries. An entry that is not an object carries
// no rate; it stays in the stored list and is written back with it.
template <class V>
void readRates(const V& v, std::optional<std::vector<RateChange>>& out) {
    if (!v.is_array()) return;
    std::vector<RateChange> rates;
    rates.reserve(v.size());
    for (auto&& r : entries(v)) {
        if (r.is_object()) rates.push_back(readRate(r));
    }
    out = std::move(rates);
}

template <class V>
Income readIncome(V&& value) {
    return readRecord<Income>(std::forward<V>(value), [](Income& in, KeySeen& seen, std::string_view k,
                                                         const auto& v) {
        switch (seen(k, kIncomeKeys)) {
            case keyAt(kIncomeKeys, "id"): readString(v, in.id); break;
            case keyAt(kIncomeKeys, "name"): readString(v, in.name); break;
            case keyAt(kIncomeKeys, "emoji"): readString(v, in.emoji); break;
            case keyAt(kIncomeKeys, "amount"): readNumber(v, in.amount); break;
            case keyAt(kIncomeKeys, "cadence"): readString(v, in.cadence); break;
            case keyAt(kIncomeKeys, "active"): readBool(v, in.active); break;
            case keyAt(kIncomeKeys, "since"): readOptString(v, in.since); break;
            case keyAt(kIncomeKeys, "until"): readOptString(v, in.until); break;
            case keyAt(kIncomeKeys, "payday"): readOptInt(v, in.payday); break;
            case keyAt(kIncomeKeys, "rates"): readRates(v, in.rates); break;
            case keyAt(kIncomeKeys, "createdAt"): readString(v, in.createdAt); break;
            case keyAt(kIncomeKeys, "source"): readOptString(v, in.source); break;
            case keyAt(kIncomeKeys, "stripeId"): readOptString(v, in.stripeId); break;
            case keyAt(kIncomeKeys, "stripeCustomerId"): readOptString(v, in.stripeCustomerId); break;
            case keyAt(kIncomeKeys, "nameEdited"): readOptBool(v, in.nameEdited); break;
            default: keepUnknown(in.extra, k, v);
        }
    });
}

template <class V>
Payment readPayment(V&& value) {
    return readRecord<Payment>(std::forward<V>(value), [](Payment& p, KeySeen& seen, std::string_view k,
                                                          const auto& v) {
        switch (seen(k, kPaymentKeys)) {
            case keyAt(kPaymentKeys, "id"): readString(v, p.id); break;
            case keyAt(kPaymentKeys, "incomeId"): readOptString(v, p.incomeId); break;
            case keyAt(kPaymentKeys, "amount"): readNumber(v, p.amount); break;
            case keyAt(kPaymentKeys, "note"): readString(v, p.note); break;
            case keyAt(kPaymentKeys, "date"): readString(v, p.date); break;
            case keyAt(kPaymentKeys, "createdAt"): readString(v, p.createdAt); break;
            case keyAt(kPaymentKeys, "source"): readOptString(v, p.source); break;
            case keyAt(kPaymentKeys, "stripeId"): readOptString(v, p.stripeId); break;
            default: keepUnknown(p.extra, k, v);
        }
    });
}

template <class V>
Goal readGoal(V&& value) {
    return readRecord<Goal>(std::forward<V>(value), [](Goal& g, KeySeen& seen, std::string_view k, const auto& v) {
        switch (seen(k, kGoalKeys)) {
            case keyAt(kGoalKeys, "id"): readString(v, g.id); break;
            case keyAt(kGoalKeys, "name"): readString(v, g.name); break;
            case keyAt(kGoalKeys, "emoji"): readString(v, g.emoji); break;
            case keyAt(kGoalKeys, "metric"): readString(v, g.metric); break;
            case keyAt(kGoalKeys, "target"): readNumber(v, g.target); break;
            case keyAt(kGoalKeys, "deadline"): readOptString(v, g.deadline); break;
            case keyAt(kGoalKeys, "createdAt"): readString(v, g.createdAt); break;
            case keyAt(kGoalKeys, "achievedAt"): readOptString(v, g.achievedAt); break;
            default: keepUnknown(g.extra, k, v);
        }
    });
}

template <class V>
HistoryEntry readHistoryEntry(V&& value) {
    return readRecord<HistoryEntry>(std::forward<V>(value), [](HistoryEntry& h, KeySeen& seen, std::string_view k,
                                                               const auto& v) {
        switch (seen(k, kHistoryKeys)) {
            case keyAt(kHistoryKeys, "at"): readString(v, h.at); break;
            case keyAt(kHistoryKeys, "mrr"): readNumber(v, h.mrr); break;
            case keyAt(kHistoryKeys, "note"): readString(v, h.note); break;
            default: keepUnknown(h.extra, k, v);
        }
    });
}

template <class V>
Settings readSettings(V&& value) {
    return readRecord<Settings>(std::forward<V>(value), [](Settings& s, KeySeen& seen, std::string_view k,
                                                           const auto& v) {
        switch (seen(k, kSettingsKeys)) {
            case keyAt(kSettingsKeys, "menubarDisplay"): readString(v, s.menubarDisplay); break;
            case keyAt(kSettingsKeys, "currency"): readString(v, s.currency); break;
            case keyAt(kSettingsKeys, "theme"): readString(v, s.theme); break;
            case keyAt(kSettingsKeys, "firstLaunchDone"): readBool(v, s.firstLaunchDone); break;
            case keyAt(kSettingsKeys, "notifyGoal"): readBool(v, s.notifyGoal); break;
            case keyAt(kSettingsKeys, "notifyMonthly"): readBool(v, s.notifyMonthly); break;
            case keyAt(kSettingsKeys, "hotkeyEnabled"): readBool(v, s.hotkeyEnabled); break;
            case keyAt(kSettingsKeys, "stripeConnected"): readBool(v, s.stripeConnected); break;
            case keyAt(kSettingsKeys, "stripeAutoSync"): readBool(v, s.stripeAutoSync); break;
            case keyAt(kSettingsKeys, "stripeAccountLabel"): readOptString(v, s.stripeAccountLabel); break;
            case keyAt(kSettingsKeys, "stripeTestMode"): readOptBool(v, s.stripeTestMode); break;
            case keyAt(kSettingsKeys, "stripeLastSyncAt"): readOptString(v, s.stripeLastSyncAt); break;
            case keyAt(kSettingsKeys, "stripeLastSyncError"): readOptString(v, s.stripeLastSyncError); break;
            case keyAt(kSettingsKeys, "lastRecapMonth"): readOptString(v, s.lastRecapMonth); break;
            default: keepUnknown(s.extra, k, v);
        }
    });
}

// Reads a list of records: objects become records, other entries are kept
// aside in `unreadable[key]` with their positions; a value that is not a list
// is kept there whole.
template <class T, class V, class Read>
std::vector<T> readList(V&& v, const char* key, Json& unreadable, Read read) {
    std::vector<T> out;
    if (v.is_null()) return out;
    if (!v.is_array()) {
        unreadable[key] = jsonValue(passOn<V>(v));
        return out;
    }
    out.reserve(v.size());
    std::size_t i = 0;
    for (auto&& item : entries(v)) {
        if (item.is_object()) {
            out.push_back(read(passOn<V>(item)));
        } else {
            if (!unreadable.contains(key)) unreadable[key] = Json::array();
            unreadable[key].push_back(Json{{"at", i}, {"value", jsonValue(item)}});
        }
        ++i;
    }
    return out;
}

// Whether `object` repeats a key.
bool repeatsKey(const DomValue& object) {
    std::vector<std::string_view> keys;
    for (auto&& [k, v] : members(object)) keys.push_back(k);
    std::sort(keys.begin(), keys.end());
    return std::adjacent_find(keys.begin(), keys.end()) != keys.end();
}

// Writes a list and puts back what could not be read from it, each entry at
// its stored position (or at the end when the list has become shorter).
Json writeList(Json list, const DataDocument& doc, const char* key) {
    if (!doc.unreadable.is_object() || !doc.unreadable.contains(key)) return list;
    const Json& kept = doc.unreadable[key];
    if (!kept.is_array()) return list.empty() ? kept : list;
    Json out = Json::array();
    std::size_t next = 0;  // next entry of `list`
    for (const Json& entry : kept) {
        const std::size_t at = entry.value("at", std::size_t{0});
        while (out.size() < at && next < list.size()) out.push_back(std::move(list[next++]));
        out.push_back(entry.value("value", Json()));
    }
    while (next < list.size()) out.push_back(std::move(list[next++]));
    return out;
}

// ---- writing one record ------------------------------------------------
//
// A record is written over its stored object, so keys keep their stored order
// and unchanged values their stored form. A field is replaced only when its
// stored value no longer reads as the typed value; a field the stored object
// lacks is added when the record always carries it (or, for an optional field,
// when it holds a value). RecordFields works out the fields to write without
// copying a stored value; they are then written as text or built into a Json.

struct FieldOut {
    enum class Kind { Stored, Text, Number, Integer, Boolean, Null, Rates };
    std::string_view key;
    Kind kind = Kind::Stored;
    const Json* stored = nullptr;  // Stored; for Rates, the stored list (or nullptr)
    const std::string* text = nullptr;
    const std::vector<RateChange>* rates = nullptr;
    double number = 0;
    int integer = 0;
    bool boolean = false;
    bool decided = false;  // asked for by a field's rule
};

FieldOut storedField(std::string_view key, const Json& value) {
    FieldOut f;
    f.key = key;
    f.stored = &value;
    return f;
}

FieldOut typedField(std::string_view key, const std::string& value) {
    FieldOut f{key, FieldOut::Kind::Text};
    f.text = &value;
    return f;
}

FieldOut typedField(std::string_view key, double value) {
    FieldOut f{key, FieldOut::Kind::Number};
    f.number = value;
    return f;
}

FieldOut typedField(std::string_view key, int value) {
    FieldOut f{key, FieldOut::Kind::Integer};
    f.integer = value;
    return f;
}

FieldOut typedField(std::string_view key, bool value) {
    FieldOut f{key, FieldOut::Kind::Boolean};
    f.boolean = value;
    return f;
}

bool sameRates(const Json& stored, const std::optional<std::vector<RateChange>>& rates);

class RecordFields {
public:
    RecordFields(std::vector<FieldOut>& fields, const Json& stored, const Json& extra,
                 std::span<const std::string_view> known)
        : fields_(fields), extra_(extra), known_(known) {
        fields_.clear();
        if (!stored.is_object()) return;
        // Every stored key for now; finish() drops the unknown ones that
        // `extra` no longer holds.
        for (auto it = stored.begin(); it != stored.end(); ++it) fields_.push_back(storedField(it.key(), *it));
    }

    // The stored value of a known field (each field is decided once, so it
    // is still the stored one when asked).
    const Json* stored(std::string_view key) {
        const std::size_t i = find(key);
        return i == kNone ? nullptr : fields_[i].stored;
    }

    // Each rule below looks its key up once and decides in that place.
    void text(std::string_view key, const std::string& value, const std::string& fallback) {
        const std::size_t at = find(key);
        if (at != kNone) {
            const auto* t = fields_[at].stored->get_ptr<const std::string*>();
            if ((t ? *t : fallback) == value) return;
        }
        place(at, typedField(key, value));
    }

    void optText(std::string_view key, const std::optional<std::string>& value, bool nullWhenNone = false) {
        const std::size_t at = find(key);
        if (at != kNone) {
            const auto* t = fields_[at].stored->get_ptr<const std::string*>();
            if (t ? (value && *value == *t) : !value) return;
        }
        placeOptional(at, key, value, nullWhenNone);
    }

    template <class T, class Read>
    void field(std::string_view key, const T& value, const T& fallback, Read read) {
        const std::size_t at = find(key);
        if (at != kNone) {
            T before = fallback;
            read(*fields_[at].stored, before);
            if (before == value) return;
        }
        place(at, typedField(key, value));
    }

    template <class T, class Read>
    void optional(std::string_view key, const std::optional<T>& value, Read read) {
        const std::size_t at = find(key);
        if (at != kNone) {
            std::optional<T> before;
            read(*fields_[at].stored, before);
            if (before == value) return;
        }
        placeOptional(at, key, value, false);
    }

    void set(FieldOut field) { place(find(field.key), field); }

    // The rate history is written in a form of its own; stored entries that
    // are not rates stay in the list.
    void rates(std::string_view key, const std::optional<std::vector<RateChange>>& rates) {
        const Json* before = stored(key);
        if (before && sameRates(*before, rates)) return;
        if (!rates) {
            erase(key);
            return;
        }
        FieldOut f{key, FieldOut::Kind::Rates};
        f.rates = &*rates;
        f.stored = before;
        set(f);
    }

    void erase(std::string_view key) {
        const std::size_t i = find(key);
        if (i != kNone) fields_.erase(fields_.begin() + static_cast<std::ptrdiff_t>(i));
    }

    void finish() {
        // Unknown keys: what `extra` holds now, in place; keys dropped from
        // `extra` are dropped from the record. A field no rule asked for is
        // one the record does not know.
        std::erase_if(fields_, [&](const FieldOut& f) {
            return !f.decided && !isOneOf(f.key, known_) && !(extra_.is_object() && extra_.contains(f.key));
        });
        if (!extra_.is_object()) return;
        for (auto it = extra_.begin(); it != extra_.end(); ++it) {
            if (!isOneOf(it.key(), known_)) set(storedField(it.key(), it.value()));
        }
    }

private:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    // Writes `field` at `at` (where its key is), or after the others.
    void place(std::size_t at, FieldOut field) {
        field.decided = true;
        if (at == kNone) {
            fields_.push_back(field);
        } else {
            field.key = fields_[at].key;
            fields_[at] = field;
        }
    }

    template <class T>
    void placeOptional(std::size_t at, std::string_view key, const std::optional<T>& value, bool nullWhenNone) {
        if (value) place(at, typedField(key, *value));
        else if (nullWhenNone) place(at, FieldOut{key, FieldOut::Kind::Null});
        else if (at != kNone) fields_.erase(fields_.begin() + static_cast<std::ptrdiff_t>(at));
    }

    // Fields are asked for mostly in stored order: the search starts after
    // the last one found.
    std::size_t find(std::string_view key) {
        const std::size_t n = fields_.size();
        for (std::size_t step = 0; step < n; ++step) {
            std::size_t i = next_ + step;
            if (i >= n) i -= n;
            if (fields_[i].key == key) {
                next_ = i + 1 < n ? i + 1 : 0;
                fields_[i].decided = true;
                return i;
            }
        }
        return kNone;
    }

    std::vector<FieldOut>& fields_;
    const Json& extra_;
    std::span<const std::string_view> known_;
    std::size_t next_ = 0;
};

}  // namespace

// ---- reading -----------------------------------------------------------

RateChange rateChangeFromJson(const Json& value) { return readRate(value); }
Income incomeFromJson(const Json& value) { return readIncome(value); }
Payment paymentFromJson(const Json& value) { return readPayment(value); }
Goal goalFromJson(const Json& value) { return readGoal(value); }
HistoryEntry historyEntryFromJson(const Json& value) { return readHistoryEntry(value); }
Settings settingsFromJson(const Json& value) { return readSettings(value); }

DataDocument defaultDocument() { return DataDocument{}; }

namespace {

template <class V>
DataDocument normalize(V&& stored) {
    DataDocument doc;
    // Nothing stored (or a falsy value) gives the default document. A value
    // that is not an object holds no document either.
    if (!stored.is_object()) return doc;
    if constexpr (kFromFile<V>) {
        // A repeated key keeps its first place and its last value: read from
        // the Json, which has them so.
        if (repeatsKey(stored)) return normalize(jsonValue(stored));
    }

    // The lists of incomes under either name, read after the others.
    using Held = std::conditional_t<kFromFile<V>, std::optional<DomValue>,
                                    std::conditional_t<std::is_const_v<std::remove_reference_t<V>>, const Json*, Json*>>;
    Held incomes{};
    Held clients{};
    for (auto&& [k, v] : members(stored)) {
        if (k == "version") {
            doc.version = jsonValue(passOn<V>(v));
        } else if (k == "incomes") {
            if constexpr (kFromFile<V>) incomes = v;
            else incomes = &v;
        } else if (k == "clients") {
            // incomes of older versions; the key itself is dropped
            if constexpr (kFromFile<V>) clients = v;
            else clients = &v;
        } else if (k == "payments") {
            doc.payments = readList<Payment>(passOn<V>(v), "payments", doc.unreadable,
                                           [](auto&& item) { return readPayment(std::forward<decltype(item)>(item)); });
        } else if (k == "goals") {
            doc.goals = readList<Goal>(passOn<V>(v), "goals", doc.unreadable,
                                       [](auto&& item) { return readGoal(std::forward<decltype(item)>(item)); });
        } else if (k == "primaryGoalId") {
            if (v.is_string()) doc.primaryGoalId = stringOf(v);
            else if (!v.is_null()) doc.storedPrimaryGoalId = jsonValue(passOn<V>(v));
        } else if (k == "history") {
            doc.history =
                readList<HistoryEntry>(passOn<V>(v), "history", doc.unreadable, [](auto&& item) {
                    return readHistoryEntry(std::forward<decltype(item)>(item));
                });
        } else if (k == "settings") {
            doc.settings = readSettings(passOn<V>(v));
        } else if (k == "stripeExcluded") {
            if (v.is_array()) {
                std::vector<std::string> ids;
                std::size_t i = 0;
                for (auto&& id : entries(v)) {
                    if (id.is_string()) {
                        ids.push_back(stringOf(id));
                    } else {
                        if (!doc.unreadable.contains("stripeExcluded"))
                            doc.unreadable["stripeExcluded"] = Json::array();
                        doc.unreadable["stripeExcluded"].push_back(Json{{"at", i}, {"value", jsonValue(id)}});
                    }
                    ++i;
                }
                doc.stripeExcluded = std::move(ids);
            } else if (!v.is_null()) {
                doc.unreadable["stripeExcluded"] = jsonValue(passOn<V>(v));
            }
        } else {
            doc.extra[k] = jsonValue(passOn<V>(v));
        }
    }

    auto source = (incomes && !incomes->is_null()) ? incomes : clients;
    if (source) {
        doc.incomes = readList<Income>(passOn<V>(*source), "incomes", doc.unreadable, [](auto&& v) {
            Income in = readIncome(std::forward<decltype(v)>(v));
            // fields of the older version
            for (const char* key : {"isClient", "kind"}) {
                if (in.extra.erase(key) != 0) in.stored.erase(key);
            }
            return in;
        });
    }
    return doc;
}

}  // namespace

DataDocument normalizeDocument(const Json& stored) { return normalize(stored); }
DataDocument normalizeDocument(Json&& stored) { return normalize(std::move(stored)); }
DataDocument normalizeDocument(simdjson::dom::element stored, const std::shared_ptr<ParsedFile>& file) {
    return normalize(DomValue(stored, file));
}

// ---- writing -----------------------------------------------------------

namespace {

const Income kIncomeDefaults{};
const Payment kPaymentDefaults{};
const Goal kGoalDefaults{};
const HistoryEntry kHistoryDefaults{};
const Settings kSettingsDefaults{};
const RateChange kRateDefaults{};

// Whether rateChangeFromJson(object) == rate, without building the record.
bool sameRate(const Json& object, const RateChange& rate) {
    if (!(rate.stored == object) || !rate.extra.is_object()) return false;
    const auto text = [&](const char* key, const std::string& fallback) -> const std::string& {
        auto it = object.find(key);
        const std::string* t = it != object.end() ? it->get_ptr<const std::string*>() : nullptr;
        return t ? *t : fallback;
    };
    if (text("from", kRateDefaults.from) != rate.from) return false;
    if (text("cadence", kRateDefaults.cadence) != rate.cadence) return false;
    double amount = kRateDefaults.amount;
    if (auto it = object.find("amount"); it != object.end()) readNumber(*it, amount);
    if (amount != rate.amount) return false;
    // `extra`: the keys a rate does not know, in stored order.
    auto extra = rate.extra.begin();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (isOneOf(it.key(), kRateKeys)) continue;
        if (extra == rate.extra.end() || extra.key() != it.key() || !(extra.value() == it.value()))
            return false;
        ++extra;
    }
    return extra == rate.extra.end();
}

// Whether the stored rate history still reads as `rates` (see readRates).
bool sameRates(const Json& stored, const std::optional<std::vector<RateChange>>& rates) {
    if (!stored.is_array()) return !rates;
    if (!rates) return false;
    std::size_t next = 0;
    for (const Json& entry : stored) {
        if (!entry.is_object()) continue;
        if (next == rates->size() || !sameRate(entry, (*rates)[next])) return false;
        ++next;
    }
    return next == rates->size();
}

std::span<const std::string_view> knownKeys(const RateChange&) { return kRateKeys; }
std::span<const std::string_view> knownKeys(const Income&) { return kIncomeKeys; }
std::span<const std::string_view> knownKeys(const Payment&) { return kPaymentKeys; }
std::span<const std::string_view> knownKeys(const Goal&) { return kGoalKeys; }
std::span<const std::string_view> knownKeys(const HistoryEntry&) { return kHistoryKeys; }
std::span<const std::string_view> knownKeys(const Settings&) { return kSettingsKeys; }

template <class Fields>
void describe(Fields& w, const RateChange& rate) {
    w.text("from", rate.from, kRateDefaults.from);
    w.field("amount", rate.amount, kRateDefaults.amount, readNumber);
    w.text("cadence", rate.cadence, kRateDefaults.cadence);
}

template <class Fields>
void describe(Fields& w, const Income& income) {
    const Income& d = kIncomeDefaults;
    w.text("id", income.id, d.id);
    w.text("name", income.name, d.name);
    w.text("emoji", income.emoji, d.emoji);
    w.field("amount", income.amount, d.amount, readNumber);
    w.text("cadence", income.cadence, d.cadence);
    w.field("active", income.active, d.active, readBool);
    w.optText("since", income.since);
    w.optText("until", income.until);
    w.optional("payday", income.payday, readOptInt);
    w.rates("rates", income.rates);
    w.text("createdAt", income.createdAt, d.createdAt);
    w.optText("source", income.source);
    w.optText("stripeId", income.stripeId);
    w.optText("stripeCustomerId", income.stripeCustomerId);
    w.optional("nameEdited", income.nameEdited, readOptBool);
}

template <class Fields>
void describe(Fields& w, const Payment& payment) {
    const Payment& d = kPaymentDefaults;
    w.text("id", payment.id, d.id);
    w.optText("incomeId", payment.incomeId, /*nullWhenNone=*/true);
    w.field("amount", payment.amount, d.amount, readNumber);
    w.text("note", payment.note, d.note);
    w.text("date", payment.date, d.date);
    w.text("createdAt", payment.createdAt, d.createdAt);
    w.optText("source", payment.source);
    w.optText("stripeId", payment.stripeId);
}

template <class Fields>
void describe(Fields& w, const Goal& goal) {
    const Goal& d = kGoalDefaults;
    w.text("id", goal.id, d.id);
    w.text("name", goal.name, d.name);
    w.text("emoji", goal.emoji, d.emoji);
    w.text("metric", goal.metric, d.metric);
    w.field("target", goal.target, d.target, readNumber);
    w.optText("deadline", goal.deadline);
    w.text("createdAt", goal.createdAt, d.createdAt);
    w.optText("achievedAt", goal.achievedAt);
}

template <class Fields>
void describe(Fields& w, const HistoryEntry& entry) {
    const HistoryEntry& d = kHistoryDefaults;
    w.text("at", entry.at, d.at);
    w.field("mrr", entry.mrr, d.mrr, readNumber);
    w.text("note", entry.note, d.note);
}

template <class Fields>
void describe(Fields& w, const Settings& s) {
    const Settings& d = kSettingsDefaults;
    w.text("menubarDisplay", s.menubarDisplay, d.menubarDisplay);
    w.text("currency", s.currency, d.currency);
    w.text("theme", s.theme, d.theme);
    w.field("firstLaunchDone", s.firstLaunchDone, d.firstLaunchDone, readBool);
    w.field("notifyGoal", s.notifyGoal, d.notifyGoal, readBool);
    w.field("notifyMonthly", s.notifyMonthly, d.notifyMonthly, readBool);
    w.field("hotkeyEnabled", s.hotkeyEnabled, d.hotkeyEnabled, readBool);
    w.field("stripeConnected", s.stripeConnected, d.stripeConnected, readBool);
    w.field("stripeAutoSync", s.stripeAutoSync, d.stripeAutoSync, readBool);
    w.optText("stripeAccountLabel", s.stripeAccountLabel);
    w.optional("stripeTestMode", s.stripeTestMode, readOptBool);
    w.optText("stripeLastSyncAt", s.stripeLastSyncAt);
    w.optText("stripeLastSyncError", s.stripeLastSyncError);
    w.optText("lastRecapMonth", s.lastRecapMonth);
}

template <class Record>
void collect(std::vector<FieldOut>& fields, const Record& record) {
    RecordFields w(fields, *record.stored, record.extra, knownKeys(record));
    describe(w, record);
    w.finish();
}

// ---- the values a record's text is made from

// Flattens what a record is written from into bytes: the layout, the stored
// object's number, the unknown keys, then every field describe() names, in
// its order (rates with their own stored objects and unknown keys). Two
// records of a type with the same bytes are written as the same text. Every
// field a record writes is named by describe(), so none can be left out here.
//
// The bytes go to a buffer reused from record to record, so that finding a
// record unchanged is one comparison of two short runs of bytes. Its members
// are a few instructions each, called a dozen times per record in every
// save: they are forced inline, as they cost more as calls than as code.
class Flattened {
public:
    // Writes over `buffer` from its start, growing it as needed.
    explicit Flattened(std::string& buffer) : buffer_(buffer) {}

    std::string_view bytes() const { return {buffer_.data(), size_}; }

    [[gnu::always_inline]] void record(const StoredObject& stored, const Json& extra) {
        raw(stored.number());
        if (extra.is_object() && extra.empty()) {
            raw('\0');
        } else {
            raw('\1');
            text(extra.dump(-1, ' ', false, Json::error_handler_t::replace));
        }
    }

    [[gnu::always_inline]] void text(std::string_view, const std::string& value,
                                     const std::string&) {
        text(value);
    }
    [[gnu::always_inline]] void optText(std::string_view, const std::optional<std::string>& value,
                                        bool = false) {
        raw(value.has_value());
        if (value) text(*value);
    }
    template <class T, class Read>
    [[gnu::always_inline]] void field(std::string_view, const T& value, const T&, Read) {
        raw(value);
    }
    template <class T, class Read>
    [[gnu::always_inline]] void optional(std::string_view, const std::optional<T>& value, Read) {
        raw(value.has_value());
        if (value) raw(*value);
    }
    void rates(std::string_view, const std::optional<std::vector<RateChange>>& rates);

    template <class T>
    [[gnu::always_inline]] void raw(const T& value) {
        static_assert(std::is_trivially_copyable_v<T>);
        put(&value, sizeof value);
    }

private:
    [[gnu::always_inline]] void text(std::string_view value) {
        raw(value.size());
        put(value.data(), value.size());
    }

    // Short pieces, many per record: copied without std::string's appends,
    // which check and grow on every call.
    [[gnu::always_inline]] void put(const void* data, std::size_t size) {
        if (buffer_.size() - size_ < size)
            buffer_.resize(std::max(2 * buffer_.size(), size_ + size + 256));
        std::memcpy(buffer_.data() + size_, data, size);
        size_ += size;
    }

    std::string& buffer_;
    std::size_t size_ = 0;
};

void Flattened::rates(std::string_view, const std::optional<std::vector<RateChange>>& rates) {
    raw(rates.has_value());
    if (!rates) return;
    raw(rates->size());
    for (const RateChange& rate : *rates) {
        record(rate.stored, rate.extra);
        describe(*this, rate);
    }
}

// The values of `record` written in the layout `indent`, `depth`.
template <class Record>
void flatten(Flattened& values, const Record& record, int indent, int depth) {
    values.raw(indent);
    values.raw(depth);
    values.record(record.stored, record.extra);
    describe(values, record);
}

// ---- as a Json tree

Json fieldJson(const FieldOut& f) {
    switch (f.kind) {
        case FieldOut::Kind::Stored: return *f.stored;
        case FieldOut::Kind::Text: return *f.text;
        case FieldOut::Kind::Number: return f.number;
        case FieldOut::Kind::Integer: return f.integer;
        case FieldOut::Kind::Boolean: return f.boolean;
        case FieldOut::Kind::Null: return nullptr;
        case FieldOut::Kind::Rates: {
            Json rates = Json::array();
            for (const RateChange& r : *f.rates) rates.push_back(toJson(r));
            if (f.stored && f.stored->is_array()) {
                for (const Json& entry : *f.stored)
                    if (!entry.is_object()) rates.push_back(entry);
            }
            return rates;
        }
    }
    return nullptr;
}

template <class Record>
Json recordJson(const Record& record) {
    std::vector<FieldOut> fields;
    collect(fields, record);
    Json out = Json::object();
    auto& members = static_cast<Json::object_t::Container&>(out.get_ref<Json::object_t&>());
    members.reserve(fields.size());
    for (const FieldOut& f : fields) members.emplace_back(std::string(f.key), fieldJson(f));
    return out;
}

// ---- as text

// What the records written afresh by a save keep of it, in buffers that grow
// from one to the next, so that what is kept is copied once. Records refer to
// a buffer by place, not by address.
class KeptBuffers {
public:
    KeptBytes keep(std::string_view bytes) {
        constexpr std::size_t kLargestBuffer = std::size_t{4} << 20;
        if (!buffer_ || buffer_->capacity() - buffer_->size() < bytes.size()) {
            buffer_ = std::make_shared<std::string>();
            buffer_->reserve(std::max(next_, bytes.size()));
            next_ = std::min(next_ * 2, kLargestBuffer);
        }
        const std::size_t at = buffer_->size();
        buffer_->append(bytes);
        return {buffer_, at, bytes.size()};
    }

    // Frees the room the last buffer has left, when it is much.
    void giveBackRoom() {
        if (buffer_ && buffer_->capacity() - buffer_->size() > buffer_->size() / 4 + 4096)
            buffer_->shrink_to_fit();
    }

private:
    std::shared_ptr<std::string> buffer_;
    std::size_t next_ = std::size_t{64} << 10;
};

// Field lists reused from record to record (one for the record, one for the
// rates inside an income), and what the save keeps.
struct Scratch {
    std::vector<FieldOut> record;
    std::vector<FieldOut> rate;
    std::string values;  // the flattened values of the record being written
    // The values and the texts apart, so that the texts of records written
    // one after the other lie one after the other.
    KeptBuffers keptValues;
    KeptBuffers keptTexts;
};

void writeFields(JsonTextWriter& w, const std::vector<FieldOut>& fields, Scratch& scratch);

// A record with a written text is written as that text while its values are
// the ones the text was made from, else afresh (and the text kept for next time).
template <class Record>
void writeRecord(JsonTextWriter& w, const Record& record, Scratch& scratch) {
    if constexpr (requires { record.written; }) {
        WrittenText& written = record.written;
        Flattened flattened(scratch.values);
        flatten(flattened, record, w.indent(), w.depth());
        const std::string_view values = flattened.bytes();
        if (values == written.values()) {
            w.keptValue(written.separated(), written.separatorSize());
            return;
        }
        const std::size_t from = w.size();
        collect(scratch.record, record);
        writeFields(w, scratch.record, scratch);
        const std::string_view separated = w.since(from);  // the separator, then '{'
        written = WrittenText(scratch.keptValues.keep(values), scratch.keptTexts.keep(separated),
                              separated.find('{'));
    } else {
        collect(scratch.rate, record);
        writeFields(w, scratch.rate, scratch);
    }
}

void writeRecord(JsonTextWriter& w, const std::string& id, Scratch&) { w.text(id); }

void writeFields(JsonTextWriter& w, const std::vector<FieldOut>& fields, Scratch& scratch) {
    w.beginObject();
    for (const FieldOut& f : fields) {
        w.key(f.key);
        switch (f.kind) {
            case FieldOut::Kind::Stored: w.value(*f.stored); break;
            case FieldOut::Kind::Text: w.text(*f.text); break;
            case FieldOut::Kind::Number: w.number(f.number); break;
            case FieldOut::Kind::Integer: w.integer(f.integer); break;
            case FieldOut::Kind::Boolean: w.boolean(f.boolean); break;
            case FieldOut::Kind::Null: w.null(); break;
            case FieldOut::Kind::Rates:
                w.beginArray();
                for (const RateChange& r : *f.rates) writeRecord(w, r, scratch);
                if (f.stored && f.stored->is_array()) {
                    for (const Json& entry : *f.stored)
                        if (!entry.is_object()) w.value(entry);
                }
                w.endArray();
                break;
        }
    }
    w.endObject();
}

const Json* unreadableList(const DataDocument& doc, const char* key) {
    if (!doc.unreadable.is_object()) return nullptr;
    auto it = doc.unreadable.find(key);
    return it == doc.unreadable.end() ? nullptr : &*it;
}

// A list with what could not be read from it put back, as writeList does.
template <class Record>
void writeListText(JsonTextWriter& w, const std::vector<Record>& list, const DataDocument& doc,
                   const char* key, Scratch& scratch) {
    w.key(key);
    const Json* kept = unreadableList(doc, key);
    if (kept && !kept->is_array()) {
        if (list.empty()) {
            w.value(*kept);
            return;
        }
        kept = nullptr;
    }
    w.beginArray();
    std::size_t written = 0;
    std::size_t next = 0;
    if (kept) {
        for (const Json& entry : *kept) {
            const std::size_t at = entry.value("at", std::size_t{0});
            for (; written < at && next < list.size(); ++written) writeRecord(w, list[next++], scratch);
            w.value(entry.value("value", Json()));
            ++written;
        }
    }
    while (next < list.size()) writeRecord(w, list[next++], scratch);
    w.endArray();
}

}  // namespace

Json toJson(const RateChange& rate) { return recordJson(rate); }
Json toJson(const Income& income) { return recordJson(income); }
Json toJson(const Payment& payment) { return recordJson(payment); }
Json toJson(const Goal& goal) { return recordJson(goal); }
Json toJson(const HistoryEntry& entry) { return recordJson(entry); }
Json toJson(const Settings& s) { return recordJson(s); }

Json toJson(const DataDocument& doc) {
    Json out = Json::object();
    out["version"] = doc.version;

    Json incomes = Json::array();
    for (const Income& i : doc.incomes) incomes.push_back(toJson(i));
    out["incomes"] = writeList(std::move(incomes), doc, "incomes");

    Json payments = Json::array();
    for (const Payment& p : doc.payments) payments.push_back(toJson(p));
    out["payments"] = writeList(std::move(payments), doc, "payments");

    Json goals = Json::array();
    for (const Goal& g : doc.goals) goals.push_back(toJson(g));
    out["goals"] = writeList(std::move(goals), doc, "goals");

    if (doc.primaryGoalId) out["primaryGoalId"] = *doc.primaryGoalId;
    else if (!doc.storedPrimaryGoalId.is_null()) out["primaryGoalId"] = doc.storedPrimaryGoalId;
    else out["primaryGoalId"] = nullptr;

    Json history = Json::array();
    for (const HistoryEntry& h : doc.history) history.push_back(toJson(h));
    out["history"] = writeList(std::move(history), doc, "history");

    out["settings"] = toJson(doc.settings);

    if (doc.stripeExcluded) {
        Json ids = Json::array();
        for (const std::string& id : *doc.stripeExcluded) ids.push_back(id);
        out["stripeExcluded"] = writeList(std::move(ids), doc, "stripeExcluded");
    } else if (doc.unreadable.is_object() && doc.unreadable.contains("stripeExcluded") &&
               !doc.unreadable["stripeExcluded"].is_array()) {
        out["stripeExcluded"] = doc.unreadable["stripeExcluded"];
    }

    for (auto it = doc.extra.begin(); doc.extra.is_object() && it != doc.extra.end(); ++it) {
        if (!isOneOf(it.key(), kDocumentKeys) && !out.contains(it.key())) out[it.key()] = it.value();
    }
    return out;
}

namespace {

// About how long the text of `doc` is: what its records were last written
// as, with the line breaks and indentation around them.
std::size_t textSizeHint(const DataDocument& doc, int indent) {
    std::size_t size = 4096 + doc.settings.written.text().size();
    const std::size_t around = 4 + static_cast<std::size_t>(std::max(indent, 0)) * 4;
    const auto add = [&](const auto& list) {
        for (const auto& record : list) size += record.written.text().size() + around;
    };
    add(doc.incomes);
    add(doc.payments);
    add(doc.goals);
    add(doc.history);
    return size;
}

}  // namespace

void writeDocument(JsonTextWriter& w, const DataDocument& doc) {
    Scratch scratch;
    // A fresh string is given the room the text will take. One that held an
    // earlier text, as a save's does, has about that room already, and the
    // estimate would read every record once more.
    constexpr std::size_t kRoomOfAnEarlierText = std::size_t{64} << 10;
    if (w.room() < kRoomOfAnEarlierText) w.reserve(textSizeHint(doc, w.indent()));
    w.beginObject();
    w.key("version");
    w.value(doc.version);
    writeListText(w, doc.incomes, doc, "incomes", scratch);
    writeListText(w, doc.payments, doc, "payments", scratch);
    writeListText(w, doc.goals, doc, "goals", scratch);
    w.key("primaryGoalId");
    if (doc.primaryGoalId) w.text(*doc.primaryGoalId);
    else if (!doc.storedPrimaryGoalId.is_null()) w.value(doc.storedPrimaryGoalId);
    else w.null();
    writeListText(w, doc.history, doc, "history", scratch);
    w.key("settings");
    writeRecord(w, doc.settings, scratch);
    if (doc.stripeExcluded) {
        writeListText(w, *doc.stripeExcluded, doc, "stripeExcluded", scratch);
    } else if (const Json* kept = unreadableList(doc, "stripeExcluded"); kept && !kept->is_array()) {
        w.key("stripeExcluded");
        w.value(*kept);
    }
    if (doc.extra.is_object()) {
        for (auto it = doc.extra.begin(); it != doc.extra.end(); ++it) {
            if (isOneOf(it.key(), kDocumentKeys)) continue;
            w.key(it.key());
            w.value(it.value());
        }
    }
    w.endObject();
    // What this save kept stays as long as its records do: without the room
    // left in the last buffers.
    scratch.keptValues.giveBackRoom();
    scratch.keptTexts.giveBackRoom();
}

// ---- ids and lookups ---------------------------------------------------

std::string newId() {
    // A version-4 UUID from the operating system's random source; the id is
    // the first 8 hex digits of its text form.
    thread_local std::random_device device = [] {
        // The kernel's generator (getrandom), else /dev/urandom; the library
        // default (which may be a CPU instruction) only when neither exists.
        for (const char* token : {"getentropy", "/dev/urandom"}) {
            try {
                return std::random_device(token);
            } catch (const std::exception&) {
            }
        }
        return std::random_device();
    }();
    std::array<unsigned char, 16> bytes{};
    for (std::size_t i = 0; i < bytes.size(); i += 4) {
        const unsigned int word = device();
        for (std::size_t j = 0; j < 4; ++j) {
            bytes[i + j] = static_cast<unsigned char>((word >> (8 * j)) & 0xffu);
        }
    }
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0fu) | 0x40u);  // version 4
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3fu) | 0x80u);  // RFC 4122 variant
    static constexpr char hex[] = "0123456789abcdef";
    std::string id;
    id.reserve(8);
    for (std::size_t i = 0; i < 4; ++i) {
        id.push_back(hex[bytes[i] >> 4]);
        id.push_back(hex[bytes[i] & 0x0f]);
    }
    return id;
}

const Goal* primaryGoal(const DataDocument& doc) {
    if (doc.goals.empty()) return nullptr;
    if (doc.primaryGoalId) {
        for (const Goal& g : doc.goals) {
            if (g.id == *doc.primaryGoalId) return &g;
        }
    }
    return &doc.goals.front();
}

Goal* primaryGoal(DataDocument& doc) {
    return const_cast<Goal*>(primaryGoal(static_cast<const DataDocument&>(doc)));
}

const Income* findIncome(const DataDocument& doc, const std::string& id) {
    for (const Income& i : doc.incomes) {
        if (i.id == id) return &i;
    }
    return nullptr;
}

Income* findIncome(DataDocument& doc, const std::string& id) {
    return const_cast<Income*>(findIncome(static_cast<const DataDocument&>(doc), id));
}

// ---- rate history ------------------------------------------------------

void recordRateChange(Income& income, const std::string& fromDay, double amount,
                      const std::string& cadence) {
    std::vector<RateChange> rates;
    if (income.rates && !income.rates->empty()) {
        for (const RateChange& r : *income.rates) {
            if (r.from != fromDay) rates.push_back(r);
        }
    } else {
        RateChange first;
        if (income.since && !income.since->empty()) {
            first.from = *income.since;
        } else {
            first.from = income.createdAt.substr(0, 10);  // its UTC date
        }
        first.amount = income.amount;
        first.cadence = income.cadence;
        rates.push_back(std::move(first));
    }
    RateChange next;
    next.from = fromDay;
    next.amount = amount;
    next.cadence = cadence;
    rates.push_back(std::move(next));
    std::stable_sort(rates.begin(), rates.end(),
                     [](const RateChange& a, const RateChange& b) { return a.from < b.from; });
    income.rates = std::move(rates);
    income.amount = amount;
    income.cadence = cadence;
}

}  // namespace brightfold
