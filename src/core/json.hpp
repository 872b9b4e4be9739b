// The JSON type used across Brightfold. Key order is kept as read and as
// written, so a document round-trips with its keys where the user left them.
#pragma once

#include <nlohmann/json.hpp>

namespace brightfold {
using Json = nlohmann::ordered_json;
}
