// The data file read through the fast reader and written straight from the
// model: both must give exactly what the JSON library gives, so a file reads
// to the same values and a save writes the same bytes as a tree dump would.
#include "core/document_file.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "core/bounded_json.hpp"
#include "core/json_text.hpp"
#include "core/revenue.hpp"

namespace brightfold {
namespace {

// What a save wrote before the document could write itself.
std::string libraryText(const Json& beside, const DataDocument& doc) {
    // Assigning "data" to an object that already has the key keeps its place among the others;
    // without one it is added at the end. Something other than an object counts as an empty one.
    Json out = beside.is_object() ? beside : Json::object();
    out["data"] = toJson(doc);
    // The replace handler puts U+FFFD in place of ill-formed UTF-8, where the default handler
    // would throw. Other non-ASCII text is written as it is, not escaped.
    return out.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

// Writes the document alone, without the file's outer object or indentation, to compare with the
// library's dump(-1).
std::string compactText(const DataDocument& doc) {
    std::string out;
    JsonTextWriter w(out);
    writeDocument(w, doc);
    return out;
}

// Checks both layouts, since indentation and line breaks take part only in the file's text. The
// expected side goes through toJson, so an error there would appear on this side as well.
void expectSameText(const Json& beside, const DataDocument& doc, const std::string& what) {
    EXPECT_EQ(documentFileText(beside, doc), libraryText(beside, doc)) << what;
    EXPECT_EQ(compactText(doc), toJson(doc).dump(-1, ' ', false, Json::error_handler_t::replace))
        << what;
}

std::vector<std::pair<std::string, std::string>> sampleDocuments() {
    std::vector<std::pair<std::string, std::string>> out;
    // The iterator promises no order, so callers pick a sample by its name and not by its
    // position.
    for (const auto& entry : std::filesystem::directory_iterator(BRIGHTFOLD_DOCUMENT_SAMPLES_DIR)) {
        // Binary mode keeps the bytes as they are; text mode would change line ends on some
        // platforms.
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        out.emplace_back(entry.path().filename().string(), text.str());
    }
    return out;
}

TEST(DocumentFileText, IsTheLibrarysTextOfEveryStoredSample) {
    const auto samples = sampleDocuments();
    // Without this, an empty folder would let the test pass with nothing compared.
    ASSERT_FALSE(samples.empty());
    for (const auto& [name, text] : samples) {
        Result<Json> stored = readBoundedJson(text, kDataFileJsonLimits);
        ASSERT_TRUE(stored.ok()) << name;
        const DataDocument doc = normalizeDocument(stored.value());
        // Beside: nothing, a "data" in the middle of other keys, and none.
        expectSameText(Json::object(), doc, name);
        expectSameText(Json::parse(R"({"a": [1, {"b": "ü\n"}], "data": null, "z": 1.5e300})"), doc,
                       name);
        expectSameText(Json::parse(R"({"only": {}})"), doc, name);
    }
}

// After the edits actions make, unchanged values are written as stored and
// changed ones in their own form, exactly as the tree is dumped.
TEST(DocumentFileText, IsTheLibrarysTextAfterEdits) {
    std::string odd;
    for (const auto& [name, text] : sampleDocuments())
        if (name == "odd-values.json") odd = text;
    // The edits below index into this sample without checks. It has to keep at least three
    // incomes, two payments, two goals and a history entry, and its first income needs a rate.
    ASSERT_FALSE(odd.empty());
    const Json stored = Json::parse(odd);

    // Lambdas without captures convert to plain function pointers, so the same edit can be applied
    // to two separately loaded documents.
    struct Edit {
        const char* what;
        void (*apply)(DataDocument&);
    } edits[] = {
        {"nothing", [](DataDocument&) {}},
        {"amounts and names",
         [](DataDocument& d) {
             // The sum is 0.30000000000000004, not 0.3, so the writer has to print enough digits
             // to read the same double back.
             d.incomes[0].amount = 0.1 + 0.2;
             d.incomes[1].name = "Quote \" and \\ and \x01 and tab\t";
             d.payments[0].amount = 1e21;
             // Negative zero equals zero when compared but is printed with its sign, so equal
             // numbers can have different texts.
             d.goals[0].target = -0.0;
         }},
        {"ill-formed text and non-finite numbers",
         [](DataDocument& d) {
             // \xC3 opens a two-byte character and \x28 can't continue it, so this is not valid
             // UTF-8 and both writers have to replace the same bytes.
             d.incomes[1].name = "bad \xC3\x28 byte";
             // JSON has no form for NaN or infinity; the library dumps both as null.
             d.incomes[1].amount = std::numeric_limits<double>::quiet_NaN();
             d.history[0].mrr = std::numeric_limits<double>::infinity();
         }},
        {"rates",
         [](DataDocument& d) {
             recordRateChange(d.incomes[0], "2025-06-01", 90, "monthly");
             d.incomes[1].rates = std::vector<RateChange>{};
         }},
        {"a rate's own field", [](DataDocument& d) { (*d.incomes[0].rates)[0].extra.erase("by"); }},
        {"a rate's amount", [](DataDocument& d) { (*d.incomes[0].rates)[0].amount += 1; }},
        {"a rate's day and cadence",
         [](DataDocument& d) {
             (*d.incomes[0].rates)[0].from = "2020-02-02";
             (*d.incomes[0].rates)[0].cadence = "yearly";
         }},
        {"optional fields set and cleared",
         [](DataDocument& d) {
             d.incomes[0].until = "2026-01-01";
             d.incomes[0].payday = 3;
             d.incomes[0].nameEdited = true;
             d.incomes[2].stripeId.reset();
             // Clearing this field writes null, while clearing stripeId just above leaves its key
             // out.
             d.payments[1].incomeId.reset();
             d.goals[1].deadline = "2027-01-01";
             d.primaryGoalId = "goal_plain";
         }},
        {"extra keys",
         [](DataDocument& d) {
             d.incomes[0].extra.erase("tier");
             // The library turns this braced list of numbers into the array [1,2].
             d.payments[0].extra["later"] = {1, 2};
             d.settings.extra["future"] = "replaced";
             d.extra["added"] = Json::object();
         }},
        {"records added and removed",
         [](DataDocument& d) {
             // The payments behind the erased one move up by one, so unchanged values have to be
             // matched to the record's own stored object, not to its position.
             d.payments.erase(d.payments.begin());
             d.goals.clear();
             Income in;
             in.id = "new";
             in.since = "2025-01-01";
             d.incomes.push_back(in);
             d.history.push_back(HistoryEntry{"2025-05-05T00:00:00.000Z", 12.5, "Added"});
             d.stripeExcluded = std::vector<std::string>{"sub_1"};
         }},
        {"settings",
         [](DataDocument& d) {
             d.settings.theme = "dark";
             d.settings.notifyGoal = false;
             d.settings.stripeTestMode = true;
         }},
    };
    for (const Edit& edit : edits) {
        // Each edit starts from a fresh load, so the edits do not build on each other.
        DataDocument doc = normalizeDocument(stored);
        edit.apply(doc);
        expectSameText(Json::object(), doc, edit.what);
        // Read from the file, its records' objects not built yet: the same text.
        Result<DocumentFile> file = readDocumentFile(R"({"data": )" + odd + "}");
        ASSERT_TRUE(file.ok());
        edit.apply(file.value().doc);
        // The right side was already matched with the library's text above, so agreeing with it is
        // enough here.
        EXPECT_EQ(documentFileText(Json::object(), file.value().doc),
                  documentFileText(Json::object(), doc))
            << edit.what;
    }
    // This document was never loaded, so the writer has no stored values to fall back on.
    expectSameText(Json::object(), defaultDocument(), "the default document");
}

// Whether two equal values have the same JSON types throughout. A whole
// number written "-0" is the one exception: the library keeps it signed, the
// fast reader reads the 0 it is (both write 0).
bool sameTypes(const Json& a, const Json& b) {
    // Needed beside ==, which treats 1 and 1.0, or signed and unsigned integers of the same value,
    // as equal.
    if (a.type() != b.type())
        return a.is_number_integer() && b.is_number_integer() && a == 0 && b == 0;
    if (a.is_object()) {
        // Only the keys of a are walked, and at() throws if b lacks one. The caller therefore
        // compares the values with == first.
        for (auto it = a.begin(); it != a.end(); ++it)
            if (!sameTypes(it.value(), b.at(it.key()))) return false;
    } else if (a.is_array()) {
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!sameTypes(a[i], b[i])) return false;
    }
    return true;
}

// The fast reader gives what the library's parser gives, value and type, and
// refuses what it refuses.
TEST(BoundedJsonReading, AgreesWithTheLibrarysParser) {
    std::string manyKeys = "{";
    // The 40 members share 30 names, so k0 to k9 come twice and the later value wins: k0 ends as
    // 30. k3 goes from 3 to 33 to the text added after the loop.
    for (int i = 0; i < 40; ++i)
        manyKeys += "\"k" + std::to_string(i % 30) + "\":" + std::to_string(i) + ",";
    manyKeys += "\"k3\":\"last\"}";
    // The integers reach both ends of the 64-bit range, and the two long numbers after them no
    // longer fit. 1e-400 is too small for a double and 1e400 too large. The text with the NUL is
    // given its length, since a plain literal would end before it.
    const std::string texts[] = {
        R"({"a":1,"b":-2,"c":2.5,"d":1e2,"e":-0.0,"f":18446744073709551615,"g":-9223372036854775808})",
        "12345678901234567890123",
        "-9223372036854775809",
        "1e-400",
        "1e400",
        "-0",
        R"({"a":1,"b":2,"a":3})",
        manyKeys,
        "\xEF\xBB\xBF{\"bom\":true}",
        R"(["\ud83d\ude00", "\u00e9", "\u0000"])",
        R"(["\ud800"])",
        R"(["\udc00 x"])",
        "[\"a\x01\"]",
        "[\"\xC3\x28\"]",
        std::string("{}\0", 3),
        "{} ",
        " [1, 2] ",
        "[1,]",
        "{\"a\" 1}",
        "tru",
        "nul",
        "\"text\"",
        "[[[[]]]]",
        "{\"a\":{\"b\":[{}]}}",
    };
    for (const std::string& text : texts) {
        Result<Json> fast = readBoundedJson(text, kDataFileJsonLimits);
        // The false turns exceptions off, so refused text gives a discarded value that can be
        // compared with the fast reader's result.
        const Json library = Json::parse(text, nullptr, false);
        ASSERT_EQ(fast.ok(), !library.is_discarded())
            << text << ": " << (fast.ok() ? "" : fast.error());
        if (!fast.ok()) continue;
        EXPECT_EQ(fast.value(), library) << text;
        // The dump also brings out differences in number format, such as 1 against 1.0, that ==
        // lets through.
        EXPECT_EQ(fast.value().dump(), library.dump()) << text;
        EXPECT_TRUE(sameTypes(fast.value(), library)) << text;
    }
}

TEST(ReadDocumentFile, KeepsTheKeysBesideTheDocumentAndRefusesWhatIsNotOne) {
    Result<DocumentFile> read =
        readDocumentFile(R"({"before": 1, "data": {"incomes": [{"id": "a"}]}, "after": [true]})");
    ASSERT_TRUE(read.ok()) << read.error();
    // The null holds the place of "data", so a later save can put the document back between
    // "before" and "after".
    EXPECT_EQ(read.value().beside.dump(), R"({"before":1,"data":null,"after":[true]})");
    ASSERT_EQ(read.value().doc.incomes.size(), 1u);
    // The stored object is the record as it was written, without the defaults for the fields it
    // leaves out.
    EXPECT_EQ(read.value().doc.incomes[0].stored, Json::parse(R"({"id": "a"})"));

    // The file reader is stricter than normalizeDocument: where that would turn 5 or a list into
    // defaults, a "data" of that type is an error here.
    for (const char* text : {"[1]", R"({"data": 5})", R"({"data": [1]})", "{", ""}) {
        EXPECT_FALSE(readDocumentFile(text).ok()) << text;
    }
    // An absent or null "data" is no error and gives a document without incomes.
    for (const char* text : {"{}", R"({"data": null})"}) {
        Result<DocumentFile> empty = readDocumentFile(text);
        ASSERT_TRUE(empty.ok()) << text;
        EXPECT_TRUE(empty.value().doc.incomes.empty());
    }
}

// A file is read straight from its parse, each record keeping its place there
// until its stored object is asked for. It must give the document the file's
// Json gives: the same values, the same stored objects, the same text saved.
TEST(ReadDocumentFile, GivesTheDocumentOfTheFilesJson) {
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& [name, text] : sampleDocuments())
        files.emplace_back(name, R"({"w": 1, "data": )" + text + "}");
    // Repeated keys matter because a parsed tree holds only the last value. An amount of 5
    // followed by "x" must read as the default, not as 5, and a second "data" replaces the first
    // entirely. The payday 2147483648 is one more than a 32-bit integer can hold.
    const std::pair<const char*, const char*> odd[] = {
        {"a known key repeated, valid then not",
         R"({"data": {"incomes": [{"id": "a", "amount": 5, "amount": "x", "id": "b"}]}})"},
        {"an unknown key repeated",
         R"({"data": {"payments": [{"tier": 1, "id": "p", "tier": [2]}]}})"},
        {"a rate's key repeated",
         R"({"data": {"incomes": [{"rates": [{"from": "2025-01-01", "from": 3}, 7]}]}})"},
        {"a list repeated",
         R"({"data": {"payments": [1, {"id": "p"}], "goals": [], "payments": [{"id": "q"}]}})"},
        {"the document repeated",
         R"({"data": {"incomes": [{"id": "a"}]}, "x": 1, "data": {"goals": [{"id": "g"}]}})"},
        {"older incomes",
         R"({"data": {"incomes": null, "clients": [{"id": "c", "isClient": true, "kind": "x"}, 5]}})"},
        {"numbers every way",
         R"({"data": {"incomes": [{"payday": 15.0, "amount": "12.5"}, {"payday": "15", "amount": 18446744073709551615},
             {"payday": -3, "amount": -0.0}, {"payday": 1e2, "amount": 1e300}, {"payday": 2147483648}],
             "history": [{"mrr": " 7 "}, {"mrr": true}]}})"},
        {"odd lists and ids",
         R"({"data": {"stripeExcluded": ["a", 1, null, "b"], "primaryGoalId": 5, "history": {"x": 1}, "goals": "no"}})"},
        {"settings",
         R"({"data": {"settings": {"theme": "dark", "later": {"a": [1]}, "theme": 3, "stripeTestMode": "yes"}}})"},
        {"texts",
         R"({"data": {"payments": [{"note": "\u00e9 \ud83d\ude00 \"q\" \n", "id": "\u0000"}]}})"},
        {"a byte order mark", "\xEF\xBB\xBF{\"data\": {\"incomes\": [{\"id\": \"a\"}]}}"},
    };
    for (const auto& [name, text] : odd) files.emplace_back(name, text);

    for (const auto& [name, text] : files) {
        Result<DocumentFile> read = readDocumentFile(text);
        ASSERT_TRUE(read.ok()) << name << ": " << read.error();
        // The byte order mark is three bytes long and is cut off here, so the expected side parses
        // the JSON alone.
        Json file = Json::parse(text.starts_with("\xEF\xBB\xBF") ? text.substr(3) : text);
        // This has to run before the next line, which replaces the document with the null that
        // readDocumentFile leaves in beside.
        const DataDocument fromJson = normalizeDocument(file["data"]);
        file["data"] = nullptr;
        const DataDocument& doc = read.value().doc;
        EXPECT_EQ(read.value().beside, file) << name;
        EXPECT_EQ(documentFileText(read.value().beside, doc), documentFileText(file, fromJson))
            << name;
        EXPECT_EQ(toJson(doc), toJson(fromJson)) << name;
        EXPECT_EQ(doc.unreadable, fromJson.unreadable) << name;
        // The loop indexes both lists by the same number, so unequal sizes must stop the test
        // here.
        ASSERT_EQ(doc.incomes.size(), fromJson.incomes.size()) << name;
        for (std::size_t i = 0; i < doc.incomes.size(); ++i) {
            // These parts are compared directly, because a difference in them could stay out of
            // the saved text until a later edit.
            EXPECT_EQ(doc.incomes[i].stored, fromJson.incomes[i].stored) << name;
            EXPECT_EQ(doc.incomes[i].extra, fromJson.incomes[i].extra) << name;
            EXPECT_EQ(doc.incomes[i].rates, fromJson.incomes[i].rates) << name;
        }
        EXPECT_EQ(doc.settings.stored, fromJson.settings.stored) << name;
        EXPECT_EQ(doc.settings.extra, fromJson.settings.extra) << name;
    }
}

// A record's stored object is built when first asked for, in whichever copy
// asks, and is the same object (same number) before and after.
TEST(ReadDocumentFile, RecordsBuildTheirObjectsWhenAsked) {
    Result<DocumentFile> read =
        readDocumentFile(R"({"data": {"payments": [{"id": "p", "t": [1, {"u": null}]}]}})");
    ASSERT_TRUE(read.ok());
    // Copied before a stored object has been asked for, so the copy starts out with nothing built
    // either.
    const DataDocument copy = read.value().doc;
    const Payment& first = read.value().doc.payments[0];
    // Kept by value, because first refers into read, which is replaced further down; the reference
    // must not be used after that.
    const std::uint64_t number = first.stored.number();
    EXPECT_EQ(copy.payments[0].stored.number(), number);
    EXPECT_EQ(*copy.payments[0].stored, Json::parse(R"({"id": "p", "t": [1, {"u": null}]})"));
    read = readDocumentFile("{}");  // the first file's parse lives on in `copy` alone
    EXPECT_EQ(copy.payments[0].stored->at("t")[1], Json::parse(R"({"u": null})"));
    EXPECT_EQ(copy.payments[0].stored.number(), number);
}

}  // namespace
}  // namespace brightfold
