// Contract structs: declaration order on the way out, defaults for what the
// page left out on the way in, null for an absent optional both ways.
#include "app/contract.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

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

TEST(Contract, RefusesArgumentsOfTheWrongShape) {
    EXPECT_THROW(Json::parse(R"({"limit": "ten"})").get<Args>(), Json::type_error);
    EXPECT_THROW(Json::parse(R"([1, 2])").get<Args>(), Json::type_error);
}

}  // namespace
}  // namespace brightfold
