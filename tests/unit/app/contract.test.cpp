// Contract structs: declaration order on the way out, defaults for what the
// page left out on the way in, null for an absent optional both ways.
#include "app/contract.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/commands.hpp"

namespace brightfold {
namespace {

// An optional member separates null from text, and a list of these rows lets later error cases
// name an element and its field, as in `rows[1].name`.
struct Row {
    std::string name;
    std::optional<std::string> note;
};
BF_CONTRACT(Row, name, note)

struct Args {
    bool summerOnly = false;
    // The non-zero default lets the reading test tell a kept default from a zeroed number.
    int limit = 50;
    std::vector<Row> rows;
    std::map<std::string, double> totals;
};
// The names keep the struct's order, and the first test compares the whole dumped text, so
// reordering them means changing that expected string too.
BF_CONTRACT(Args, summerOnly, limit, rows, totals)

TEST(Contract, WritesFieldsInDeclarationOrderWithNullForAbsentOptionals) {
    Args args;
    // "b" stands before "a" to show that list items keep their own order and are not sorted.
    args.rows = {{"b", std::nullopt}, {"a", "n"}};
    args.totals = {{"x", 1.5}};
    EXPECT_EQ(Json(args).dump(),
              R"({"summerOnly":false,"limit":50,"rows":[{"name":"b","note":null},)"
              R"({"name":"a","note":"n"}],"totals":{"x":1.5}})");
}

TEST(Contract, ReadsArgumentsKeepingDefaultsForMissingOrNullKeys) {
    // `limit` is null and `summerOnly` is missing, and both must leave the member initializer
    // alone. The row's missing `note` becomes an empty optional in the same way.
    const auto args = Json::parse(R"({"limit": null, "rows": [{"name": "a"}]})").get<Args>();
    EXPECT_FALSE(args.summerOnly);
    EXPECT_EQ(args.limit, 50);
    ASSERT_EQ(args.rows.size(), 1u);
    EXPECT_FALSE(args.rows[0].note.has_value());
}

TEST(Contract, RefusesArgumentsOfTheWrongShapeNamingTheField) {
    const struct {
        const char* json;
        const char* error;
    } cases[] = {
        {R"({"limit": "ten"})", "invalid argument `limit`: expected a number"},
        {R"({"summerOnly": 1})", "invalid argument `summerOnly`: expected a boolean"},
        {R"({"rows": {"name": "a"}})", "invalid argument `rows`: expected a list"},
        {R"({"rows": [{"name": "a"}, {"name": 5}]})",
         "invalid argument `rows[1].name`: expected a string"},
        {R"({"rows": [{"name": "a", "note": false}]})",
         "invalid argument `rows[0].note`: expected a string"},
        {R"({"rows": ["a"]})", "invalid argument `rows[0]`: expected an object"},
        // The fault is the map's item, not the map.
        {R"({"totals": {"x": "1"}})", "invalid argument `totals.x`: expected a number"},
        {R"({"totals": [1]})", "invalid argument `totals`: expected an object"},
    };
    for (const auto& c : cases) {
        // Each text is valid JSON, so parsing succeeds and the failure comes from reading the
        // fields. `readArgs` hands it back as a result instead of throwing.
        auto args = readArgs<Args>(Json::parse(c.json));
        ASSERT_FALSE(args.ok()) << c.json;
        EXPECT_EQ(args.error(), c.error) << c.json;
    }
    // A list at the top has no field to name, so just the refusal is checked, not its wording.
    EXPECT_FALSE(readArgs<Args>(Json::parse("[1, 2]")).ok());
    // Plain `get` reports the same kind of fault by throwing, so callers that want an error value
    // have to go through `readArgs`.
    EXPECT_THROW(Json::parse(R"({"limit": "ten"})").get<Args>(), ContractError);
}

enum class Tone { up, down, flat };
BF_ENUM(Tone, (up, "up"), (down, "down"), (flat, "flat"))
enum class Side { left, right };
// The texts differ from the enumerator names on purpose: `left` travels as "left-hand", so the
// text "left" must be refused below.
BF_ENUM(Side, (left, "left-hand"), (right, "right-hand"))

struct Toned {
    // The default is not the first enumerator, so it can be told from a zero value.
    Tone tone = Tone::flat;
    std::optional<Side> side;
    std::vector<Tone> history;
};
BF_CONTRACT(Toned, tone, side, history)

TEST(Contract, ClosedSetsTravelByNameAndRefuseOtherTexts) {
    Toned value{Tone::down, Side::right, {Tone::up, Tone::flat}};
    const Json json = value;
    EXPECT_EQ(json.dump(), R"({"tone":"down","side":"right-hand","history":["up","flat"]})");
    const Toned back = json.get<Toned>();
    EXPECT_EQ(back.tone, Tone::down);
    EXPECT_EQ(back.side, Side::right);
    EXPECT_EQ(back.history, value.history);

    const struct {
        const char* json;
        const char* error;
    } cases[] = {
        {R"({"tone": "sideways"})",
         R"(invalid argument `tone`: expected one of "up", "down", "flat")"},
        {R"({"tone": "Up"})", R"(invalid argument `tone`: expected one of "up", "down", "flat")"},
        {R"({"tone": 1})", R"(invalid argument `tone`: expected one of "up", "down", "flat")"},
        {R"({"side": "left"})", R"(invalid argument `side`: expected "left-hand" or "right-hand")"},
        {R"({"history": ["up", "down", ""]})",
         R"(invalid argument `history[2]`: expected one of "up", "down", "flat")"},
    };
    // Matching is exact: "Up" and the empty text fail, and a number gets the same message as an
    // unknown text. Three choices read as "one of", two are joined by "or".
    for (const auto& c : cases) {
        auto read = readArgs<Toned>(Json::parse(c.json));
        ASSERT_FALSE(read.ok()) << c.json;
        EXPECT_EQ(read.error(), c.error) << c.json;
    }
}

TEST(Contract, TypedCommandsReadTheirArgumentsAndWriteTheirResult) {
    CommandTable table;
    table.addSync<Toned, Toned>("flip", [](const Toned& in) -> Result<Toned> {
        // Copying the input carries `side` and `history` through, so the reply also shows what
        // their missing keys were read as.
        Toned out = in;
        out.tone = in.tone == Tone::up ? Tone::down : Tone::up;
        return out;
    });
    // This handler answers through the reply object it is given instead of returning a value. A
    // null result must still arrive as a success.
    table.add<NoArgs, std::nullptr_t>(
        "later", [](const NoArgs&, Reply<std::nullptr_t> reply) { reply(nullptr); });
    EXPECT_TRUE(table.typed("flip"));
    EXPECT_TRUE(table.typed("later"));

    std::vector<Result<Json>> replies;
    // Replies are collected by reference and counted right after the last dispatch, so each
    // handler has to answer before `dispatch` returns.
    const auto collect = [&](Result<Json> r) { replies.push_back(std::move(r)); };
    table.dispatch("flip", Json::parse(R"({"tone": "up"})"), collect);
    // An unreadable argument still produces one reply, an error, so the caller is not left
    // waiting.
    table.dispatch("flip", Json::parse(R"({"tone": "north"})"), collect);
    // A null argument value is accepted by a command that takes no arguments.
    table.dispatch("later", Json(), collect);
    ASSERT_EQ(replies.size(), 3u);
    ASSERT_TRUE(replies[0].ok());
    EXPECT_EQ(replies[0].value().dump(), R"({"tone":"down","side":null,"history":[]})");
    ASSERT_FALSE(replies[1].ok());
    EXPECT_EQ(replies[1].error(),
              R"(invalid argument `tone`: expected one of "up", "down", "flat")");
    ASSERT_TRUE(replies[2].ok());
    EXPECT_TRUE(replies[2].value().is_null());
}

}  // namespace
}  // namespace brightfold
