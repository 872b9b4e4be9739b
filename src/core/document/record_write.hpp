// Writing one record. A record is written over its stored object, so keys keep
// their stored order and unchanged values their stored form. A field is
// replaced only when its stored value no longer reads as the typed value; a
// field the stored object lacks is added when the record always carries it
// (or, for an optional field, when it holds a value). RecordFields works out
// the fields to write without copying a stored value; writeFields then writes
// them to a writer: the text writer (json_text.hpp) or the Json tree's
// (json_tree.hpp). Only the document's sources include this.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/document.hpp"
#include "core/document/schema.hpp"
#include "core/document/values.hpp"

namespace brightfold::document_parts {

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

// Whether the stored rate history still reads as `rates`.
bool sameRates(const Json& stored, const std::optional<std::vector<RateChange>>& rates);

// Whether a field whose stored value is `stored` (nullptr: none) reads as
// `value`, `fallback` being what it reads as when nothing in it can be read.
inline bool holds(const Json* stored, const std::string& value, const std::string& fallback) {
    const std::string* t = stored ? stored->get_ptr<const std::string*>() : nullptr;
    return (t ? *t : fallback) == value;
}

inline bool holds(const Json* stored, const std::optional<std::string>& value,
                  const std::optional<std::string>&) {
    const std::string* t = stored ? stored->get_ptr<const std::string*>() : nullptr;
    return t ? (value && *value == *t) : !value;
}

inline bool holds(const Json* stored, const std::optional<std::vector<RateChange>>& rates,
                  const std::optional<std::vector<RateChange>>&) {
    return stored ? sameRates(*stored, rates) : !rates;
}

template <class T>
bool holds(const Json* stored, const T& value, const T& fallback) {
    T before = fallback;
    if (stored) read(*stored, before);
    return before == value;
}

class RecordFields {
public:
    RecordFields(std::vector<FieldOut>& fields, const Json& stored, const Json& extra,
                 std::span<const std::string_view> known);

    // A field of the record's table: kept as stored while its stored value
    // reads as `value`, else written afresh in its place (or after the others).
    template <class Field, class T>
    void field(const Field& spec, const T& value, const T& fallback) {
        const std::size_t at = find(spec.key);
        if (at != kNone && holds(fields_[at].stored, value, fallback)) return;
        write(at, spec, value);
    }

    // Unknown keys: what `extra` holds now, in place; keys dropped from
    // `extra` are dropped from the record.
    void finish();

private:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    template <class Field, class T>
    void write(std::size_t at, const Field& spec, const T& value) {
        place(at, typed(spec.key, value));
    }

    template <class Field, class T>
    void write(std::size_t at, const Field& spec, const std::optional<T>& value) {
        if (value)
            place(at, typed(spec.key, *value));
        else if (spec.nullWhenNone)
            place(at, FieldOut{spec.key, FieldOut::Kind::Null});
        else
            erase(at);
    }

    // The rate history is written in a form of its own; stored entries that
    // are not rates stay in the list.
    template <class Field>
    void write(std::size_t at, const Field& spec,
               const std::optional<std::vector<RateChange>>& rates) {
        if (!rates) {
            erase(at);
            return;
        }
        FieldOut f{spec.key, FieldOut::Kind::Rates};
        f.rates = &*rates;
        f.stored = at == kNone ? nullptr : fields_[at].stored;
        place(at, f);
    }

    // A field written from its typed value.
    template <class T>
    static FieldOut typed(std::string_view key, const T& value) {
        FieldOut f{key};
        if constexpr (std::is_same_v<T, std::string>) {
            f.kind = FieldOut::Kind::Text;
            f.text = &value;
        } else if constexpr (std::is_same_v<T, double>) {
            f.kind = FieldOut::Kind::Number;
            f.number = value;
        } else if constexpr (std::is_same_v<T, int>) {
            f.kind = FieldOut::Kind::Integer;
            f.integer = value;
        } else {
            static_assert(std::is_same_v<T, bool>, "a field of a type the writer does not know");
            f.kind = FieldOut::Kind::Boolean;
            f.boolean = value;
        }
        return f;
    }

    void place(std::size_t at, FieldOut field);
    void erase(std::size_t at);
    std::size_t find(std::string_view key);

    std::vector<FieldOut>& fields_;
    const Json& extra_;
    std::span<const std::string_view> known_;
    std::size_t next_ = 0;
};

// Hands each field of `record` to `w.field(spec, value, default)`, in table
// order: the one walk of a record's values that writing and the save cache
// share.
template <class Visitor, class Record>
[[gnu::always_inline]] inline void describe(Visitor& w, const Record& record) {
    forEachField<Record>([&](const auto& spec) {
        w.field(spec, record.*spec.member, kDefaults<Record>.*spec.member);
    });
}

// The fields `record` is written as.
template <class Record>
void collect(std::vector<FieldOut>& fields, const Record& record) {
    RecordFields w(fields, *record.stored, record.extra, kKeys<Record>);
    describe(w, record);
    w.finish();
}

// Field lists reused from record to record: one for the record, one for the
// rates inside an income.
struct FieldLists {
    std::vector<FieldOut> record;
    std::vector<FieldOut> rate;
};

template <class Writer>
void writeFields(Writer& w, const std::vector<FieldOut>& fields, FieldLists& lists);

// Writes `record` afresh.
template <class Writer, class Record>
void writeFresh(Writer& w, const Record& record, FieldLists& lists) {
    std::vector<FieldOut>& fields = std::is_same_v<Record, RateChange> ? lists.rate : lists.record;
    collect(fields, record);
    writeFields(w, fields, lists);
}

template <class Writer>
void writeFields(Writer& w, const std::vector<FieldOut>& fields, FieldLists& lists) {
    w.beginObject();
    for (const FieldOut& f : fields) {
        w.key(f.key);
        switch (f.kind) {
            case FieldOut::Kind::Stored:
                w.value(*f.stored);
                break;
            case FieldOut::Kind::Text:
                w.text(*f.text);
                break;
            case FieldOut::Kind::Number:
                w.number(f.number);
                break;
            case FieldOut::Kind::Integer:
                w.integer(f.integer);
                break;
            case FieldOut::Kind::Boolean:
                w.boolean(f.boolean);
                break;
            case FieldOut::Kind::Null:
                w.null();
                break;
            case FieldOut::Kind::Rates:
                w.beginArray();
                for (const RateChange& r : *f.rates) writeFresh(w, r, lists);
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

}  // namespace brightfold::document_parts
