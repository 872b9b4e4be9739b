// The import dialog's view model: the column choices with their names, the
// source choice, the preview of the first payments, the skipped rows with
// their reasons, the rows imported before, the summary and whether "Import"
// is ready. Everything the dialog shows is computed here from the file and
// the user's choices; the page only keeps the choices.
#pragma once

#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "app/contract.hpp"
#include "app/import/import_file.hpp"
#include "core/csv_import.hpp"
#include "core/document.hpp"

namespace brightfold {

// The dialog's choices; -1 is "nothing chosen" (or "—" for the note).
struct ImportChoices {
    int date = -1;
    int amount = -1;
    int note = -1;
    bool hasHeader = false;
    std::optional<std::string> incomeId;  // null: "No source"
    bool includeDuplicates = false;
};
BF_CONTRACT(ImportChoices, date, amount, note, hasHeader, incomeId, includeDuplicates)

// The choices a file opens with: the column guess, "No source", rows
// imported before left out.
ImportChoices initialImportChoices(const ImportFile& file);

struct ImportOption {
    int value = -1;
    std::string label;
};
BF_CONTRACT(ImportOption, value, label)

struct ImportSourceOption {
    std::optional<std::string> id;
    std::string label;
};
BF_CONTRACT(ImportSourceOption, id, label)

struct ImportPreviewRow {
    std::string date;    // "Mar 4, 2025"
    std::string note;    // the note, or "Payment"
    std::string amount;  // "$1,234.56"
    bool duplicate = false;
};
BF_CONTRACT(ImportPreviewRow, date, note, amount, duplicate)

struct ImportSkippedRow {
    std::string row;     // "Row 4"
    std::string reason;  // "Impossible date “2025-02-31”"
};
BF_CONTRACT(ImportSkippedRow, row, reason)

struct ImportDialogView {
    std::string title;      // "Import payments"
    std::string fileName;
    std::string fileFacts;  // "Windows-1252 · separated by semicolons · 1 title line left out"
    std::optional<std::string> notice;  // no date or amount column found
    ImportChoices choices;  // as given, or the first guess
    std::string dateLabel, amountLabel, noteLabel, noNoteLabel, headerLabel, tagLabel;
    std::vector<ImportOption> columns;
    std::vector<ImportSourceOption> sources;  // "No source" first
    std::vector<ImportPreviewRow> preview;    // the first 8 to import
    std::optional<std::string> more;          // "… and 4 more"
    std::string skippedTitle;                 // "Skipped rows"
    std::vector<ImportSkippedRow> skipped;    // the first 5 skipped rows
    std::optional<std::string> skippedMore;   // "… and 12 more skipped"
    int duplicates = 0;
    std::string duplicatesLabel;  // "Import the 3 payments already imported"
    std::string summary;
    bool ready = false;
    std::string cancelLabel, importLabel;
};
BF_CONTRACT(ImportDialogView, title, fileName, fileFacts, notice, choices, dateLabel, amountLabel, noteLabel,
            noNoteLabel, headerLabel, tagLabel, columns, sources, preview, more, skippedTitle, skipped, skippedMore, duplicates,
            duplicatesLabel, summary, ready, cancelLabel, importLabel)

// What the dialog shows for a file that could not be opened.
struct ImportFailureView {
    std::string title;    // "Import payments"
    std::string message;  // "bank.xlsx isn't text. …"
    std::string closeLabel;
};
BF_CONTRACT(ImportFailureView, title, message, closeLabel)
ImportFailureView importFailureView(const std::string& message);

// What `import_open` came to: a session to ask views of, nothing, or the
// reason the file cannot be imported.
enum class ImportOpenStatus { opened, cancelled, failed };
BF_ENUM(ImportOpenStatus, (opened, "opened"), (cancelled, "cancelled"), (failed, "failed"))

struct ImportOpened {
    ImportOpenStatus status = ImportOpenStatus::cancelled;
    int session = 0;
    std::optional<ImportChoices> choices;  // the guess the dialog starts from
    std::optional<ImportFailureView> failure;
};
BF_CONTRACT(ImportOpened, status, session, choices, failure)

// The sources offered, for the view: "No source", then the incomes by name.
struct ImportSource {
    std::string id;
    std::string name;
};

ImportDialogView importDialogView(const ImportFile& file, const ImportChoices& choices,
                                  const std::unordered_set<std::string>& existing,
                                  const std::vector<ImportSource>& sources, const std::string& currency);

// The candidates an import with these choices brings in, in file order:
// the good rows, without those imported before unless they are included.
std::vector<ImportCandidate> importableCandidates(const ImportFile& file, const ImportChoices& choices,
                                                  const std::unordered_set<std::string>& existing);

}  // namespace brightfold
