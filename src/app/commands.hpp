// The command table: every command a page can call, for every transport.
//
// A command takes a JSON object of named arguments and replies once, with a
// JSON value or an error text. Most commands reply before dispatch returns;
// network-bound ones reply later from the main loop.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <type_traits>
#include <utility>

#include "app/contract.hpp"
#include "core/json.hpp"
#include "core/result.hpp"

namespace brightfold {

using CommandReply = std::function<void(Result<Json>)>;
using AsyncCommand = std::function<void(const Json& args, CommandReply reply)>;
using SyncCommand = std::function<Result<Json>(const Json& args)>;

// The arguments of a command that takes none (pages send `{}` or nothing).
struct NoArgs {};
inline void to_json(Json& out, const NoArgs&) { out = Json::object(); }
inline void from_json(const Json&, NoArgs&) {}

template <typename T>
Result<T> readArgs(const Json& args);

// A typed command's reply: the value is serialised by its contract.
template <typename R>
using Reply = std::function<void(Result<R>)>;

// Commands are registered with their argument and result types,
//
//     table.addSync<ChartArgs, ChartView>("chart_view", [](const ChartArgs& a) -> Result<ChartView>
//     {...});
//
// which is what the generated page types list as the command map (a
// `Json` result is `unknown` there, `std::nullptr_t` is `null`). The table
// reads the arguments into `Args` first and answers a misfit with its path.
// The `...Raw` forms hand the handler the argument object as sent, for the
// few commands that check their input in an order or wording of their own;
// `Args` still describes what the pages send.
class CommandTable {
public:
    void add(const std::string& name, AsyncCommand handler);
    void addSync(const std::string& name, SyncCommand handler);
    bool has(const std::string& name) const;
    // Whether the command was registered with its types.
    bool typed(const std::string& name) const { return typed_.count(name) > 0; }

    template <typename Args, typename R, typename F>
    void addSync(const std::string& name, F handler) {
        static_assert(std::is_same_v<std::invoke_result_t<F&, const Args&>, Result<R>>,
                      "a command handler takes its Args and returns Result<R>");
        addSyncRaw<Args, R>(name,
                            [handler = std::move(handler)](const Json& args) mutable -> Result<R> {
                                auto read = readArgs<Args>(args);
                                if (!read) return fail(read.error());
                                return handler(read.value());
                            });
    }

    template <typename Args, typename R, typename F>
    void addSyncRaw(const std::string& name, F handler) {
        static_assert(std::is_same_v<std::invoke_result_t<F&, const Json&>, Result<R>>,
                      "a raw command handler takes the JSON arguments and returns Result<R>");
        addSync(name, [handler = std::move(handler)](const Json& args) mutable -> Result<Json> {
            return toReply(handler(args));
        });
        typed_.insert(name);
    }

    // Commands that answer later, from the main loop. A typed handler gets
    // its Args and a Reply<R>; a raw one gets the JSON arguments and the
    // bridge's reply, and its result type is declared, not checked.
    template <typename Args, typename R, typename F>
    void add(const std::string& name, F handler) {
        static_assert(std::is_invocable_v<F&, const Args&, Reply<R>>,
                      "an async command handler takes its Args and a Reply<R>");
        add(name, [handler = std::move(handler)](const Json& args, CommandReply reply) mutable {
            auto read = readArgs<Args>(args);
            if (!read) return reply(fail(read.error()));
            handler(read.value(), Reply<R>([reply = std::move(reply)](Result<R> result) {
                        reply(toReply(std::move(result)));
                    }));
        });
        typed_.insert(name);
    }

    template <typename Args, typename R>
    void addRaw(const std::string& name, AsyncCommand handler) {
        add(name, std::move(handler));
        typed_.insert(name);
    }

    // Runs the command. Unknown names reply with the bridge's "not found"
    // error; arguments that are not an object reply with an argument error.
    void dispatch(const std::string& name, const Json& args, CommandReply reply) const;

private:
    template <typename R>
    static Result<Json> toReply(Result<R> result) {
        if constexpr (std::is_same_v<R, Json>) {
            return result;
        } else {
            if (!result) return fail(result.error());
            return Json(std::move(result).value());
        }
    }

    std::map<std::string, AsyncCommand> handlers_;
    std::set<std::string> typed_;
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
