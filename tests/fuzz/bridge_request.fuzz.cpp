// Any bytes as the body of a bridge request (POST /bridge/invoke or a desktop
// page message): read through the bounded reader without crashing, and a
// request that is read gives back a command name and an args value that can
// be written and read again, as the transports do with every reply.
#include "core/bridge_request.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/bounded_json.hpp"

using namespace brightfold;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Result<BridgeRequest> request = readBridgeRequest(text);
    if (!request) {
        if (request.error().empty()) __builtin_trap();  // every refusal says why
        return 0;
    }
    // The transports echo values back to the page: dumping must cope with
    // whatever the request held (invalid UTF-8 is replaced, as they do).
    const std::string args =
        request.value().args.dump(-1, ' ', false, Json::error_handler_t::replace);
    Result<Json> again = readBoundedJson(args, kBridgeJsonLimits);
    if (!again) __builtin_trap();  // what we write we can read back
    Json reply = {{"ok", true}, {"cmd", request.value().cmd}, {"value", request.value().args}};
    (void)reply.dump(-1, ' ', false, Json::error_handler_t::replace);
    return 0;
}
