#include "core/document_file.hpp"

#include "core/bounded_json.hpp"

namespace brightfold {

Result<DocumentFile> readDocumentFile(std::string_view text) {
    Result<Json> read = readBoundedJson(text, kDataFileJsonLimits);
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
    Json out = beside.is_object() ? beside : Json::object();
    out["data"] = toJson(doc);
    return out.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace brightfold
