// The command table: every command a page can call, for every transport.
//
// A command takes a JSON object of named arguments and replies once, with a
// JSON value or an error text. Most commands reply before dispatch returns;
// network-bound ones reply later from the main loop.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "app/contract.hpp"
#include "core/json.hpp"
#include "core/result.hpp"

namespace brightfold {

using CommandReply = std::function<void(Result<Json>)>;
using AsyncCommand = std::function<void(const Json& args, CommandReply reply)>;
using SyncCommand = std::function<Result<Json>(const Json& args)>;

class CommandTable {
public:
    void add(const std::string& name, AsyncCommand handler);
    void addSync(const std::string& name, SyncCommand handler);
    bool has(const std::string& name) const;

    // Runs the command. Unknown names reply with the bridge's "not found"
    // error; arguments that are not an object reply with an argument error.
    void dispatch(const std::string& name, const Json& args, CommandReply reply) const;

private:
    std::map<std::string, AsyncCommand> handlers_;
};

// Argument readers: the value, or the bridge's argument error for a missing
// argument or one of the wrong JSON type.
Result<std::string> stringArg(const Json& args, const char* key);
Result<bool> boolArg(const Json& args, const char* key);
Result<double> numberArg(const Json& args, const char* key);

// A command's arguments as their contract struct: missing or null keys keep
// the struct's defaults; a value of the wrong type is refused with its path
// ("invalid argument `draft.amount`: expected a string").
template <typename T>
Result<T> readArgs(const Json& args) {
    try {
        return args.get<T>();
    } catch (const ContractError& e) {
        if (e.path().empty()) return fail("invalid args: expected an object of named arguments");
        return fail(e.what());
    } catch (const Json::exception& e) {
        return fail(std::string("invalid args: ") + e.what());
    }
}

}  // namespace brightfold
