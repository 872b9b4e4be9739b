// The object a record was read from, kept exactly as read so that a save
// writes back what no action changed.
//
// It is never changed in place: it can only be replaced by another object,
// which gets a number of its own. A record's written text (written_text.hpp)
// names the object it was made from by that number, so a text made from one
// object is never taken for another.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/json.hpp"

namespace brightfold {

class StoredObject {
public:
    StoredObject() = default;  // the empty object of a new record
    StoredObject(Json object);  // NOLINT: a record's `stored = value` reads naturally

    const Json& operator*() const { return object_; }
    const Json* operator->() const { return &object_; }

    // Which object this is: 0 for the empty object of a new record, else a
    // number no other object in this process has had.
    std::uint64_t number() const { return number_; }

    // Leaves out `key` (fields of an older version); a new object when it
    // was there.
    void erase(std::string_view key);

    friend bool operator==(const StoredObject& a, const StoredObject& b) { return a.object_ == b.object_; }
    friend bool operator==(const StoredObject& a, const Json& b) { return a.object_ == b; }

private:
    Json object_ = Json::object();
    std::uint64_t number_ = 0;
};

}  // namespace brightfold
