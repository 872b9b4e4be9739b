// JSON read with simdjson's parsed document (the "DOM"), for the readers in
// the core that build their own values from it instead of a Json tree. Only
// the core's sources include this; everything else sees Json.
#pragma once

#include <simdjson.h>

#include <string>
#include <string_view>

#include "core/bounded_json.hpp"
#include "core/json.hpp"
#include "core/result.hpp"

namespace brightfold {

// Parses `text` into `into` within `limits` (size, then nesting). `padded`:
// simdjson's padding follows the text and it is read in place. An error has
// no message of its own: the caller reads the text again with
// readBoundedJson for one, as that reader also takes what this one refuses
// (a leading byte order mark).
Result<simdjson::dom::element> parseDom(simdjson::dom::document& into, std::string_view text,
                                        bool padded, JsonLimits limits);
// The same, reading `text` where it is instead of a padded copy of it: it is
// lengthened by the padding while it is read and has its contents back
// afterwards.
Result<simdjson::dom::element> parseDomInPlace(simdjson::dom::document& into, std::string& text,
                                               JsonLimits limits);

// The Json of a parsed value: the same value nlohmann's parser gives for the
// same text (whole numbers are unsigned unless negative; a repeated key keeps
// its first place and its last value).
Json jsonOf(simdjson::dom::element value);

}  // namespace brightfold
