// brightfold.json as a whole: the document under "data" and whatever other
// keys the file holds beside it, read from and written to its text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/document.hpp"
#include "core/json.hpp"
#include "core/result.hpp"

namespace brightfold {

struct DocumentFile {
    // The file's top-level object with "data" set to null (absent when the
    // file had no "data"): the keys beside the document, in stored order.
    Json beside = Json::object();
    DataDocument doc = defaultDocument();
};

// Reads the text of the file within the data file's size and nesting limits.
// Fails, with the reader's error, when the text is not JSON, passes a limit,
// is not an object, or holds under "data" something that is neither an object
// nor null. The text is read where it is (hence taken, not viewed).
Result<DocumentFile> readDocumentFile(std::string text);

// The text a save writes: `beside` with the document in place of "data" (or
// after the other keys when `beside` has none), indented by two spaces, with a
// final line break. Ill-formed UTF-8, which only a bug upstream can produce,
// is replaced rather than failing the save.
std::string documentFileText(const Json& beside, const DataDocument& doc);

// The same text written into `out`, in place of what it held, reusing its
// memory.
void writeDocumentFileText(const Json& beside, const DataDocument& doc, std::string& out);

// The same text in pieces, as a save writes it: the records unchanged since
// they were last written stay in the texts they keep, and only the rest is
// written, into `own` (in place of what it held, reusing its memory).
// `pieces` then holds the whole text in order: views into `own` and into the
// records' kept texts, valid while neither the document nor `own` changes.
void writeDocumentFilePieces(const Json& beside, const DataDocument& doc, std::string& own,
                             std::vector<std::string_view>& pieces);

}  // namespace brightfold
