/*
 * Exercises the conversion between stored JSON and the DataDocument model in both directions,
 * along with making ids, finding goals and incomes, and recording rate changes. Most tests parse a
 * JSON literal, pass it through normalizeDocument, then look at the model, at the JSON toJson
 * gives back, or at both. One rule ties these together: a value the model can't use reads as a
 * default, while its stored form is remembered and written back until an edit changes the field.
 * Each test builds its own documents, so none depends on what another left behind.
 */
#include "core/document.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <limits>
#include <set>

#include "core/revenue.hpp"

namespace brightfold {
namespace {

// Loads and saves once with no edit between, so a difference from the input comes from normalizing
// or writing alone.
Json roundTrip(const Json& stored) { return toJson(normalizeDocument(stored)); }

TEST(DefaultDocument, HasEveryDefaultInStoredForm) {
    // The whole saved form is compared, so a default added, dropped or changed fails here until
    // this literal follows. Optional fields such as stripeTestMode are absent because unset ones
    // are not written.
    const Json expected = Json::parse(R"({
        "version": 1, "incomes": [], "payments": [], "goals": [], "primaryGoalId": null,
        "history": [],
        "settings": {"menubarDisplay": "mrr", "currency": "USD", "theme": "system",
                     "firstLaunchDone": false, "notifyGoal": true, "notifyMonthly": true,
                     "hotkeyEnabled": true, "stripeConnected": false, "stripeAutoSync": true}})");
    EXPECT_EQ(toJson(defaultDocument()), expected);
}

TEST(DefaultDocument, EachCallIsIndependent) {
    DataDocument a = defaultDocument();
    // These edits would show up in b if defaultDocument handed out shared state instead of a fresh
    // value.
    a.incomes.push_back(Income{});
    a.settings.currency = "EUR";
    const DataDocument b = defaultDocument();
    EXPECT_TRUE(b.incomes.empty());
    EXPECT_EQ(b.settings.currency, "USD");
}

TEST(NormalizeDocument, NothingStoredGivesTheDefaultDocument) {
    const Json defaults = toJson(defaultDocument());
    // Empty-looking values (null, false, 0, "") stand beside ones with content (true, 3.5, "text",
    // an array), so the outcome hangs on the value not being an object rather than on it being
    // empty.
    for (const Json& stored : {Json(), Json(false), Json(0), Json(""), Json("text"),
                               Json::array({1, 2}), Json(true), Json(3.5)}) {
        SCOPED_TRACE(stored.dump());
        EXPECT_EQ(roundTrip(stored), defaults);
    }
}

TEST(NormalizeDocument, OlderClientsBecomeIncomes) {
    // There is no "incomes" key here, so the list is taken from "clients". The keys isClient and
    // kind are dropped by name, while the note beside them is kept.
    const Json stored = Json::parse(R"({"version": 1, "clients": [
        {"id": "a1b2c3d4", "name": "Acme", "amount": 100, "cadence": "monthly",
         "isClient": true, "kind": "retainer", "note": "kept"}]})");
    const DataDocument doc = normalizeDocument(stored);
    // An ASSERT rather than an EXPECT, because indexing an empty vector on the next lines would be
    // undefined behaviour.
    ASSERT_EQ(doc.incomes.size(), 1u);
    EXPECT_EQ(doc.incomes[0].name, "Acme");
    EXPECT_EQ(doc.incomes[0].amount, 100);
    const Json saved = toJson(doc);
    EXPECT_FALSE(saved.contains("clients"));
    // Since saved is const, the library's operator[] may only be given keys that exist; it can't
    // insert a null for an absent one.
    const Json& income = saved["incomes"][0];
    EXPECT_FALSE(income.contains("isClient"));
    EXPECT_FALSE(income.contains("kind"));
    EXPECT_EQ(income["note"], "kept");
}

TEST(NormalizeDocument, IncomesWinOverClients) {
    // The two records have different ids, so a size of 1 shows that the lists are not merged by
    // adding one to the other.
    const Json stored = Json::parse(R"({
        "incomes": [{"id": "11111111", "name": "New"}],
        "clients": [{"id": "22222222", "name": "Old"}]})");
    const DataDocument doc = normalizeDocument(stored);
    ASSERT_EQ(doc.incomes.size(), 1u);
    EXPECT_EQ(doc.incomes[0].name, "New");
    // The older list is not carried along as an unknown key either, so after a save the "Old"
    // record is gone from the document.
    EXPECT_FALSE(toJson(doc).contains("clients"));
}

TEST(NormalizeDocument, NullIncomesFallBackToClients) {
    // The key is present but null. A check for presence alone would give an empty list here and
    // lose the record under "clients".
    const Json stored = Json::parse(R"({"incomes": null, "clients": [{"id": "22222222"}]})");
    EXPECT_EQ(normalizeDocument(stored).incomes.size(), 1u);
}

TEST(NormalizeDocument, KindAndIsClientAreDroppedFromEveryIncome) {
    const Json stored =
        Json::parse(R"({"incomes": [{"id": "1", "kind": "x", "isClient": false}]})");
    // Taken by value, because roundTrip returns a temporary and a reference into it would dangle
    // after this line.
    const Json income = roundTrip(stored)["incomes"][0];
    EXPECT_FALSE(income.contains("kind"));
    EXPECT_FALSE(income.contains("isClient"));
}

TEST(NormalizeDocument, StoredSettingsAreLaidOverTheDefaults) {
    const DataDocument doc =
        normalizeDocument(Json::parse(R"({"settings": {"currency": "EUR", "notifyGoal": false}})"));
    EXPECT_EQ(doc.settings.currency, "EUR");
    // The default is true, so this shows that a stored false counts as a setting and isn't
    // mistaken for an absent one.
    EXPECT_FALSE(doc.settings.notifyGoal);
    EXPECT_TRUE(doc.settings.notifyMonthly);
    EXPECT_TRUE(doc.settings.hotkeyEnabled);
    EXPECT_EQ(doc.settings.menubarDisplay, "mrr");
}

TEST(NormalizeDocument, VersionIsKeptAsLoaded) {
    // The version is neither raised to the default 1 nor checked for its type: the number 7 and
    // the text "2b" both come back.
    EXPECT_EQ(roundTrip(Json::parse(R"({"version": 7})"))["version"], 7);
    EXPECT_EQ(roundTrip(Json::parse(R"({"version": "2b"})"))["version"], "2b");
}

// A complete document in the order the writer uses survives a load and a save
// unchanged, with unknown keys at every level.
TEST(NormalizeDocument, FullDocumentWithUnknownKeysRoundTrips) {
    // Each setting that has a default differs from it here, so one silently reset on load would
    // show. The repeated "sub_9" has to come back twice, which means the exclusion list is not
    // made unique.
    const Json stored = Json::parse(R"({
      "version": 1,
      "incomes": [{
        "id": "a1b2c3d4", "name": "Acme", "emoji": "🚀", "amount": 49.5, "cadence": "weekly",
        "active": false, "since": "2025-01-10", "until": "2026-01-01", "payday": 3,
        "rates": [{"from": "2025-01-10", "amount": 40, "cadence": "weekly", "by": "me"},
                  {"from": "2025-06-01", "amount": 49.5, "cadence": "weekly"}],
        "createdAt": "2025-01-10T09:00:00.000Z", "source": "stripe", "stripeId": "sub_1",
        "stripeCustomerId": "cus_1", "nameEdited": true, "color": "#ff0000",
        "tags": ["a", {"b": null}]}],
      "payments": [
        {"id": "p1p1p1p1", "incomeId": null, "amount": 10, "note": "", "date": "2025-02-01",
         "createdAt": "2025-02-01T10:00:00.000Z", "invoice": 42},
        {"id": "p2p2p2p2", "incomeId": "a1b2c3d4", "amount": 12.25, "note": "x",
         "date": "2025-02-02", "createdAt": "2025-02-02T10:00:00.000Z", "source": "stripe",
         "stripeId": "ch_1"}],
      "goals": [{"id": "g1g1g1g1", "name": "Ramen", "emoji": "", "metric": "arr",
                 "target": 12000, "deadline": "2026-06-01",
                 "createdAt": "2025-01-01T00:00:00.000Z",
                 "achievedAt": "2025-05-01T00:00:00.000Z", "color": 3}],
      "primaryGoalId": "g1g1g1g1",
      "history": [{"at": "2025-01-01T00:00:00.000Z", "mrr": 100, "note": "Added Acme",
                   "by": "sync"}],
      "settings": {"menubarDisplay": "goal", "currency": "EUR", "theme": "dark",
                   "firstLaunchDone": true, "notifyGoal": false, "notifyMonthly": false,
                   "hotkeyEnabled": false, "stripeConnected": true, "stripeAutoSync": false,
                   "stripeAccountLabel": "acct", "stripeTestMode": true,
                   "stripeLastSyncAt": "2025-03-05T12:34:56.789Z",
                   "stripeLastSyncError": "401|bad", "lastRecapMonth": "2025-02",
                   "fontSize": 14},
      "stripeExcluded": ["sub_9", "sub_9"],
      "futureFeature": {"enabled": true}
    })");
    EXPECT_EQ(roundTrip(stored), stored);
}

TEST(NormalizeDocument, UnknownTopLevelKeysKeepTheirOrderAfterTheKnownOnes) {
    // "zeta" before "alpha" is not alphabetical, so sorted keys would fail. "incomes" stands
    // between them in the input, yet the known keys are saved first and the two unknown ones
    // follow in their stored order.
    const Json stored = Json::parse(R"({"zeta": 1, "incomes": [], "alpha": 2})");
    const Json saved = roundTrip(stored);
    std::vector<std::string> keys;
    for (auto it = saved.begin(); it != saved.end(); ++it) keys.push_back(it.key());
    // size() is unsigned, so with fewer than two keys the subtraction below would wrap around to a
    // huge index.
    ASSERT_GE(keys.size(), 2u);
    EXPECT_EQ(keys[keys.size() - 2], "zeta");
    EXPECT_EQ(keys.back(), "alpha");
}

// Fields of the wrong JSON type read as their defaults, nothing throws, and a
// save writes each back exactly as it was stored.
TEST(NormalizeDocument, WrongTypedIncomeFieldsReadAsDefaults) {
    // The value is JSON text that the loop parses, so one table can hold texts, numbers, lists and
    // objects.
    struct Case {
        const char* field;
        const char* value;
    };
    // "49x" only begins like a number, so it doesn't read as 49. For payday, 1.5 is not whole, and
    // 1e300 and -99999999999 are beyond a 32-bit integer, so all three leave it unset. A numeric
    // id is not turned into text.
    const Case cases[] = {
        {"amount", R"("49x")"},
        {"amount", "true"},
        {"amount", "null"},
        {"cadence", "5"},
        {"active", R"("yes")"},
        {"since", "20250101"},
        {"until", "[]"},
        {"payday", R"("3rd")"},
        {"payday", "1.5"},
        {"payday", "1e300"},
        {"payday", "-99999999999"},
        {"rates", "{}"},
        {"rates", R"("x")"},
        {"name", "{}"},
        {"createdAt", "0"},
        {"nameEdited", "1"},
        {"id", "12345678"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + "=" + c.value);
        // Each case starts from an empty record with a single wrong field. The other fields are
        // absent and take defaults as well, which lets the same expectations serve for all cases.
        Json stored = Json::parse(R"({"incomes": [{}]})");
        stored["incomes"][0][c.field] = Json::parse(c.value);
        const DataDocument doc = normalizeDocument(stored);
        ASSERT_EQ(doc.incomes.size(), 1u);
        const Income& in = doc.incomes[0];
        const Income defaults;
        EXPECT_EQ(in.amount, defaults.amount);
        EXPECT_EQ(in.cadence, defaults.cadence);
        EXPECT_EQ(in.active, defaults.active);
        EXPECT_FALSE(in.since || in.until || in.payday || in.rates || in.nameEdited);
        EXPECT_EQ(in.name, "");
        EXPECT_EQ(in.id, "");
        EXPECT_EQ(in.createdAt, "");
        // The unreadable value belongs to a known key, so it must not turn up among the unknown
        // ones in extra, even though a save still writes it.
        EXPECT_TRUE(in.extra.empty());
        // Comparing the dumped texts is stricter than ==, which counts 1 and 1.0 as equal in this
        // library.
        EXPECT_EQ(toJson(doc)["incomes"][0][c.field].dump(), stored["incomes"][0][c.field].dump());
    }
}

// Numbers written as texts count as the numbers for the figures, and are
// written back as the texts they were.
TEST(NormalizeDocument, NumbersWrittenAsTextsAreReadAndKept) {
    // Spaces around the digits are accepted, so " 15 " reads as 15. The rate inside the income
    // follows the same rule as the fields of the records.
    const Json stored = Json::parse(R"({
        "incomes": [{"amount": "100", "payday": " 15 ", "rates": [{"from": "2025-01-01", "amount": "80.5"}]}],
        "payments": [{"amount": "12.5"}], "goals": [{"target": "1000"}], "history": [{"mrr": "-3"}]})");
    const DataDocument doc = normalizeDocument(stored);
    EXPECT_EQ(doc.incomes[0].amount, 100);
    EXPECT_EQ(doc.incomes[0].payday, 15);
    EXPECT_EQ((*doc.incomes[0].rates)[0].amount, 80.5);
    EXPECT_EQ(doc.payments[0].amount, 12.5);
    EXPECT_EQ(doc.goals[0].target, 1000);
    EXPECT_EQ(doc.history[0].mrr, -3);
    const Json saved = toJson(doc);
    // Walks the stored keys rather than the saved ones, because a save also adds defaults that
    // were not in the input.
    for (const char* list : {"incomes", "payments", "goals", "history"})
        for (auto it = stored[list][0].begin(); it != stored[list][0].end(); ++it)
            EXPECT_EQ(saved[list][0][it.key()].dump(), it.value().dump())
                << list << "." << it.key();
    // The whole text has to be a plain decimal number. Trailing letters, blanks, hex, the words
    // inf and nan, and a decimal comma all make the amount 0 rather than a partial value such as
    // the 1 of "1,5".
    for (const char* text : {"1e5x", "", " ", "0x10", "inf", "nan", "1,5"}) {
        const Json one = Json::parse(R"({"payments": [{}]})");
        Json withText = one;
        withText["payments"][0]["amount"] = text;
        EXPECT_EQ(normalizeDocument(withText).payments[0].amount, 0) << text;
    }

    // A field an action changes is written in its proper form.
    DataDocument changed = doc;
    // The amount no longer equals the 100 that its stored "100" reads as, so the writer gives up
    // the text and writes a number.
    changed.incomes[0].amount = 120;
    // Clearing counts as a change too: the key disappears, and the stored " 15 " must not come
    // back in its place.
    changed.incomes[0].payday.reset();
    changed.payments[0].amount = 12.5;  // the same value: kept as stored
    const Json after = toJson(changed);
    EXPECT_EQ(after["incomes"][0]["amount"], 120);
    EXPECT_TRUE(after["incomes"][0]["amount"].is_number());
    EXPECT_FALSE(after["incomes"][0].contains("payday"));
    EXPECT_EQ(after["payments"][0]["amount"], "12.5");
}

TEST(NormalizeDocument, WholeNumberPaydayReadsAsInteger) {
    // The library parses 15.0 as a floating-point number, yet it reads as a day because it has no
    // fraction, unlike the 1.5 refused above.
    const DataDocument doc = normalizeDocument(Json::parse(R"({"incomes": [{"payday": 15.0}]})"));
    ASSERT_TRUE(doc.incomes[0].payday);
    EXPECT_EQ(*doc.incomes[0].payday, 15);
}

TEST(NormalizeDocument, OutOfRangePaydayIsKeptAsStored) {
    // Loading does not check that the day exists in a month, so code that uses payday must be
    // ready for a number like 45.
    const DataDocument doc = normalizeDocument(Json::parse(R"({"incomes": [{"payday": 45}]})"));
    ASSERT_TRUE(doc.incomes[0].payday);
    EXPECT_EQ(*doc.incomes[0].payday, 45);
}

TEST(NormalizeDocument, WrongTypedTopLevelAndSettingsFieldsReadAsDefaults) {
    const DataDocument doc = normalizeDocument(Json::parse(R"({
        "primaryGoalId": 5, "settings": {"currency": 3, "notifyGoal": "no", "theme": null,
                                         "stripeTestMode": "yes"}})"));
    EXPECT_FALSE(doc.primaryGoalId);
    EXPECT_EQ(doc.settings.currency, "USD");
    // The text "no" is not taken to mean false. A wrong type gives the default, and the default is
    // true.
    EXPECT_TRUE(doc.settings.notifyGoal);
    EXPECT_EQ(doc.settings.theme, "system");
    EXPECT_FALSE(doc.settings.stripeTestMode);
    // Settings that are not an object at all behave differently from a single wrong field: "dark"
    // is not written back, and a save replaces it with the full default settings.
    EXPECT_EQ(toJson(normalizeDocument(Json::parse(R"({"settings": "dark"})")))["settings"],
              toJson(Settings{}));
    // Written back as stored while no action sets them.
    const Json saved = toJson(doc);
    EXPECT_EQ(saved["primaryGoalId"], 5);
    EXPECT_EQ(saved["settings"]["currency"], 3);
    EXPECT_EQ(saved["settings"]["notifyGoal"], "no");
    EXPECT_TRUE(saved["settings"]["theme"].is_null());
    EXPECT_EQ(saved["settings"]["stripeTestMode"], "yes");
    DataDocument changed = doc;
    // Only the fields set here lose their stored form. notifyGoal was not touched, so it is still
    // saved as "no".
    changed.settings.currency = "EUR";
    changed.primaryGoalId = "g1";
    EXPECT_EQ(toJson(changed)["settings"]["currency"], "EUR");
    EXPECT_EQ(toJson(changed)["primaryGoalId"], "g1");
    EXPECT_EQ(toJson(changed)["settings"]["notifyGoal"], "no");
}

TEST(NormalizeDocument, WrongTypedNumbersInOtherRecordsReadAsZero) {
    const DataDocument doc = normalizeDocument(Json::parse(R"({
        "payments": [{"amount": "twelve", "incomeId": 4, "note": null}], "goals": [{"target": [1]}],
        "history": [{"mrr": {}}]})"));
    EXPECT_EQ(doc.payments[0].amount, 0);
    EXPECT_FALSE(doc.payments[0].incomeId);
    EXPECT_EQ(doc.goals[0].target, 0);
    EXPECT_EQ(doc.history[0].mrr, 0);
    const Json saved = toJson(doc);
    // An unset incomeId is otherwise written as null, so the 4 shows that the stored value goes
    // before that rule while the field is unchanged.
    EXPECT_EQ(saved["payments"][0]["incomeId"], 4);
    EXPECT_TRUE(saved["payments"][0]["note"].is_null());
    EXPECT_EQ(saved["goals"][0]["target"], Json::parse("[1]"));
}

TEST(NormalizeDocument, NonFiniteNumbersReadAsDefaults) {
    // JSON text has no way to write infinity or NaN, so they are put into the parsed tree by hand.
    Json stored = Json::parse(R"({"incomes": [{}], "goals": [{}]})");
    stored["incomes"][0]["amount"] = std::numeric_limits<double>::infinity();
    stored["incomes"][0]["payday"] = std::nan("");
    stored["goals"][0]["target"] = -std::numeric_limits<double>::infinity();
    const DataDocument doc = normalizeDocument(stored);
    EXPECT_EQ(doc.incomes[0].amount, 0);
    // Converting NaN to an integer is undefined in C++, so a payday like this has to be refused
    // before a cast.
    EXPECT_FALSE(doc.incomes[0].payday);
    EXPECT_EQ(doc.goals[0].target, 0);
}

// Entries that are not records are left out of the model but written back in
// their places, so a save never loses them.
TEST(NormalizeDocument, EntriesThatAreNotRecordsSurviveASave) {
    // The one income stands between entries of other types, so a save has to remember positions
    // and not merely gather the leftovers at one end.
    const Json stored = Json::parse(R"({
        "incomes": [1, {"id": "a"}, "text", null],
        "payments": [[1, 2]], "history": [true],
        "stripeExcluded": ["sub_1", 7]})");
    const DataDocument doc = normalizeDocument(stored);
    ASSERT_EQ(doc.incomes.size(), 1u);
    EXPECT_EQ(doc.incomes[0].id, "a");
    EXPECT_TRUE(doc.payments.empty());
    EXPECT_TRUE(doc.history.empty());
    ASSERT_TRUE(doc.stripeExcluded);
    // The model holds only the texts of this list; the 7 is kept apart for the save.
    EXPECT_EQ(*doc.stripeExcluded, std::vector<std::string>{"sub_1"});

    Json saved = toJson(doc);
    ASSERT_EQ(saved["incomes"].size(), 4u);
    EXPECT_EQ(saved["incomes"][0], 1);
    EXPECT_EQ(saved["incomes"][1]["id"], "a");
    EXPECT_EQ(saved["incomes"][2], "text");
    EXPECT_TRUE(saved["incomes"][3].is_null());
    EXPECT_EQ(saved["payments"], Json::parse("[[1, 2]]"));
    EXPECT_EQ(saved["history"], Json::parse("[true]"));
    EXPECT_EQ(saved["stripeExcluded"], Json::parse(R"(["sub_1", 7])"));

    // Records added go after them; a list that became shorter keeps them all.
    DataDocument more = doc;
    // The new record has no stored place. The saved list becomes 1, "a", "text", null, "b", with
    // "b" behind even the trailing null.
    Income added;
    added.id = "b";
    more.incomes.push_back(added);
    saved = toJson(more);
    ASSERT_EQ(saved["incomes"].size(), 5u);
    EXPECT_TRUE(saved["incomes"][3].is_null());
    EXPECT_EQ(saved["incomes"][4]["id"], "b");
    // With no records left, the place of "a" closes up and the three other entries keep their
    // order.
    more.incomes.clear();
    EXPECT_EQ(toJson(more)["incomes"], Json::parse(R"([1, "text", null])"));
}

TEST(NormalizeDocument, ListThatIsNotAListIsKeptUntilRecordsAreAdded) {
    // An object, a number and a text stand where lists belong. The model shows empty lists, or an
    // unset stripeExcluded, while the values stay behind for the save.
    const Json stored = Json::parse(R"({"incomes": {"a": {"id": "a"}}, "goals": 3,
                                        "stripeExcluded": "sub_1"})");
    DataDocument doc = normalizeDocument(stored);
    EXPECT_TRUE(doc.incomes.empty());
    EXPECT_TRUE(doc.goals.empty());
    EXPECT_FALSE(doc.stripeExcluded);
    Json saved = toJson(doc);
    EXPECT_EQ(saved["incomes"], stored["incomes"]);
    EXPECT_EQ(saved["goals"], 3);
    EXPECT_EQ(saved["stripeExcluded"], "sub_1");

    Income added;
    added.id = "b";
    // A record can't be written into the stored object, so from now on a new array takes its place
    // and the entry under "a" is no longer saved.
    doc.incomes.push_back(added);
    saved = toJson(doc);
    ASSERT_TRUE(saved["incomes"].is_array());
    ASSERT_EQ(saved["incomes"].size(), 1u);
    EXPECT_EQ(saved["incomes"][0]["id"], "b");
}

TEST(NormalizeDocument, RateEntriesThatAreNotObjectsCarryNoRateButSurviveASave) {
    const Json stored = Json::parse(R"({"incomes": [{"rates": [
        1, {"from": "2025-01-01", "amount": 5, "cadence": "monthly"}]}]})");
    const DataDocument doc = normalizeDocument(stored);
    ASSERT_TRUE(doc.incomes[0].rates);
    // Index 0 in the model is index 1 in the stored list, because the leading 1 carries no rate.
    // The two indexes must not be mixed up.
    ASSERT_EQ(doc.incomes[0].rates->size(), 1u);
    EXPECT_EQ((*doc.incomes[0].rates)[0].amount, 5);
    EXPECT_EQ(toJson(doc)["incomes"][0]["rates"], stored["incomes"][0]["rates"]);
}

TEST(ToJson, UnsetOptionalFieldsAreLeftOutAndOnlyTwoFieldsUseNull) {
    Income in;
    // A default-constructed record has no stored JSON behind it, so what is written here comes
    // from its fields alone.
    const Json income = toJson(in);
    for (const char* key : {"since", "until", "payday", "rates", "source", "stripeId",
                            "stripeCustomerId", "nameEdited"}) {
        EXPECT_FALSE(income.contains(key)) << key;
    }
    const Json payment = toJson(Payment{});
    // The other field written as null is primaryGoalId, as the default document at the top shows.
    ASSERT_TRUE(payment.contains("incomeId"));
    EXPECT_TRUE(payment["incomeId"].is_null());
    EXPECT_FALSE(toJson(Goal{}).contains("deadline"));
    EXPECT_FALSE(toJson(Goal{}).contains("achievedAt"));
}

TEST(ToJson, ExtraNeverOverridesATypedField) {
    Income in;
    in.amount = 5;
    in.extra["amount"] = "junk";
    // A known key stays reserved while its field is unset: since has no value here, and the "junk"
    // under that name is still not written.
    in.extra["since"] = "junk";
    const Json out = toJson(in);
    EXPECT_EQ(out["amount"], 5);
    EXPECT_FALSE(out.contains("since"));
}

TEST(NewId, IsEightLowerCaseHexDigitsAndVaries) {
    std::set<std::string> seen;
    // Eight hex digits give about 4.3 billion ids, so a repeat within 200 draws is very unlikely.
    // The limit below still lets up to four pass, which keeps a chance repeat from failing the
    // test.
    for (int i = 0; i < 200; ++i) {
        const std::string id = newId();
        ASSERT_EQ(id.size(), 8u);
        for (char c : id) {
            // The cast is needed because isdigit is undefined for negative values, which a plain
            // char can hold.
            EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(c)) || (c >= 'a' && c <= 'f'))
                << id;
        }
        seen.insert(id);
    }
    EXPECT_GT(seen.size(), 195u);
}

TEST(PrimaryGoal, IsTheNamedGoalElseTheFirstElseNone) {
    DataDocument doc;
    EXPECT_EQ(primaryGoal(doc), nullptr);
    Goal a, b;
    a.id = "aaaaaaaa";
    b.id = "bbbbbbbb";
    doc.goals = {a, b};
    // No goal has been named yet, so the first in the list stands in.
    EXPECT_EQ(primaryGoal(doc)->id, "aaaaaaaa");
    doc.primaryGoalId = "bbbbbbbb";
    EXPECT_EQ(primaryGoal(doc)->id, "bbbbbbbb");
    // An id that matches no goal also falls back to the first instead of giving null. Null is
    // expected only where there are no goals.
    doc.primaryGoalId = "missing0";
    EXPECT_EQ(primaryGoal(doc)->id, "aaaaaaaa");
}

TEST(FindIncome, FindsByIdOrNothing) {
    DataDocument doc;
    Income in;
    in.id = "abcd1234";
    doc.incomes.push_back(in);
    // Comparing addresses shows that the result points into the document and is not a copy. Adding
    // incomes can move the vector's elements, which would leave such a pointer dangling.
    EXPECT_EQ(findIncome(doc, "abcd1234"), &doc.incomes[0]);
    EXPECT_EQ(findIncome(doc, "nope"), nullptr);
}

// An income at 100 a month with no rate list yet. Its start day, 2025-01-10, differs from its
// creation day, 2025-01-09, so a test can tell which of the two was used.
Income monthlyIncome() {
    Income in;
    in.since = "2025-01-10";
    in.amount = 100;
    in.cadence = "monthly";
    in.createdAt = "2025-01-09T23:30:00.000Z";
    return in;
}

// Turns the rates into plain tuples that can be compared with a literal in one step. An unset list
// gives an empty result, the same as a list without entries.
std::vector<std::tuple<std::string, double, std::string>> ratesOf(const Income& in) {
    std::vector<std::tuple<std::string, double, std::string>> out;
    for (const RateChange& r : in.rates.value_or(std::vector<RateChange>{})) {
        out.emplace_back(r.from, r.amount, r.cadence);
    }
    return out;
}

TEST(RecordRateChange, FirstChangeKeepsTheRateSoFar) {
    Income in = monthlyIncome();
    // The call overwrites amount, so the old 100 would be lost if it weren't first recorded as an
    // entry from the start day. One change on a fresh income therefore gives two entries.
    recordRateChange(in, "2025-06-01", 120, "monthly");
    using R = std::tuple<std::string, double, std::string>;
    EXPECT_EQ(ratesOf(in),
              (std::vector<R>{{"2025-01-10", 100, "monthly"}, {"2025-06-01", 120, "monthly"}}));
    EXPECT_EQ(in.amount, 120);
    EXPECT_EQ(in.cadence, "monthly");
}

TEST(RecordRateChange, ChangeOnTheSameDayReplacesThatEntry) {
    Income in = monthlyIncome();
    recordRateChange(in, "2025-06-01", 120, "monthly");
    // The day is the key of an entry: the 120 is replaced rather than followed by a second entry
    // for 2025-06-01, and the opening entry is not added again.
    recordRateChange(in, "2025-06-01", 150, "yearly");
    using R = std::tuple<std::string, double, std::string>;
    EXPECT_EQ(ratesOf(in),
              (std::vector<R>{{"2025-01-10", 100, "monthly"}, {"2025-06-01", 150, "yearly"}}));
    EXPECT_EQ(in.amount, 150);
    EXPECT_EQ(in.cadence, "yearly");
}

TEST(RecordRateChange, WithoutSinceTheFirstEntryStartsOnTheCreationDate) {
    Income in = monthlyIncome();
    in.since.reset();
    recordRateChange(in, "2025-03-01", 80, "monthly");
    // The day is the one written in createdAt. At 23:30 UTC a conversion to a local zone ahead of
    // UTC could give 2025-01-10 instead.
    EXPECT_EQ(std::get<0>(ratesOf(in)[0]), "2025-01-09");
    in = monthlyIncome();
    // An empty text counts as no start day, just like the unset value above.
    in.since = "";
    recordRateChange(in, "2025-03-01", 80, "monthly");
    EXPECT_EQ(std::get<0>(ratesOf(in)[0]), "2025-01-09");
}

TEST(RecordRateChange, BackdatedChangeIsSortedIntoPlace) {
    Income in = monthlyIncome();
    recordRateChange(in, "2025-06-01", 120, "monthly");
    // This change is entered second but belongs between the two existing entries. Days written as
    // year, month, day sort by date when compared as text.
    recordRateChange(in, "2025-03-01", 110, "monthly");
    std::vector<std::string> days;
    for (const auto& r : ratesOf(in)) days.push_back(std::get<0>(r));
    EXPECT_EQ(days, (std::vector<std::string>{"2025-01-10", "2025-03-01", "2025-06-01"}));
    // The last entry in the list holds 120, so amount need not equal the rate with the latest day.
    EXPECT_EQ(in.amount, 110);  // the rate entered last
}

}  // namespace
}  // namespace brightfold
