// Reading the document, from a Json tree (a document handed over as Json) or
// straight from a parsed file (a document read from its text), whose records
// keep their place in the file instead of a copy of their object. Each
// record's fields are read by its field table (schema.hpp).
#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/document.hpp"
#include "core/document/file_values.hpp"
#include "core/document/schema.hpp"
#include "core/document/values.hpp"
#include "core/document_dom.hpp"

namespace brightfold {
namespace document_parts {
namespace {

// The members of an object, the entries of a list, and the value as Json.
template <class J>
requires std::is_same_v<std::remove_cvref_t<J>, Json>
auto members(J& value) { return value.items(); }

template <class J>
requires std::is_same_v<std::remove_cvref_t<J>, Json> J& entries(J& value) { return value; }

const Json& jsonValue(const Json& value) { return value; }
Json&& jsonValue(Json&& value) { return std::move(value); }
Json& jsonValue(Json& value) { return value; }
std::string stringOf(const Json& value) { return value.get<std::string>(); }

// Reading a list hands each entry on as the list was handed over: moved out of
// a list given as an rvalue.
template <class J, class T>
decltype(auto) passOn(T& value) {
    if constexpr (std::is_lvalue_reference_v<J>)
        return static_cast<const T&>(value);
    else
        return std::move(value);
}

template <class V>
constexpr bool kFromFile = std::is_same_v<std::remove_cvref_t<V>, FileValue>;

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

// The field readers by type: those of values.hpp and file_values.hpp, and
// the rate history's below.
using document_parts::read;
template <class V>
void read(const V& v, std::optional<std::vector<RateChange>>& out);

// Reads field `at` of Record's table from `v`, by the field's type.
template <class Record, class V>
void readField(std::size_t at, Record& record, const V& v) {
    using Reader = void (*)(Record&, const V&);
    static constexpr auto kReaders = []<std::size_t... I>(std::index_sequence<I...>) {
        return std::array<Reader, sizeof...(I)>{[](Record& r, const V& value) {
            read(value, r.*std::get<I>(kFields<Record>).member);
        }...};
    }
    (std::make_index_sequence<kFieldCount<Record>>{});
    kReaders[at](record, v);
}

// Reads a record of type T from `value` (an object): its typed fields by its
// field table, keys it does not know into `extra` (first place, last value),
// then its stored object. An object of the file keeps its place there; one
// whose keys repeat is read from its Json.
template <class T, class V>
T readRecord(V&& value) {
    T record;
    if (!value.is_object()) return record;
    KeySeen seen;
    for (auto&& [k, v] : members(value)) {
        const std::size_t at = seen(k, kKeys<T>);
        if (at < kKeys<T>.size())
            readField(at, record, v);
        else
            record.extra[k] = jsonValue(v);
    }
    if constexpr (kFromFile<V>) {
        if (seen.repeated) return readRecord<T>(jsonValue(value));
        record.stored = value.stored();
    } else {
        record.stored = std::forward<V>(value);
    }
    return record;
}

// The rate history: its object entries. An entry that is not an object carries
// no rate; it stays in the stored list and is written back with it.
template <class V>
void read(const V& v, std::optional<std::vector<RateChange>>& out) {
    if (!v.is_array()) return;
    std::vector<RateChange> rates;
    rates.reserve(v.size());
    for (auto&& r : entries(v)) {
        if (r.is_object()) rates.push_back(readRecord<RateChange>(r));
    }
    out = std::move(rates);
}

// Notes in `unreadable[key]` the entry at `at` of a stored list, which could
// not be read.
template <class V>
void keepUnreadable(Json& unreadable, const char* key, std::size_t at, const V& entry) {
    if (!unreadable.contains(key)) unreadable[key] = Json::array();
    unreadable[key].push_back(Json{{"at", at}, {"value", jsonValue(entry)}});
}

// Reads a list of records: objects become records, other entries are kept
// aside in `unreadable[key]` with their positions; a value that is not a list
// is kept there whole.
template <class T, class V>
std::vector<T> readList(V&& v, const char* key, Json& unreadable) {
    std::vector<T> out;
    if (v.is_null()) return out;
    if (!v.is_array()) {
        unreadable[key] = jsonValue(passOn<V>(v));
        return out;
    }
    out.reserve(v.size());
    std::size_t i = 0;
    for (auto&& item : entries(v)) {
        if (item.is_object())
            out.push_back(readRecord<T>(passOn<V>(item)));
        else
            keepUnreadable(unreadable, key, i, item);
        ++i;
    }
    return out;
}

// The ids of stripeExcluded: its texts; other entries are kept aside as a
// list's are.
template <class V>
void readExcluded(const V& v, DataDocument& doc) {
    if (v.is_null()) return;
    if (!v.is_array()) {
        doc.unreadable["stripeExcluded"] = jsonValue(v);
        return;
    }
    std::vector<std::string> ids;
    std::size_t i = 0;
    for (auto&& id : entries(v)) {
        if (id.is_string())
            ids.push_back(stringOf(id));
        else
            keepUnreadable(doc.unreadable, "stripeExcluded", i, id);
        ++i;
    }
    doc.stripeExcluded = std::move(ids);
}

// Whether `object` repeats a key.
bool repeatsKey(const FileValue& object) {
    std::vector<std::string_view> keys;
    for (auto&& [k, v] : members(object)) keys.push_back(k);
    std::sort(keys.begin(), keys.end());
    return std::adjacent_find(keys.begin(), keys.end()) != keys.end();
}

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
    using Held = std::conditional_t<
        kFromFile<V>, std::optional<FileValue>,
        std::conditional_t<std::is_const_v<std::remove_reference_t<V>>, const Json*, Json*>>;
    Held incomes{};
    Held clients{};
    for (auto&& [k, v] : members(stored)) {
        if (k == "version") {
            doc.version = jsonValue(passOn<V>(v));
        } else if (k == "incomes") {
            if constexpr (kFromFile<V>)
                incomes = v;
            else
                incomes = &v;
        } else if (k == "clients") {
            // incomes of older versions; the key itself is dropped
            if constexpr (kFromFile<V>)
                clients = v;
            else
                clients = &v;
        } else if (k == "payments") {
            doc.payments = readList<Payment>(passOn<V>(v), "payments", doc.unreadable);
        } else if (k == "goals") {
            doc.goals = readList<Goal>(passOn<V>(v), "goals", doc.unreadable);
        } else if (k == "primaryGoalId") {
            if (v.is_string())
                doc.primaryGoalId = stringOf(v);
            else if (!v.is_null())
                doc.storedPrimaryGoalId = jsonValue(passOn<V>(v));
        } else if (k == "history") {
            doc.history = readList<HistoryEntry>(passOn<V>(v), "history", doc.unreadable);
        } else if (k == "settings") {
            doc.settings = readRecord<Settings>(passOn<V>(v));
        } else if (k == "stripeExcluded") {
            readExcluded(v, doc);
        } else {
            doc.extra[k] = jsonValue(passOn<V>(v));
        }
    }

    auto source = (incomes && !incomes->is_null()) ? incomes : clients;
    if (source) {
        doc.incomes = readList<Income>(passOn<V>(*source), "incomes", doc.unreadable);
        for (Income& in : doc.incomes) {
            // fields of the older version
            for (const char* key : {"isClient", "kind"}) {
                if (in.extra.erase(key) != 0) in.stored.erase(key);
            }
        }
    }
    return doc;
}

}  // namespace
}  // namespace document_parts

using document_parts::readRecord;

RateChange rateChangeFromJson(const Json& value) { return readRecord<RateChange>(value); }
Income incomeFromJson(const Json& value) { return readRecord<Income>(value); }
Payment paymentFromJson(const Json& value) { return readRecord<Payment>(value); }
Goal goalFromJson(const Json& value) { return readRecord<Goal>(value); }
HistoryEntry historyEntryFromJson(const Json& value) { return readRecord<HistoryEntry>(value); }
Settings settingsFromJson(const Json& value) { return readRecord<Settings>(value); }

DataDocument defaultDocument() { return DataDocument{}; }

DataDocument normalizeDocument(const Json& stored) { return document_parts::normalize(stored); }
DataDocument normalizeDocument(Json&& stored) {
    return document_parts::normalize(std::move(stored));
}
DataDocument normalizeDocument(simdjson::dom::element stored,
                               const std::shared_ptr<ParsedFile>& file) {
    return document_parts::normalize(document_parts::FileValue(stored, file));
}

}  // namespace brightfold
