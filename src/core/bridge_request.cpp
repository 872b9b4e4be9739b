/*
 * Turns a page's text into a command name and its arguments, stopping at the first check that
 * fails.
 */
#include "core/bridge_request.hpp"

#include "core/bounded_json.hpp"

namespace brightfold {

Result<BridgeRequest> readBridgeRequest(std::string_view text) {
    Result<Json> read = readBoundedJson(text, kBridgeJsonLimits);
    if (!read) return fail(read.error());
    Json& body = read.value();
    if (!body.is_object()) return fail("the request is not a JSON object");
    auto cmd = body.find("cmd");
    if (cmd == body.end() || !cmd->is_string()) return fail("the request has no text \"cmd\"");
    BridgeRequest request;
    request.cmd = cmd->get<std::string>();
    auto args = body.find("args");
    // Moved out of the parsed tree, not copied; args of any other type pass through unchanged.
    if (args != body.end() && !args->is_null()) request.args = std::move(*args);
    return request;
}

}  // namespace brightfold
