// The object a record was read from, kept exactly as read so that a save
// writes back what no action changed.
//
// It is never changed in place: it can only be replaced by another object,
// which gets a number of its own. A record's written text (written_text.hpp)
// names the object it was made from by that number, so a text made from one
// object is never taken for another.
//
// A record read from a file does not build its object while the file is read:
// it keeps a place in the parsed file (a `Source`) and builds the object the
// first time it is asked for, then lets go of the source. The number is given
// when the record is read, so it names the same object either way. Like the
// rest of a document it is used by one thread at a time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "core/json.hpp"

namespace brightfold {

class StoredObject {
public:
    // Parsed text that objects are built from on demand; shared by the
    // records read from it and freed with the last of them.
    class Source {
    public:
        // Where an object is in the source, in a form only the source reads.
        struct Place {
            alignas(8) std::array<std::byte, 16> bytes{};
        };

        virtual ~Source() = default;
        // The object at `place`, built in full.
        virtual Json object(const Place& place) const = 0;
    };

    StoredObject() = default;   // the empty object of a new record
    StoredObject(Json object);  // NOLINT: a record's `stored = value` reads naturally
    // The object at `place` in `source`, built when first asked for.
    StoredObject(std::shared_ptr<const Source> source, const Source::Place& place);

    const Json& operator*() const { return object(); }
    const Json* operator->() const { return &object(); }

    // Which object this is: 0 for the empty object of a new record, else a
    // number no other object in this process has had.
    std::uint64_t number() const { return number_; }

    // Leaves out `key` (fields of an older version); a new object when it
    // was there.
    void erase(std::string_view key);

    friend bool operator==(const StoredObject& a, const StoredObject& b) { return *a == *b; }
    friend bool operator==(const StoredObject& a, const Json& b) { return *a == b; }

private:
    const Json& object() const {
        if (source_) build();
        return object_;
    }
    void build() const;

    mutable Json object_ = Json::object();
    mutable std::shared_ptr<const Source> source_;
    Source::Place place_;
    std::uint64_t number_ = 0;
};

}  // namespace brightfold
