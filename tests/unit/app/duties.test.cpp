/*
 * Checks the monthly recap's text and month key, and the duties that run at popover start and once
 * an hour. The fixture sets a fake clock to the morning of 10 April 2025 and seeds an open store
 * with one income and one payment, so the recap it leads to is March's. Tests first set
 * lastRecapMonth, then run a duty, then read the stored month and what reached the fake platform.
 * A counting runner stands in for Stripe and keeps the force flag of the syncs asked for.
 */
#include "app/duties.hpp"

#include <gtest/gtest.h>

#include "app/commands.hpp"
#include "app/context.hpp"
#include "app/notifier.hpp"
#include "app/ports/stripe_sync.hpp"
#include "app/store/store.hpp"
#include "core/dates.hpp"
#include "support/fake_platform.hpp"
#include "support/temp_dir.hpp"

using namespace brightfold;
using brightfold::testing::FakePlatform;
using brightfold::testing::TempDir;

namespace {

TEST(RecapText, TitlesBodiesAndSigns) {
    struct Case {
        double mrr, delta, paid;
        const char* currency;
        const char* body;
    };
    const TimeMs march = localMidnight(2025, 3, 1);
    // A change smaller than one unit is left out of the body: -0.5 and 0.99 give no bracket, while
    // 1 and -1 do. A drop is written with U+2212, not a hyphen, and amounts lose trailing zeros,
    // so 1234.5 reads 1,234.5.
    for (const auto& c : {
             Case{4250, 300, 1120, "USD", "MRR $4,250 (+$300) \u00B7 $1,120 in payments"},
             Case{4250, -300, 0, "USD", "MRR $4,250 (\u2212$300) \u00B7 $0 in payments"},
             Case{4250, -0.5, 10, "USD", "MRR $4,250 \u00B7 $10 in payments"},
             Case{4250, 0.99, 10, "USD", "MRR $4,250 \u00B7 $10 in payments"},
             Case{0, 1, 0, "USD", "MRR $0 (+$1) \u00B7 $0 in payments"},
             Case{0, -1, 0, "USD", "MRR $0 (\u2212$1) \u00B7 $0 in payments"},
             Case{0.5, 0, 1, "USD", "MRR $0.5 \u00B7 $1 in payments"},
             Case{1234.5, 12.25, 99.99, "EUR",
                  "MRR \u20AC1,234.5 (+\u20AC12.25) \u00B7 \u20AC99.99 in payments"},
         }) {
        auto text = recapText(MonthRecap{march, c.mrr, c.delta, c.paid}, c.currency);
        ASSERT_TRUE(text) << c.body;
        EXPECT_EQ(text->title, "March recap");
        EXPECT_EQ(text->body, c.body);
    }
    // There is no text when MRR, change and payments are all under one unit. The 0.5 MRR case
    // above still gets its text because 1 was paid.
    EXPECT_FALSE(recapText(MonthRecap{march, 0.99, -0.99, 0.5}, "USD"));
    EXPECT_FALSE(recapText(MonthRecap{march, 0, 0, 0}, "USD"));
    EXPECT_EQ(recapText(MonthRecap{localMidnight(2024, 12, 1), 10, 0, 0}, "USD")->title,
              "December recap");
    EXPECT_EQ(recapText(MonthRecap{localMidnight(2025, 1, 1), 10, 0, 0}, "USD")->title,
              "January recap");
}

TEST(MonthKey, LocalCalendarMonth) {
    EXPECT_EQ(monthKey(localMidnight(2025, 3, 1)), "2025-03");
    // One millisecond before local midnight on 1 March is still February.
    EXPECT_EQ(monthKey(localMidnight(2025, 3, 1) - 1), "2025-02");
    // The year is padded to four digits, so keys keep one width.
    EXPECT_EQ(monthKey(localMidnight(999, 12, 31)), "0999-12");
}

class CountingSync : public StripeSyncRunner {
public:
    std::vector<bool> calls;
    void syncStripe(bool force, std::function<void(Status)> done) override {
        calls.push_back(force);
        // Reports completion before returning, so tests can read calls straight after a duty
        // without waiting.
        done({});
    }
    bool running() const override { return false; }
};

class Duties : public ::testing::Test {
protected:
    Duties() {
        platform.wall = localMidnight(2025, 4, 10) + 9 * 3'600'000.0;
        EXPECT_TRUE(store.open().ok());
        Income i;
        i.id = "00000001";
        i.name = "Retainer";
        i.amount = 4250;
        // Created long before March 2025, so MRR is the same at both ends of the month and the
        // recap shows no change.
        i.createdAt = "2024-01-01T00:00:00.000Z";
        store.doc().incomes.push_back(i);
        Payment pay;
        pay.id = "00000002";
        pay.amount = 1120;
        pay.date = "2025-03-14";
        pay.createdAt = "2025-03-14T10:00:00.000Z";
        store.doc().payments.push_back(pay);
    }

    // Members are built from top to bottom and later ones take earlier ones, so this order must
    // hold.
    TempDir dir;
    FakePlatform platform;
    Notifier notifier{platform};
    DocumentStore store{platform, notifier, dir.file("brightfold.json")};
    CountingSync sync;
    AppContext ctx{platform, store, notifier, nullptr, nullptr, &sync};
};

// With no month stored there is nothing to compare with, so the current month is saved, which
// raises the one data-changed event, and nobody is notified.
TEST_F(Duties, FirstRunOnlyRecordsTheMonth) {
    runMonthlyRecap(ctx);
    EXPECT_EQ(store.doc().settings.lastRecapMonth, "2025-04");
    EXPECT_TRUE(platform.notifications.empty());
    EXPECT_EQ(platform.events, std::vector<std::string>{"brightfold://data-changed"});
    EXPECT_TRUE(store.doc().history.empty());
}

TEST_F(Duties, NewMonthSendsRecapOnceAndRecordsIt) {
    store.doc().settings.lastRecapMonth = "2025-03";
    runMonthlyRecap(ctx);
    // The first run stored 2025-04, so this one finds the month unchanged and adds neither a
    // notification nor an event.
    runMonthlyRecap(ctx);
    EXPECT_EQ(store.doc().settings.lastRecapMonth, "2025-04");
    ASSERT_EQ(platform.notifications.size(), 1u);
    EXPECT_EQ(platform.notifications[0].title, "March recap");
    EXPECT_EQ(platform.notifications[0].body, "MRR $4,250 \u00B7 $1,120 in payments");
    EXPECT_EQ(platform.events.size(), 1u);
}

TEST_F(Duties, MonthlyNotificationsOffStillRecordsMonth) {
    store.doc().settings.lastRecapMonth = "2025-01";
    store.doc().settings.notifyMonthly = false;
    runMonthlyRecap(ctx);
    EXPECT_EQ(store.doc().settings.lastRecapMonth, "2025-04");
    EXPECT_TRUE(platform.notifications.empty());
}

TEST_F(Duties, QuietMonthRecordsAndSendsNothing) {
    store.doc().incomes.clear();
    store.doc().payments.clear();
    store.doc().settings.lastRecapMonth = "2025-03";
    runMonthlyRecap(ctx);
    EXPECT_EQ(store.doc().settings.lastRecapMonth, "2025-04");
    EXPECT_TRUE(platform.notifications.empty());
}

// The store is never opened, so the duty must leave its document and the platform untouched.
TEST_F(Duties, StoreNotReadyDoesNothing) {
    FakePlatform other;
    Notifier n(other);
    DocumentStore closed(other, n, dir.file("never-opened.json"));
    AppContext c{other, closed, n};
    runMonthlyRecap(c);
    EXPECT_FALSE(closed.doc().settings.lastRecapMonth);
    EXPECT_TRUE(other.events.empty());
}

TEST_F(Duties, PopoverStartAndHourlyRunSyncUnforced) {
    CommandTable table;
    std::vector<Json> pushed;
    table.addSync("set_hotkey_enabled", [&](const Json& args) -> Result<Json> {
        pushed.push_back(args);
        return fail("refused");  // a failed push is ignored
    });
    store.doc().settings.hotkeyEnabled = false;
    runPopoverStartDuties(table, ctx);
    ASSERT_EQ(pushed.size(), 1u);
    EXPECT_EQ(pushed[0], (Json{{"enabled", false}}));
    EXPECT_EQ(sync.calls, std::vector<bool>{false});
    // A stored month shows that the recap ran too, despite the refused hotkey push.
    EXPECT_TRUE(store.doc().settings.lastRecapMonth);
    runHourlyDuties(ctx);
    EXPECT_EQ(sync.calls, (std::vector<bool>{false, false}));

    AppContext noStripe{platform, store, notifier};
    runHourlyDuties(noStripe);  // no adapter: nothing to call
    EXPECT_EQ(sync.calls.size(), 2u);
}

}  // namespace
