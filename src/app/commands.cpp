/*
 * Maps command names to handlers and runs them so that a caller gets at most one reply.
 * Synchronous handlers are wrapped into the asynchronous form on registration, so dispatch has a
 * single path for both. The argument readers at the end serve handlers that take raw JSON.
 */
#include "app/commands.hpp"

#include <memory>
#include <utility>

namespace brightfold {

// A second registration under the same name replaces the first.
void CommandTable::add(const std::string& name, AsyncCommand handler) {
    handlers_[name] = std::move(handler);
}

void CommandTable::addSync(const std::string& name, SyncCommand handler) {
    handlers_[name] = [handler = std::move(handler)](const Json& args, CommandReply reply) {
        reply(handler(args));
    };
}

bool CommandTable::has(const std::string& name) const { return handlers_.count(name) > 0; }

void CommandTable::dispatch(const std::string& name, const Json& args, CommandReply reply) const {
    auto it = handlers_.find(name);
    if (it == handlers_.end()) {
        reply(fail("command " + name + " not found"));
        return;
    }
    // A request without arguments is the same as an empty argument object.
    if (!args.is_null() && !args.is_object()) {
        reply(fail("invalid args for command " + name + ": expected an object of named arguments"));
        return;
    }
    // The page gets exactly one answer, even from a handler that throws
    // after replying (a bug, but not one that may reach the bridge twice).
    auto replied = std::make_shared<bool>(false);
    // Copies of this function share one flag through the pointer. It is set before the reply is
    // sent, so if reply itself throws, the catch below does not send a second answer.
    CommandReply once = [replied, reply = std::move(reply)](Result<Json> result) {
        if (*replied) return;
        *replied = true;
        reply(std::move(result));
    };
    try {
        // The argument object is a temporary that ends with this call; a handler that answers
        // later must copy what it needs.
        it->second(args.is_null() ? Json::object() : args, once);
    } catch (const std::exception& e) {
        once(fail(std::string("command ") + name + " failed: " + e.what()));
    }
}

namespace {

Error missing(const char* key) {
    return fail(std::string("missing required argument `") + key + "`");
}

Error wrongType(const char* key, const char* type) {
    return fail(std::string("invalid argument `") + key + "`: expected " + type);
}

}  // namespace

// A key that is present but null counts as the wrong type here, not as missing, unlike in
// readArgs.
Result<std::string> stringArg(const Json& args, const char* key) {
    if (!args.is_object() || !args.contains(key)) return missing(key);
    const Json& v = args.at(key);
    if (!v.is_string()) return wrongType(key, "a string");
    return v.get<std::string>();
}

Result<bool> boolArg(const Json& args, const char* key) {
    if (!args.is_object() || !args.contains(key)) return missing(key);
    const Json& v = args.at(key);
    if (!v.is_boolean()) return wrongType(key, "a boolean");
    return v.get<bool>();
}

// Whole JSON numbers are accepted and widened, so 3 reads as 3.0, while the text "3" is refused.
Result<double> numberArg(const Json& args, const char* key) {
    if (!args.is_object() || !args.contains(key)) return missing(key);
    const Json& v = args.at(key);
    if (!v.is_number()) return wrongType(key, "a number");
    return v.get<double>();
}

}  // namespace brightfold
