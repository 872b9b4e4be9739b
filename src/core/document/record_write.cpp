#include "core/document/record_write.hpp"

#include <algorithm>
#include <cstddef>

namespace brightfold::document_parts {
namespace {

bool isOneOf(std::string_view key, std::span<const std::string_view> keys) {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// Whether rateChangeFromJson(object) == rate, without building the record.
bool sameRate(const Json& object, const RateChange& rate) {
    if (!(rate.stored == object) || !rate.extra.is_object()) return false;
    bool same = true;
    forEachField<RateChange>([&](const auto& spec) {
        const auto it = object.find(spec.key);
        same = same && holds(it != object.end() ? &*it : nullptr, rate.*spec.member,
                             kDefaults<RateChange>.*spec.member);
    });
    if (!same) return false;
    // `extra`: the keys a rate does not know, in stored order.
    auto extra = rate.extra.begin();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (isOneOf(it.key(), kKeys<RateChange>)) continue;
        if (extra == rate.extra.end() || extra.key() != it.key() || !(extra.value() == it.value()))
            return false;
        ++extra;
    }
    return extra == rate.extra.end();
}

}  // namespace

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

RecordFields::RecordFields(std::vector<FieldOut>& fields, const Json& stored, const Json& extra,
                           std::span<const std::string_view> known)
    : fields_(fields), extra_(extra), known_(known) {
    fields_.clear();
    if (!stored.is_object()) return;
    // Every stored key for now; finish() drops the unknown ones that `extra`
    // no longer holds.
    for (auto it = stored.begin(); it != stored.end(); ++it) {
        FieldOut f;
        f.key = it.key();
        f.stored = &*it;
        fields_.push_back(f);
    }
}

void RecordFields::finish() {
    // A field no rule asked for is one the record does not know.
    std::erase_if(fields_, [&](const FieldOut& f) {
        return !f.decided && !isOneOf(f.key, known_) &&
               !(extra_.is_object() && extra_.contains(f.key));
    });
    if (!extra_.is_object()) return;
    for (auto it = extra_.begin(); it != extra_.end(); ++it) {
        if (isOneOf(it.key(), known_)) continue;
        FieldOut f;
        f.key = it.key();
        f.stored = &it.value();
        place(find(f.key), f);
    }
}

// Writes `field` at `at` (where its key is), or after the others.
void RecordFields::place(std::size_t at, FieldOut field) {
    field.decided = true;
    if (at == kNone) {
        fields_.push_back(field);
    } else {
        field.key = fields_[at].key;
        fields_[at] = field;
    }
}

void RecordFields::erase(std::size_t at) {
    if (at != kNone) fields_.erase(fields_.begin() + static_cast<std::ptrdiff_t>(at));
}

// Fields are asked for mostly in stored order: the search starts after the
// last one found.
std::size_t RecordFields::find(std::string_view key) {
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

}  // namespace brightfold::document_parts
