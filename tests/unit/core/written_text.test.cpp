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
    EXPECT_EQ(second.find(mark), second.rfind(mark)) << "the changed record was written from its kept text";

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

}  // namespace
}  // namespace brightfold
