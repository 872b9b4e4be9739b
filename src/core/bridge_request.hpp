// A page's command request, as both bridge transports receive it:
// {"cmd": name, "args": {...}} read through the bounded JSON reader.
#pragma once

#include <string>
#include <string_view>

#include "core/json.hpp"
#include "core/result.hpp"

namespace brightfold {

struct BridgeRequest {
    std::string cmd;
    Json args = Json::object();  // absent or null args are an empty object
};

// The error says why the text is not a request: beyond the size or nesting
// limit, not JSON, or not an object with a text "cmd".
Result<BridgeRequest> readBridgeRequest(std::string_view text);

}  // namespace brightfold
