// The CSV import over files the way banks, payment processors and
// spreadsheets write them: opening, the dialog's view model, the import
// itself, and the commands that tie them to the store.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <future>

#include "app/commands.hpp"
#include "app/context.hpp"
#include "app/import/import_actions.hpp"
#include "app/import/import_dialog.hpp"
#include "app/import/import_file.hpp"
#include "app/import/import_layouts.hpp"
#include "app/main_fixtures.hpp"
#include "app/modules.hpp"
#include "app/notifier.hpp"
#include "app/store/store.hpp"
#include "support/fake_platform.hpp"
#include "support/temp_dir.hpp"

namespace brightfold {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The folder comes from a macro set by the build, so these tests read files from the source tree
// and not from a temporary directory.
std::string fixture(const std::string& name) {
    return std::string(BRIGHTFOLD_FIXTURES_DIR) + "/csv/" + name;
}

// The part of a candidate that the tables below compare. It leaves out the row number and the
// duplicate mark, and the stream operator lets a failed comparison print readable payments.
struct Payment3 {
    std::string date;
    double amount;
    std::string note;
    friend bool operator==(const Payment3&, const Payment3&) = default;
    friend std::ostream& operator<<(std::ostream& os, const Payment3& p) {
        return os << p.date << " " << p.amount << " " << p.note;
    }
};

// Reads a file as the dialog would before the user changes anything, using the guessed columns.
// With the default empty counts, no row can be taken for one imported before.
std::vector<Payment3> candidatesOf(const ImportFile& file, const PaymentCounts& existing = {}) {
    std::vector<Payment3> out;
    for (const auto& c : importableCandidates(file, initialImportChoices(file), existing))
        out.push_back({c.date, c.amount, c.note});
    return out;
}

TEST(ImportFixtures, RealExportsReadAsTheirWritersMeantThem) {
    // A guess lists the date, amount and note columns, then whether there is a header, then how
    // amounts are read with the columns that mode needs. Columns count from 0 and -1 means none.
    // So {0, 4, 2, true, inColumn, 3} takes money in from column 4 and money out from column 3,
    // and the indicator case takes rows whose column 3 says "CR". titleRows counts lines above the
    // table, which are not part of it.
    const struct {
        const char* name;
        TextEncoding encoding;
        char separator;
        std::size_t titleRows;
        ImportColumns guess;
        std::vector<Payment3> payments;
    } cases[] = {
        {"us_bank.csv",
         TextEncoding::utf8,
         ',',
         0,
         {0, 2, 1, true},
         {{"2025-03-04", 1234.56, "ACME CORP, INVOICE 1042"},
          {"2025-03-11", 480, "Stripe payout"},
          {"2025-04-01", 29, "Gumroad sale"}}},
        {"eu_bank_1252.csv",
         TextEncoding::windows1252,
         ';',
         1,
         {0, 2, 1, true},
         {{"2025-04-03", 1234.56, "\u00DCberweisung Kunde M\u00FCller"},
          {"2025-04-15", 480, "Honorar \u201EWorkshop\u201C"},
          {"2025-05-06", 99.5, "Lizenz K\u00F6ln"}}},
        {"spreadsheet_utf16.csv",
         TextEncoding::utf16le,
         '\t',
         0,
         {0, 2, 1, true},
         {{"2025-01-31", 1200, "Caf\u00E9 Lum\u00E8re"},
          {"2025-02-28", 350.75, "\u6771\u4EAC Studio"}}},
        {"processor_payouts.csv",
         TextEncoding::utf8,
         ',',
         0,
         {1, 2, 6, true},
         {{"2025-03-04", 1000, "Payout for March"},
          {"2025-03-18", 250, "Payout"},
          {"2025-04-01", 99, ""}}},
        {"title_line.csv",
         TextEncoding::utf8,
         ',',
         1,
         {0, 2, 1, true},
         {{"2025-06-01", 900, "Consulting"}, {"2025-06-15", 1500, "Workshop"}}},
        {"bad_rows.csv",
         TextEncoding::utf8,
         ',',
         0,
         {0, 2, 1, true},
         {{"2025-03-04", 75.25, "Good one"}}},
        // Headerless, semicolons and decimal commas: not split on the commas.
        {"headerless_semicolon.csv",
         TextEncoding::utf8,
         ';',
         0,
         {0, 3, 1, false},
         {{"2017-09-20", 24, "Ueberweisung Honorar Mayer"},
          {"2017-10-02", 1250, "Gutschrift Kunde Novak"}}},
        {"cz_bank_1250.csv",
         TextEncoding::windows1250,
         ';',
         0,
         {0, 3, 2, true},
         {{"2025-03-03", 12500, "P\u0159\u00EDchoz\u00ED platba Nov\u00E1k"},
          {"2025-03-10", 3200.5, "\u00DAhrada faktury Dvo\u0159\u00E1k"}}},
        {"cd_flags.csv",
         TextEncoding::utf8,
         ',',
         0,
         {0, 2, 1, true, AmountsMode::indicator, -1, 3, "CR"},
         {{"2025-02-05", 1500, "INVOICE 1042 ACME LTD"},
          {"2025-02-14", 320.5, "STRIPE PAYMENTS UK"}}},
        {"paid_in_out.csv",
         TextEncoding::utf8,
         ',',
         0,
         {0, 4, 2, true, AmountsMode::inColumn, 3},
         {{"2025-03-03", 2400, "ACME LTD INVOICE 77"}}},
        // A card statement reads as signed amounts until the user says otherwise.
        {"card_statement.csv",
         TextEncoding::utf8,
         ',',
         0,
         {0, 3, 2, true},
         {{"2025-01-03", 23.99, "AMAZON MKTPLACE PMTS"},
          {"2025-01-05", 10.99, "SPOTIFY USA"},
          {"2025-01-12", 18.42, "UBER TRIP"}}},
        // Two equal deposits of one day are two payments.
        {"equal_deposits.csv",
         TextEncoding::utf8,
         ',',
         0,
         {0, 2, 1, true},
         {{"2025-03-14", 50, "Mobile deposit"}, {"2025-03-14", 50, "Mobile deposit"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto file = openImportFile(fixture(c.name));
        ASSERT_TRUE(file) << file.error();
        EXPECT_EQ(file.value().fileName, c.name);
        // The reading is checked in stages, from encoding and separator to columns and finally
        // payments, so the first failure shows which stage went wrong.
        EXPECT_EQ(file.value().encoding, c.encoding);
        EXPECT_EQ(file.value().separator, c.separator);
        EXPECT_EQ(file.value().titleRows, c.titleRows);
        EXPECT_EQ(file.value().guess, c.guess);
        EXPECT_EQ(candidatesOf(file.value()), c.payments);
    }
}

TEST(ImportFixtures, AmountsModesChosenForRealLayouts) {
    // Changes nothing but the amounts mode and keeps the guessed columns. With negativeIn,
    // negative amounts are the ones imported and their sign is dropped, so the card file yields
    // its payment and refund in place of its three purchases. With positiveIn the credit or debit
    // mark is ignored, so both kinds of row come through.
    const struct {
        const char* name;
        const char* amounts;
        std::vector<Payment3> payments;
    } cases[] = {
        {"card_statement.csv",
         "negativeIn",
         {{"2025-01-10", 250, "PAYMENT - THANK YOU"}, {"2025-01-15", 49, "REFUND ACME SOFTWARE"}}},
        // Money out read as money in: the two charges of the file.
        {"cd_flags.csv",
         "positiveIn",
         {{"2025-02-03", 45.2, "TESCO STORES 2231"},
          {"2025-02-05", 1500, "INVOICE 1042 ACME LTD"},
          {"2025-02-07", 60, "SHELL 0442"},
          {"2025-02-14", 320.5, "STRIPE PAYMENTS UK"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto file = openImportFile(fixture(c.name));
        ASSERT_TRUE(file);
        ImportChoices choices = initialImportChoices(file.value());
        choices.amounts = c.amounts;
        std::vector<Payment3> got;
        for (const auto& p : importableCandidates(file.value(), choices, {}))
            got.push_back({p.date, p.amount, p.note});
        EXPECT_EQ(got, c.payments);
    }
}

TEST(ImportFixtures, FilesThatCannotBeImportedSayWhy) {
    testing::TempDir dir;
    const auto write = [&](const std::string& name, const std::string& bytes) {
        // Binary mode keeps line endings and control bytes as given. The temporary stream closes
        // at the end of this statement, so the file is complete before its path is returned.
        std::ofstream(dir.file(name), std::ios::binary) << bytes;
        return dir.file(name);
    };
    // The image bytes contain NULs, so their length is passed explicitly; without it the string
    // would end at the first one. The size case uses a limit of 1,024 against 2,048 bytes to avoid
    // writing a huge file. The last case passes the directory itself.
    const struct {
        std::string path;
        std::size_t limit;
        const char* message;
    } cases[] = {
        {write("empty.csv", ""), kImportFileLimit, "empty.csv is empty."},
        {write("blank.csv", " , ,\r\n\r\n"), kImportFileLimit, "blank.csv has no rows to import."},
        {write("photo.csv", std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16)), kImportFileLimit,
         "isn't text"},
        {write("big.csv", std::string(2048, 'x')), 1024, "big.csv is larger than"},
        {dir.file("missing.csv"), kImportFileLimit, "Couldn't open missing.csv"},
        {dir.path(), kImportFileLimit, "isn't a file"},
    };
    for (const auto& c : cases) {
        auto file = openImportFile(c.path, c.limit);
        ASSERT_FALSE(file) << c.path;
        EXPECT_THAT(file.error(), HasSubstr(c.message));
    }
}

// ---- The dialog's view ---------------------------------------------------------

ImportFile fileOf(const std::string& text) {
    // EXPECT is used because the fatal ASSERT macros need a function that returns void.
    auto file = parseImportFile("test.csv", text);
    EXPECT_TRUE(file) << file.error();
    return std::move(file).value();
}

TEST(ImportDialog, EuropeanBankFile) {
    auto file = openImportFile(fixture("eu_bank_1252.csv"));
    ASSERT_TRUE(file);
    const ImportFile& f = file.value();
    ImportChoices choices = initialImportChoices(f);
    // The empty argument is the count of payments already saved, so nothing is a duplicate here.
    // The sources passed in are listed after a "No source" entry that has no id.
    ImportDialogView v = importDialogView(f, choices, {}, {{"i1", "Acme"}}, "EUR");
    EXPECT_EQ(v.title, "Import payments");
    EXPECT_EQ(v.fileFacts,
              "Windows-1252 \u00B7 separated by semicolons \u00B7 1 title line left out");
    EXPECT_FALSE(v.notice);
    std::vector<std::string> names;
    for (const auto& c : v.columns) names.push_back(c.label);
    EXPECT_THAT(names,
                ElementsAre("Buchungstag", "Verwendungszweck", "Betrag (EUR)", "W\u00E4hrung"));
    ASSERT_EQ(v.sources.size(), 2u);
    EXPECT_EQ(v.sources[0].label, "No source");
    EXPECT_FALSE(v.sources[0].id);
    ASSERT_EQ(v.preview.size(), 3u);
    EXPECT_EQ(v.preview[0].date, "Apr 3, 2025");
    EXPECT_EQ(v.preview[0].amount, "\u20AC1,234.56");
    EXPECT_FALSE(v.more);
    ASSERT_EQ(v.skipped.size(), 1u);
    EXPECT_EQ(v.skipped[0].row, "Row 5");  // the title line counts
    EXPECT_EQ(v.skipped[0].reason, "Refund or zero amount \u201C-4,90\u201D");
    // 1,234.56 + 480 + 99.50 = 1,814.06. The refund is counted as skipped and does not lower the
    // total.
    EXPECT_EQ(v.summary, "3 payments, \u20AC1,814.06 total \u00B7 1 row skipped");
    EXPECT_TRUE(v.ready);

    // The header toggle renames the columns and reads the header as a row.
    choices.hasHeader = false;
    // The header line now goes through the same checks as data and fails them, which raises the
    // skipped count from 1 to 2 while payments and total stay the same.
    v = importDialogView(f, choices, {}, {}, "EUR");
    EXPECT_EQ(v.columns[0].label, "Column 1");
    EXPECT_EQ(v.summary, "3 payments, \u20AC1,814.06 total \u00B7 2 rows skipped");
}

TEST(ImportDialog, SeparatorAndEncodingChosenAnew) {
    auto opened = openImportFile(fixture("card_1250_september.csv"));
    ASSERT_TRUE(opened);
    // Held by shared pointer because fileForChoices may hand back this very object or a new
    // reading of it, and the test tells the two apart by comparing pointers.
    const auto file = std::make_shared<const ImportFile>(std::move(opened).value());
    ImportChoices c = initialImportChoices(*file);
    EXPECT_EQ(c.encoding, "windows-1252");  // its words read either way
    EXPECT_EQ(c.separator, "semicolon");
    ImportDialogView v = importDialogView(*file, c, {}, {}, "EUR");
    // The label marks what was detected in the file, which stays useful once the user has chosen
    // something else.
    EXPECT_EQ(v.separators[1].label, "Semicolon (detected)");
    EXPECT_EQ(v.encodings[3].label, "Windows-1252 (detected)");
    EXPECT_EQ(v.preview[1].note, "Petrol Ljubljana");

    // Windows-1250 and money in negative: the refunds, spelt right.
    c.encoding = "windows-1250";
    c.amounts = "negativeIn";
    auto read = fileForChoices(file, c);
    ASSERT_TRUE(read);
    // A different encoding needs a new reading. The opened file itself is left as it was, which
    // the end of this test depends on.
    EXPECT_NE(read.value(), file);
    v = importDialogView(*read.value(), c, {}, {}, "EUR");
    EXPECT_EQ(v.fileFacts, "Windows-1250 \u00B7 separated by semicolons");
    ASSERT_EQ(v.preview.size(), 2u);
    EXPECT_EQ(v.preview[0].note, "Vra\u010Dilo Merkur");
    EXPECT_EQ(v.summary, "2 payments, \u20AC524 total \u00B7 2 rows skipped");
    // With negativeIn the meaning of the sign turns round: a positive 33,87 is now money out and
    // is skipped with that reason.
    EXPECT_EQ(v.skipped[0].reason, "Money out \u201C33,87\u201D");

    // Split on commas, the columns start again from that reading's guess.
    c.separator = "comma";
    // Asks the view to drop the column choices, which belonged to the semicolon reading, and start
    // from the new guess. The view returns the flag cleared, so sending its choices back does not
    // discard later picks. The amounts mode is part of the guess and returns to positiveIn, while
    // the chosen separator and encoding stay.
    c.guessColumns = true;
    read = fileForChoices(file, c);
    ASSERT_TRUE(read);
    v = importDialogView(*read.value(), c, {}, {}, "EUR");
    EXPECT_FALSE(v.choices.guessColumns);
    EXPECT_EQ(v.choices.separator, "comma");
    EXPECT_EQ(v.choices.encoding, "windows-1250");
    EXPECT_EQ(v.choices.amounts, "positiveIn");
    // Split on commas, no column reads as dates, so the guess has no date column and the import
    // cannot go ahead.
    EXPECT_EQ(v.choices.date, -1);
    EXPECT_EQ(v.columns.size(), 2u);
    EXPECT_FALSE(v.ready);
    // The same choices again read the file as it is.
    c = initialImportChoices(*file);
    // Encoding and separator equal those of the opened file, so the same pointer comes back and
    // nothing is parsed again.
    EXPECT_EQ(fileForChoices(file, c).value(), file);
}

TEST(ImportDialog, CreditDebitMarksOffered) {
    auto file = openImportFile(fixture("cd_flags.csv"));
    ASSERT_TRUE(file);
    ImportChoices c = initialImportChoices(file.value());
    EXPECT_EQ(c.amounts, "indicator");
    ImportDialogView v = importDialogView(file.value(), c, {}, {}, "GBP");
    std::vector<std::string> marks;
    for (const auto& m : v.inMarks) marks.push_back(m.value);
    EXPECT_THAT(marks, ElementsAre("DR", "CR"));
    // Rows marked CR: 1,500 + 320.5 = 1,820.5. Choosing DR below gives the other two rows, 45.2 +
    // 60 = 105.2.
    EXPECT_EQ(v.summary, "2 payments, \u00A31,820.5 total \u00B7 2 rows skipped");
    // The mark of money out chosen instead: the charges.
    c.inMark = "DR";
    v = importDialogView(file.value(), c, {}, {}, "GBP");
    EXPECT_EQ(v.summary, "2 payments, \u00A3105.2 total \u00B7 2 rows skipped");
    // In indicator mode the mark column is as necessary as the date and amount columns, so without
    // it the view is not ready and the summary names what to pick.
    c.indicator = -1;
    v = importDialogView(file.value(), c, {}, {}, "GBP");
    EXPECT_FALSE(v.ready);
    EXPECT_EQ(v.summary, "Pick the column that marks money in or out, and the mark of money in");
}

TEST(ImportLayouts, RememberedInTheSettingsWithoutTouchingTheRest) {
    Settings s;
    // Holds what must survive a save: unrelated keys, a null, another layout with an unknown
    // member, and an incomplete entry for the very layout about to be saved.
    s.extra = Json::parse(R"({"future": {"b": 1.5, "a": [1, "x"]},
        "importLayouts": {"Other;Layout": {"encoding": "utf-8", "separator": "comma", "hasHeader": true, "date": 0,
          "amount": 1, "note": -1, "amounts": "positiveIn", "moneyOut": -1, "indicator": -1, "inMark": "", "mine": 7},
          "Date;Amount": {"encoding": "utf-8", "later": "kept"}},
        "zeta": null})");
    // A full copy, so the later comparisons are against the state before anything was remembered.
    const Json before = s.extra;
    RememberedLayout layout{
        TextEncoding::windows1250, ';', {0, 3, 1, false, AmountsMode::negativeIn}};
    rememberLayout(s, "Date;Amount", layout);
    EXPECT_EQ(s.extra["future"], before["future"]);
    EXPECT_EQ(s.extra["zeta"], before["zeta"]);
    EXPECT_EQ(s.extra["importLayouts"]["Other;Layout"], before["importLayouts"]["Other;Layout"]);
    const Json& entry = s.extra["importLayouts"]["Date;Amount"];
    // The entry is merged, not replaced: its known members are overwritten and the unknown one
    // stays.
    EXPECT_EQ(entry["later"], "kept");
    EXPECT_EQ(entry["encoding"], "windows-1250");
    // Reads the entry back from its stored form, so encoding, separator and columns must survive
    // being written as JSON and parsed again.
    const auto back = rememberedLayout(s.extra["importLayouts"], "Date;Amount");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->encoding, TextEncoding::windows1250);
    EXPECT_EQ(back->separator, ';');
    EXPECT_EQ(back->columns, layout.columns);
    // The first layout is an entry that cannot be read: nothing remembered for it.
    EXPECT_FALSE(rememberedLayout(before["importLayouts"], "Date;Amount"));

    // Bounded: the oldest layouts go first.
    for (std::size_t i = 0; i < kRememberedLayouts; ++i)
        rememberLayout(s, "L" + std::to_string(i), layout);
    // As many new layouts as the limit allows were added on top of the two already there, so the
    // size stays at the limit and the older entries have been pushed out.
    EXPECT_EQ(s.extra["importLayouts"].size(), kRememberedLayouts);
    EXPECT_FALSE(s.extra["importLayouts"].contains("Other;Layout"));

    // A stored value that is no object of layouts is left as it is.
    s.extra["importLayouts"] = "something else";
    // Must neither fail nor overwrite the value, even though there is nowhere to put the layout.
    rememberLayout(s, "Date;Amount", layout);
    EXPECT_EQ(s.extra["importLayouts"], "something else");
}

TEST(ImportDialog, PreviewSummaryAndReadiness) {
    std::string text = "Date,Amount,Memo\n";
    // Stops at 9 because the text puts a fixed 0 before the day. Amounts run from 100 to 900 and
    // add up to 4,500, and the notes are left empty.
    for (int d = 1; d <= 9; ++d)
        text += "2025-01-0" + std::to_string(d) + "," + std::to_string(d * 100) + ",\n";
    const ImportFile f = fileOf(text);
    ImportChoices c = initialImportChoices(f);
    ImportDialogView v = importDialogView(f, c, {}, {}, "USD");
    // The preview stops at eight rows and the ninth is reported by the "more" text, while the
    // summary counts all nine. An empty note is shown as "Payment" in the preview.
    EXPECT_EQ(v.preview.size(), 8u);
    EXPECT_EQ(v.preview[0].note, "Payment");
    EXPECT_EQ(v.more, "\u2026 and 1 more");
    EXPECT_EQ(v.summary, "9 payments, $4,500 total");

    // No amount column: nothing is ready.
    c.amount = -1;
    v = importDialogView(f, c, {}, {}, "USD");
    EXPECT_FALSE(v.ready);
    EXPECT_TRUE(v.preview.empty());
    EXPECT_EQ(v.summary, "Pick the date and amount columns to preview the import");
    // The date column chosen but every row skipped: the same.
    c.amount = 2;
    // Column 2 is the memo, which is empty in these rows, so no amount can be read and each row is
    // skipped.
    v = importDialogView(f, c, {}, {}, "USD");
    EXPECT_FALSE(v.ready);
    EXPECT_EQ(v.summary, "Pick the date and amount columns to preview the import");
}

TEST(ImportDialog, NoDateOrAmountColumnIsExplained) {
    // Neither column can serve as date or amount, so both the notice and the -1 choice come from
    // the guess finding nothing.
    const ImportFile f = fileOf("Name,Email\nAda,ada@example.com\nBo,bo@example.com\n");
    const ImportDialogView v = importDialogView(f, initialImportChoices(f), {}, {}, "USD");
    EXPECT_EQ(
        v.notice,
        "No column of this file looks like dates or amounts. Pick them below if they are there.");
    EXPECT_EQ(v.choices.date, -1);
    EXPECT_FALSE(v.ready);
}

TEST(ImportDialog, RowsImportedBeforeAreLeftOutUnlessIncluded) {
    const ImportFile f =
        fileOf("Date,Amount,Note\n2025-01-01,5,a\n2025-01-02,6,b\n2025-01-02,6,b\n");
    DataDocument doc;
    doc.payments = {test::payment("p", 5, "2025-01-01", std::nullopt, "a"),
                    test::payment("q", 6, "2025-01-02", std::nullopt, "b")};
    ImportChoices c = initialImportChoices(f);
    // One "b" saved, two in the file: the second is new.
    ImportDialogView v = importDialogView(f, c, paymentCounts(doc), {}, "USD");
    // Saved payments are counted, not just looked up: "a" matches one and the first "b" uses up
    // the single saved "b", so the second "b" is left as new.
    EXPECT_EQ(v.duplicates, 2);
    EXPECT_EQ(v.duplicatesLabel, "Import the 2 payments already imported");
    EXPECT_EQ(v.summary, "1 payment, $6 total \u00B7 2 already imported");
    c.includeDuplicates = true;
    v = importDialogView(f, c, paymentCounts(doc), {}, "USD");
    // 5 + 6 + 6 = 17. Including duplicates changes what is imported, but the rows keep their
    // duplicate mark, so the preview can still show which ones they are.
    EXPECT_EQ(v.summary, "3 payments, $17 total");
    EXPECT_TRUE(v.preview[0].duplicate);
    EXPECT_FALSE(v.preview[2].duplicate);

    // Everything imported before: nothing to do, and the dialog says so.
    doc.payments.push_back(test::payment("r", 6, "2025-01-02", std::nullopt, "b"));
    // With a second "b" saved, the counts now cover all three rows. The setting must be switched
    // off again, or they would be offered for import.
    c.includeDuplicates = false;
    v = importDialogView(f, c, paymentCounts(doc), {}, "USD");
    EXPECT_FALSE(v.ready);
    EXPECT_EQ(v.summary, "All 3 payments in this file are already imported");
}

TEST(ImportPayments, OneCreatedAtAndTheHistoryNote) {
    DataDocument doc;
    doc.incomes = {test::income("i1", "Acme", 100)};
    // The fields are row, date, amount, note and duplicate mark.
    const std::vector<ImportCandidate> candidates = {{0, "2025-01-01", 1200, "a", false},
                                                     {1, "2025-01-02", 2200, "", false}};
    const TimeMs now = test::noon(2025, 6, 1);
    EXPECT_EQ(importPayments(doc, candidates, "i1", now), "Imported 2 payments ($3,400)");
    ASSERT_EQ(doc.payments.size(), 2u);
    // Payments of one import share their creation time, but their ids must still differ.
    EXPECT_EQ(doc.payments[0].createdAt, doc.payments[1].createdAt);
    EXPECT_NE(doc.payments[0].id, doc.payments[1].id);
    EXPECT_EQ(doc.payments[1].incomeId, "i1");
    EXPECT_EQ(doc.payments[1].date, "2025-01-02");
    // An income deleted meanwhile: no source.
    EXPECT_EQ(importPayments(doc, {candidates[0]}, "gone", now), "Imported 1 payment ($1,200)");
    EXPECT_FALSE(doc.payments[2].incomeId);
    // An empty list gives no note, so there is nothing to record in the history.
    EXPECT_FALSE(importPayments(doc, {}, std::nullopt, now));
}

// ---- Commands ---------------------------------------------------------------

class OpenDialogPlatform : public testing::FakePlatform {
public:
    // Keeps the options it was called with and returns the prepared answer at once. An empty
    // answer plays the part of the user cancelling.
    std::optional<std::string> openFileDialog(const FileDialogOptions& o) override {
        dialogs.push_back(o);
        return answer;
    }
    std::vector<FileDialogOptions> dialogs;
    std::optional<std::string> answer;
};

class ImportCommands : public ::testing::Test {
protected:
    // Work that can fail is done here and not in a constructor, because ASSERT needs a void
    // function. The store is open and holds an income before a command can run.
    void SetUp() override {
        ASSERT_TRUE(store.open().ok());
        store.doc().incomes = {test::income("i1", "Acme", 100)};
        registerImportCommands(table, ctx);
    }

    // Replies come from the worker; wait for the one reply.
    Result<Json> call(const std::string& name, const Json& args = Json::object()) {
        // Shared between this function and the callback: a promise cannot be copied, while the
        // callback is stored in a copyable function. The get below blocks until the reply, so a
        // command that never answers would hang the test.
        auto promise = std::make_shared<std::promise<Result<Json>>>();
        auto future = promise->get_future();
        table.dispatch(name, args, [promise](Result<Json> r) { promise->set_value(std::move(r)); });
        return future.get();
    }

    // Opens a file through the dialog command and returns the session number that the other import
    // commands need.
    int open(const std::string& path) {
        platform.answer = path;
        auto opened = call("import_open");
        EXPECT_TRUE(opened) << opened.error();
        EXPECT_EQ(opened.value()["status"], "opened");
        return opened.value()["session"].get<int>();
    }

    // Later members refer to earlier ones. The table comes last and is therefore destroyed first,
    // while the context its commands were registered with still exists.
    testing::TempDir dir;
    OpenDialogPlatform platform;
    Notifier notifier{platform};
    DocumentStore store{platform, notifier, dir.file("brightfold.json")};
    AppContext ctx{platform, store, notifier};
    CommandTable table;
};

TEST_F(ImportCommands, OpenPreviewImportAndImportAgain) {
    const int session = open(fixture("us_bank.csv"));
    ASSERT_EQ(platform.dialogs.size(), 1u);
    EXPECT_EQ(platform.dialogs[0].filters[0].name, "CSV");
    auto view = call("import_dialog_view", {{"session", session}});
    ASSERT_TRUE(view) << view.error();
    // The view returns the choices in full; the test edits them and sends them back, as the dialog
    // would.
    Json choices = view.value()["choices"];
    // 1,234.56 + 480 + 29 = 1,743.56.
    EXPECT_EQ(view.value()["summary"], "3 payments, $1,743.56 total \u00B7 1 row skipped");

    choices["incomeId"] = "i1";
    // No note column, so the payments are saved with empty notes even though the file has
    // descriptions.
    choices["note"] = -1;
    auto done = call("import_commit", {{"session", session}, {"choices", choices}});
    ASSERT_TRUE(done) << done.error();
    EXPECT_EQ(done.value()["imported"], 3);
    EXPECT_EQ(done.value()["note"], "Imported 3 payments ($1,743.56)");
    ASSERT_EQ(store.doc().payments.size(), 3u);
    EXPECT_EQ(store.doc().payments[0].incomeId, "i1");
    EXPECT_EQ(store.doc().payments[0].note, "");
    EXPECT_EQ(store.doc().history.back().note, "Imported 3 payments ($1,743.56)");
    // The session is spent.
    EXPECT_FALSE(call("import_commit", {{"session", session}, {"choices", choices}}));

    // The same file again, with the same choices: nothing new.
    const int again = open(fixture("us_bank.csv"));
    EXPECT_NE(again, session);
    // Passes the earlier choices and not the fresh guess, so the rows are read with the same empty
    // notes as the saved payments.
    view = call("import_dialog_view", {{"session", again}, {"choices", choices}});
    ASSERT_TRUE(view);
    EXPECT_EQ(view.value()["ready"], false);
    EXPECT_EQ(view.value()["summary"], "All 3 payments in this file are already imported");
    done = call("import_commit", {{"session", again}, {"choices", choices}});
    ASSERT_TRUE(done);
    // A commit with nothing new succeeds and reports 0; it is not an error.
    EXPECT_EQ(done.value()["imported"], 0);
    EXPECT_EQ(store.doc().payments.size(), 3u);
}

TEST_F(ImportCommands, EqualRowsCountedAndChoicesRememberedForTheLayout) {
    // An unrelated setting, to show that remembering the layout during the commit leaves it alone.
    store.doc().settings.extra["future"] = Json{{"kept", 1.25}};
    int session = open(fixture("card_1250_september.csv"));
    auto view = call("import_dialog_view", {{"session", session}});
    ASSERT_TRUE(view) << view.error();
    Json choices = view.value()["choices"];
    choices["encoding"] = "windows-1250";
    choices["amounts"] = "negativeIn";
    auto done = call("import_commit", {{"session", session}, {"choices", choices}});
    ASSERT_TRUE(done) << done.error();
    EXPECT_EQ(done.value()["imported"], 2);
    EXPECT_EQ(store.doc().payments[0].note, "Vra\u010Dilo Merkur");
    const Json& layouts = store.doc().settings.extra["importLayouts"];
    // Without a header there are no column names to recognise the layout by, so its key lists the
    // kind of content in each column.
    ASSERT_TRUE(layouts.contains("no header: date;text;date;amount;text")) << layouts.dump();
    EXPECT_EQ(store.doc().settings.extra["future"], (Json{{"kept", 1.25}}));

    // The next month's file: the same layout opens with the choices made for it;
    // the payment of the first file is left out, the two equal refunds are both new.
    session = open(fixture("card_1250_october.csv"));
    view = call("import_dialog_view", {{"session", session}});
    ASSERT_TRUE(view) << view.error();
    EXPECT_EQ(view.value()["choices"]["encoding"], "windows-1250");
    EXPECT_EQ(view.value()["choices"]["amounts"], "negativeIn");
    // The two equal refunds of 24 make up the 48.
    EXPECT_EQ(view.value()["summary"],
              "2 payments, $48 total \u00B7 1 row skipped \u00B7 1 already imported");
    // A payment like the refunds saved meanwhile: one of the two is now imported before.
    store.doc().payments.push_back(
        test::payment("x", 24, "2017-10-02", std::nullopt, "Vra\u010Dilo Merkur"));
    done = call("import_commit", {{"session", session}, {"choices", view.value()["choices"]}});
    ASSERT_TRUE(done) << done.error();
    // Duplicates are counted afresh at commit, against the store as it is then. The view promised
    // two payments, but the one saved since accounts for one of them. The store ends with 2 + 1 +
    // 1 = 4.
    EXPECT_EQ(done.value()["imported"], 1);
    EXPECT_EQ(store.doc().payments.size(), 4u);
}

TEST_F(ImportCommands, CancelFailureAndClose) {
    platform.answer.reset();
    auto cancelled = call("import_open");
    // Cancelling is a successful reply with its own status. The unreadable file below is handled
    // the same way, with a message to show, while an unknown session gives an error result.
    ASSERT_TRUE(cancelled);
    EXPECT_EQ(cancelled.value()["status"], "cancelled");

    std::ofstream(dir.file("photo.png"), std::ios::binary)
        << std::string("\x89PNG\r\n\x1A\n\0\0\0\r", 12);
    platform.answer = dir.file("photo.png");
    auto failed = call("import_open");
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed.value()["status"], "failed");
    EXPECT_THAT(failed.value()["failure"]["message"].get<std::string>(), HasSubstr("isn't text"));

    const int session = open(fixture("title_line.csv"));
    EXPECT_TRUE(call("import_close", {{"session", session}}));
    // Closing spends the session, just as committing does. A session that is not a number must be
    // refused in the same way and not throw.
    EXPECT_FALSE(call("import_dialog_view", {{"session", session}}));
    EXPECT_FALSE(call("import_dialog_view", {{"session", "x"}}));
    EXPECT_TRUE(store.doc().payments.empty());
}

}  // namespace
}  // namespace brightfold
