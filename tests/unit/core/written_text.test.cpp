// A record keeps the text it was last written as: the next save writes an
// unchanged record from it, and anything else (a change, another layout)
// from the record itself.
#include <gtest/gtest.h>

#include "core/document_file.hpp"
#include "core/json_text.hpp"

namespace brightfold {
namespace {

TEST(WrittenText, IsReusedOnlyWhileTheRecordAndTheLayoutAreUnchanged) {
    Result<DocumentFile> read = readDocumentFile(R"({"data": {"incomes": [
        {"id": "a", "name": "Acme", "amount": 10, "cadence": "monthly", "active": true},
        {"id": "b", "name": "Beta", "amount": 20, "cadence": "monthly", "active": true}]}})");
    ASSERT_TRUE(read.ok()) << read.error();
    DataDocument& doc = read.value().doc;
    const Json& beside = read.value().beside;

    const std::string first = documentFileText(beside, doc);
    ASSERT_NE(doc.incomes[0].written.text().find("\"Acme\""), std::string::npos);

    // Marked, the kept text shows which records are written from it.
    const std::string mark = R"({"kept": true})";
    for (Income& in : doc.incomes) in.written = WrittenText(in.written.values(), mark);
    doc.incomes[1].name = "Beta Co";
    const std::string second = documentFileText(beside, doc);
    EXPECT_NE(second.find("      " + mark + ",\n"), std::string::npos) << second;
    EXPECT_NE(second.find("\"Beta Co\""), std::string::npos) << second;
    EXPECT_EQ(second.find(mark), second.rfind(mark))
        << "the changed record was written from its kept text";

    // Another layout does not take the text kept for this one.
    std::string compact;
    JsonTextWriter w(compact);
    writeDocument(w, doc);
    EXPECT_EQ(compact.find(mark), std::string::npos) << compact;

    // Written in that layout since, each record is written afresh in this one.
    doc.incomes[1].name = "Beta";
    EXPECT_EQ(documentFileText(beside, doc), first);

    // Written into the text a save kept, the text replaces what it held.
    std::string kept = second + second;
    writeDocumentFileText(beside, doc, kept);
    EXPECT_EQ(kept, first);
}

// A save writes only what changed: the other records stay in the texts they
// kept, handed over in place, and the pieces read as the whole text.
TEST(WrittenText, ASaveWritesAfreshOnlyTheRecordsThatChanged) {
    Result<DocumentFile> read = readDocumentFile(R"({"data": {"incomes": [
        {"id": "a", "name": "Acme", "amount": 10, "cadence": "monthly", "active": true},
        {"id": "b", "name": "Beta", "amount": 20, "cadence": "monthly", "active": true},
        {"id": "c", "name": "Gamma", "amount": 30, "cadence": "monthly", "active": true}]}})");
    ASSERT_TRUE(read.ok()) << read.error();
    DataDocument& doc = read.value().doc;
    const Json& beside = read.value().beside;
    const auto treeText = [&] {
        Json file = beside;
        file["data"] = toJson(doc);
        return file.dump(2) + "\n";
    };
    const auto joined = [](const std::vector<std::string_view>& pieces) {
        std::string text;
        for (std::string_view piece : pieces) text += piece;
        return text;
    };

    std::string own;
    std::vector<std::string_view> pieces;
    writeDocumentFilePieces(beside, doc, own, pieces);
    EXPECT_EQ(pieces.size(), 1u) << "a first save writes everything afresh";
    EXPECT_EQ(joined(pieces), treeText());

    doc.incomes[1].name = "Beta Co";
    writeDocumentFilePieces(beside, doc, own, pieces);
    EXPECT_EQ(joined(pieces), treeText());
    EXPECT_NE(own.find("\"Beta Co\""), std::string::npos) << own;
    EXPECT_EQ(own.find("Acme"), std::string::npos) << own;
    EXPECT_EQ(own.find("Gamma"), std::string::npos) << own;

    // Records that move take their kept texts without the separator that no
    // longer fits: the first one gone, the second is first; one put in front,
    // the first is second.
    doc.incomes.erase(doc.incomes.begin());
    writeDocumentFilePieces(beside, doc, own, pieces);
    EXPECT_EQ(joined(pieces), treeText());
    doc.incomes.insert(doc.incomes.begin(), doc.incomes.back());
    writeDocumentFilePieces(beside, doc, own, pieces);
    EXPECT_EQ(joined(pieces), treeText());
    EXPECT_EQ(own.find("Gamma"), std::string::npos) << "a copy keeps its record's text";
}

}  // namespace
}  // namespace brightfold
