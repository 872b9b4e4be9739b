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

struct Row {
    std::string name;
    std::optional<std::string> note;
};
BF_CONTRACT(Row, name, note)

struct Args {
    bool summerOnly = false;
    int limit = 50;
    std::vector<Row> rows;
    std::map<std::string, double> totals;
};
BF_CONTRACT(Args, summerOnly, limit, rows, totals)

TEST(Contract, WritesFieldsInDeclarationOrderWithNullForAbsentOptionals) {
    Args args;
    args.rows = {{"b", std::nullopt}, {"a", "n"}};
    args.totals = {{"x", 1.5}};
    EXPECT_EQ(Json(args).dump(),
              R"({"summerOnly":false,"limit":50,"rows":[{"name":"b","note":null},)"
              R"({"name":"a","note":"n"}],"totals":{"x":1.5}})");
}

TEST(Contract, ReadsArgumentsKeepingDefaultsForMissingOrNullKeys) {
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
        {R"({"rows": [{"name": "a"}, {"name": 5}]})", "invalid argument `rows[1].name`: expected a string"},
        {R"({"rows": [{"name": "a", "note": false}]})", "invalid argument `rows[0].note`: expected a string"},
        {R"({"rows": ["a"]})", "invalid argument `rows[0]`: expected an object"},
        {R"({"totals": {"x": "1"}})", "invalid argument `totals`: expected an object"},
    };
    for (const auto& c : cases) {
        auto args = readArgs<Args>(Json::parse(c.json));
        ASSERT_FALSE(args.ok()) << c.json;
        EXPECT_EQ(args.error(), c.error) << c.json;
    }
    EXPECT_FALSE(readArgs<Args>(Json::parse("[1, 2]")).ok());
    EXPECT_THROW(Json::parse(R"({"limit": "ten"})").get<Args>(), ContractError);
}

}  // namespace
}  // namespace brightfold
