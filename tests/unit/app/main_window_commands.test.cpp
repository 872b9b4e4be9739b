// The main window's commands end to end over a real store in a temporary
// folder: each action saves with its note, bad input leaves the document as
// it was.
#include <gtest/gtest.h>

#include "app/commands.hpp"
#include "app/context.hpp"
#include "app/modules.hpp"
#include "app/notifier.hpp"
#include "app/store/store.hpp"
#include "support/fake_platform.hpp"
#include "support/temp_dir.hpp"

namespace brightfold {
namespace {

// Each test gets a new instance with its own TempDir and a newly opened store, so nothing one test
// saves reaches another.
class MainCommands : public ::testing::Test {
protected:
    // The store is opened before any command can run on it. A failed ASSERT here also keeps the
    // test body from running, so no test goes on with a store that didn't open.
    void SetUp() override {
        ASSERT_TRUE(store.open().ok());
        registerDashboardCommands(table, ctx);
        registerIncomeCommands(table, ctx);
        registerPaymentCommands(table, ctx);
        registerGoalCommands(table, ctx);
        registerSettingsCommands(table, ctx);
    }

    // Turns the callback reply into a return value. The lambda writes to a local, so a command has
    // to answer before dispatch returns; if it doesn't, the caller gets the "no reply" failure,
    // and a later answer would write to a variable that is gone.
    Result<Json> call(const std::string& name, const Json& args = Json::object()) {
        Result<Json> out = fail("no reply");
        table.dispatch(name, args, [&](Result<Json> r) { out = std::move(r); });
        return out;
    }

    std::vector<std::string> notes() const {
        std::vector<std::string> out;
        for (const HistoryEntry& h : store.doc().history) out.push_back(h.note);
        return out;
    }

    // Members are built in this order and destroyed in reverse. The store needs the platform, the
    // notifier and a path in dir, and ctx needs the store, so a member must stay below the ones it
    // is built from.
    testing::TempDir dir;
    testing::FakePlatform platform;
    Notifier notifier{platform};
    DocumentStore store{platform, notifier, dir.file("brightfold.json")};
    AppContext ctx{platform, store, notifier};
    CommandTable table;
};

TEST_F(MainCommands, IncomeLifecycleSavesItsNotes) {
    const Json draft = {
        {"name", "Acme Co"}, {"amount", "6000"}, {"cadence", "monthly"}, {"since", "2025-01-01"}};
    auto added = call("income_save", {{"id", nullptr}, {"draft", draft}});
    ASSERT_TRUE(added.ok()) << added.error();
    EXPECT_EQ(added.value()["note"], "Added Acme Co ($6,000 per month)");
    ASSERT_EQ(store.doc().incomes.size(), 1u);
    // The save picks the id itself, so the later calls take it from the document.
    const std::string id = store.doc().incomes[0].id;
    EXPECT_EQ(store.doc().history.back().mrr, 6000);

    auto init = call("income_editor_init", {{"id", id}});
    ASSERT_TRUE(init.ok());
    // The edit starts from the draft the editor hands out, so the fields not touched here go back
    // as they came. Raising 6000 to 6500 is what should make the preview ask about the rate.
    Json edit = init.value()["draft"];
    edit["amount"] = "6500";
    edit["effective"] = "2025-06-01";
    auto preview = call("income_editor_preview", {{"id", id}, {"draft", edit}});
    ASSERT_TRUE(preview.ok());
    EXPECT_TRUE(preview.value()["showRateQuestion"]);
    EXPECT_EQ(call("income_save", {{"id", id}, {"draft", edit}}).value()["note"],
              "Changed Acme Co to $6,500 per month");
    EXPECT_EQ(call("income_toggle_active", {{"id", id}}).value()["note"], "Paused Acme Co");
    EXPECT_EQ(call("income_toggle_active", {{"id", id}}).value()["note"], "Resumed Acme Co");
    ASSERT_TRUE(call("income_detail_view", {{"id", id}}).ok());
    EXPECT_EQ(call("income_delete", {{"id", id}}).value()["note"], "Removed Acme Co");
    // The exact list also shows that the editor's init and preview and the detail view add no
    // history.
    EXPECT_EQ(notes(),
              (std::vector<std::string>{"Added Acme Co ($6,000 per month)",
                                        "Changed Acme Co to $6,500 per month", "Paused Acme Co",
                                        "Resumed Acme Co", "Removed Acme Co"}));
    EXPECT_FALSE(call("income_detail_view", {{"id", id}}).ok());
}

TEST_F(MainCommands, BadInputIsRefusedAndChangesNothing) {
    // Comparing the whole document as JSON catches a change in whatever toJson writes, not just in
    // the fields a command is meant to touch.
    const Json before = toJson(store.doc());
    EXPECT_EQ(call("income_save", {{"draft", {{"name", ""}, {"amount", "5"}}}}).error(),
              "Enter a name and an amount");
    EXPECT_FALSE(
        call("income_save", {{"id", "nope0000"}, {"draft", {{"name", "A"}, {"amount", "5"}}}})
            .ok());
    EXPECT_EQ(call("income_toggle_active", {{"id", "nope0000"}}).error(), "Income not found");
    EXPECT_FALSE(call("income_delete", Json::object()).ok());
    EXPECT_FALSE(call("goal_save", {{"draft", {{"name", "G"}, {"target", "-1"}}}}).ok());
    EXPECT_FALSE(call("payment_save", {{"draft", {{"amount", "5"}, {"date", ""}}}}).ok());
    EXPECT_FALSE(call("chart_view", {{"timeframe", "5y"}}).ok());
    EXPECT_FALSE(call("dashboard_view", {{"paymentRows", "all"}}).ok());
    EXPECT_FALSE(call("settings_save", {{"settings", {{"currency", "XXX"}}}}).ok());
    EXPECT_FALSE(call("income_editor_init", {{"id", 42}}).ok());
    EXPECT_EQ(toJson(store.doc()), before);
}

TEST_F(MainCommands, WrongTypedArgumentsAreRefusedWithTheirPath) {
    const Json before = toJson(store.doc());
    // Errors name the argument by a dotted path: a wrong amount inside draft gives `draft.amount`,
    // a wrong draft gives `draft`. Amounts travel as text, so the number 6000 is refused where
    // "6000" would do.
    const struct {
        const char* command;
        Json args;
        const char* error;
    } cases[] = {
        {"dashboard_view",
         {{"summerOnly", "yes"}},
         "invalid argument `summerOnly`: expected a boolean"},
        {"chart_view", {{"width", "wide"}}, "invalid argument `width`: expected a number"},
        {"income_editor_preview",
         {{"draft", {{"amount", 6000}}}},
         "invalid argument `draft.amount`: expected a string"},
        {"income_save", {{"draft", "Acme"}}, "invalid argument `draft`: expected an object"},
        {"goal_save",
         {{"id", 7}, {"draft", Json::object()}},
         "invalid argument `id`: expected a string"},
        {"payment_save",
         {{"draft", {{"note", Json::array()}}}},
         "invalid argument `draft.note`: expected a string"},
    };
    for (const auto& c : cases) {
        auto reply = call(c.command, c.args);
        ASSERT_FALSE(reply.ok()) << c.command;
        EXPECT_EQ(reply.error(), c.error) << c.command;
    }
    EXPECT_EQ(toJson(store.doc()), before);
}

TEST_F(MainCommands, GoalsPaymentsAndSettings) {
    ASSERT_TRUE(
        call("goal_save", {{"draft", {{"name", "Ten k"}, {"target", "10000"}, {"metric", "mrr"}}}})
            .ok());
    ASSERT_EQ(store.doc().goals.size(), 1u);
    // The first goal becomes the primary one without being asked for, and deleting it below clears
    // the choice.
    EXPECT_EQ(store.doc().primaryGoalId, store.doc().goals[0].id);
    // An empty incomeId stands for a payment tied to no income, so the note has an amount but no
    // name.
    auto logged = call("payment_save",
                       {{"draft", {{"amount", "500"}, {"date", "2025-03-01"}, {"incomeId", ""}}}});
    ASSERT_TRUE(logged.ok());
    EXPECT_EQ(logged.value()["note"], "Received $500");
    EXPECT_TRUE(
        call("payment_delete", {{"id", store.doc().payments[0].id}}).value()["note"].is_null());
    EXPECT_TRUE(call("goal_delete", {{"id", store.doc().goals[0].id}}).ok());
    EXPECT_FALSE(store.doc().primaryGoalId.has_value());

    const Json settings = {{"menubarDisplay", "arr"}, {"currency", "EUR"},
                           {"theme", "dark"},         {"launchAtLogin", false},
                           {"notifyGoal", true},      {"notifyMonthly", false},
                           {"hotkeyEnabled", false},  {"stripeAutoSync", true}};
    ASSERT_TRUE(call("settings_save", {{"settings", settings}}).ok());
    EXPECT_EQ(store.doc().settings.currency, "EUR");
    EXPECT_EQ(store.doc().settings.menubarDisplay, "arr");
    // The settings save also refreshes the tray title: no incomes make 0, the new currency gives
    // the sign and the "arr" display adds ARR.
    EXPECT_EQ(platform.trayTitles.back(), "€0 ARR");
    // Only the payment's save left a note; saving and deleting the goal, deleting the payment and
    // saving the settings added none.
    EXPECT_EQ(notes(), std::vector<std::string>{"Received $500"});
    ASSERT_TRUE(call("history_reset").ok());
    EXPECT_TRUE(store.doc().history.empty());

    auto view = call("dashboard_view", {{"summerOnly", true}});
    ASSERT_TRUE(view.ok());
    EXPECT_EQ(view.value()["currency"], "EUR");
    EXPECT_EQ(view.value()["mrrCard"]["figure"]["text"], "€0");
}

}  // namespace
}  // namespace brightfold
