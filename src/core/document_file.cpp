#include "core/document_file.hpp"

#include "core/bounded_json.hpp"
#include "core/document_dom.hpp"
#include "core/json_text.hpp"

namespace brightfold {

namespace {

// The same from the Json of the whole file: for text the fast reader refuses
// (with the message of the reader that names what is wrong).
Result<DocumentFile> readDocumentTree(std::string& text) {
    Result<Json> read = readBoundedJsonInPlace(text, kDataFileJsonLimits);
    if (!read) return fail(read.error());
    Json& file = read.value();
    if (!file.is_object()) return fail("the file does not hold a JSON object");
    DocumentFile out;
    auto data = file.find("data");
    if (data != file.end()) {
        if (!data->is_null() && !data->is_object()) return fail("\"data\" is not an object");
        out.doc = normalizeDocument(std::move(*data));
        *data = nullptr;
    }
    out.beside = std::move(file);
    return out;
}

}  // namespace

Result<DocumentFile> readDocumentFile(std::string text) {
    // The records keep the parse, not the text.
    auto file = std::make_shared<ParsedFile>();
    Result<simdjson::dom::element> root = parseDomInPlace(file->parsed, text, kDataFileJsonLimits);
    if (!root || !root.value().is_object()) return readDocumentTree(text);

    // The keys beside "data" as the file has them, "data" itself null in its
    // place; a repeated key keeps its first place and its last value.
    DocumentFile out;
    out.beside = Json::object();
    std::optional<simdjson::dom::element> data;
    const simdjson::dom::object top = root.value().get_object().value_unsafe();
    for (simdjson::dom::key_value_pair member : top) {
        if (member.key == "data") {
            out.beside[member.key] = nullptr;
            data = member.value;
        } else {
            out.beside[member.key] = jsonOf(member.value);
        }
    }
    if (data && !data->is_null()) {
        if (!data->is_object()) return fail("\"data\" is not an object");
        out.doc = normalizeDocument(*data, file);
    }
    return out;
}

std::string documentFileText(const Json& beside, const DataDocument& doc) {
    std::string out;
    writeDocumentFileText(beside, doc, out);
    return out;
}

void writeDocumentFileText(const Json& beside, const DataDocument& doc, std::string& out) {
    // Written as a save writes it, so that every text goes the same way.
    std::string own;
    std::vector<std::string_view> pieces;
    writeDocumentFilePieces(beside, doc, own, pieces);
    std::size_t size = 0;
    for (std::string_view piece : pieces) size += piece.size();
    out.clear();
    out.reserve(size);
    for (std::string_view piece : pieces) out += piece;
}

void writeDocumentFilePieces(const Json& beside, const DataDocument& doc, std::string& own,
                             std::vector<std::string_view>& pieces) {
    // The document is written straight from the model into its place among
    // the keys beside it, or after them.
    own.clear();
    std::vector<JsonTextWriter::Borrowed> borrowed;
    JsonTextWriter w(own, 2);
    w.borrowInto(borrowed);
    w.beginObject();
    bool written = false;
    if (beside.is_object()) {
        for (auto it = beside.begin(); it != beside.end(); ++it) {
            w.key(it.key());
            if (it.key() == "data") {
                writeDocument(w, doc);
                written = true;
            } else {
                w.value(it.value());
            }
        }
    }
    if (!written) {
        w.key("data");
        writeDocument(w, doc);
    }
    w.endObject();
    own += '\n';

    // The writer's own text with the borrowed texts in their places.
    pieces.clear();
    std::size_t from = 0;
    for (const JsonTextWriter::Borrowed& b : borrowed) {
        if (b.at > from) pieces.emplace_back(own.data() + from, b.at - from);
        pieces.push_back(b.text);
        from = b.at;
    }
    if (own.size() > from) pieces.emplace_back(own.data() + from, own.size() - from);
}

}  // namespace brightfold
