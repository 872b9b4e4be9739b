// Reading a document straight from its parsed file (json_dom.hpp), without
// building the file's Json first: typed fields are read from the parse, and
// each record keeps its place in it, building its stored object only when
// asked for (stored_object.hpp). Only the core's sources include this.
#pragma once

#include <cstring>
#include <memory>
#include <type_traits>

#include "core/document.hpp"
#include "core/json_dom.hpp"

namespace brightfold {

// A parsed file, kept while records read from it have not built their objects.
class ParsedFile final : public StoredObject::Source {
public:
    simdjson::dom::document parsed;

    // A value's place (the value itself: a place in `parsed`).
    static Place placeOf(simdjson::dom::element value) {
        static_assert(std::is_trivially_copyable_v<simdjson::dom::element> &&
                      sizeof(simdjson::dom::element) <= sizeof(Place::bytes));
        Place place;
        std::memcpy(place.bytes.data(), &value, sizeof value);
        return place;
    }

    Json object(const Place& place) const override {
        simdjson::dom::element value;
        std::memcpy(&value, place.bytes.data(), sizeof value);
        return jsonOf(value);
    }
};

// normalizeDocument of the Json of `stored`, a value of `file`.
DataDocument normalizeDocument(simdjson::dom::element stored,
                               const std::shared_ptr<ParsedFile>& file);

}  // namespace brightfold
