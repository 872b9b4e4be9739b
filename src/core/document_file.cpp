#include "core/document_file.hpp"

#include "core/bounded_json.hpp"
#include "core/json_text.hpp"

namespace brightfold {

Result<DocumentFile> readDocumentFile(std::string text) {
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

std::string documentFileText(const Json& beside, const DataDocument& doc) {
    // The document is written straight from the model into its place among
    // the keys beside it, or after them.
    std::string out;
    JsonTextWriter w(out, 2);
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
    out += '\n';
    return out;
}

}  // namespace brightfold
