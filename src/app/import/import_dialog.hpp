// The import dialog's view model: the column choices with their names, the
// source choice, the preview of the first payments, the skipped rows with
// their reasons, the rows imported before, the summary and whether "Import"
// is ready. Everything the dialog shows is computed here from the file and
// the user's choices; the page only keeps the choices.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/contract.hpp"
#include "app/import/import_file.hpp"
#include "core/csv_import.hpp"
#include "core/document.hpp"

namespace brightfold {

// The dialog's choices; -1 is "nothing chosen" (or "—" for the note and the
// money-out column).
struct ImportChoices {
    int date = -1;
    int amount = -1;  // the amounts, or the money-in column
    int note = -1;
    bool hasHeader = false;
    std::optional<std::string> incomeId;  // null: "No source"
    bool includeDuplicates = false;
    std::string encoding;   // an encoding label ("windows-1250"); empty: as opened
    std::string separator;  // ts: '' | 'comma' | 'semicolon' | 'tab'
    std::string amounts =
        "positiveIn";    // ts: 'positiveIn' | 'negativeIn' | 'inColumn' | 'indicator'
    int moneyOut = -1;   // inColumn: the money-out column
    int indicator = -1;  // indicator: the column of in/out marks
    std::string inMark;  // indicator: the mark of money in
    // The encoding or separator was just changed: the columns start again
    // from the guess for the file read that way (the view's choices say which).
    bool guessColumns = false;
};
BF_CONTRACT(ImportChoices, date, amount, note, hasHeader, incomeId, includeDuplicates, encoding,
            separator, amounts, moneyOut, indicator, inMark, guessColumns)

// The choices a file opens with: its encoding and separator, the column
// guess (or the choices remembered for its layout), "No source", rows
// imported before left out.
ImportChoices initialImportChoices(const ImportFile& file);

// The choices as the import reads them; an unknown amounts mode is read as
// signed amounts, money in positive.
ImportColumns columnsOf(const ImportChoices& choices);

// The choices for a file read another way: its guess in place of the
// columns, the rest kept.
ImportChoices guessedChoices(const ImportFile& file, ImportChoices choices);

// The file the choices read: `file` itself, or the same bytes read in the
// chosen encoding and split on the chosen separator.
Result<std::shared_ptr<const ImportFile>> fileForChoices(
    const std::shared_ptr<const ImportFile>& file, const ImportChoices& choices);

struct ImportOption {
    int value = -1;
    std::string label;
};
BF_CONTRACT(ImportOption, value, label)

struct ImportTextOption {
    std::string value;
    std::string label;
};
BF_CONTRACT(ImportTextOption, value, label)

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
    std::string title;  // "Import payments"
    std::string fileName;
    std::string fileFacts;  // "Windows-1252 · separated by semicolons · 1 title line left out"
    std::optional<std::string> notice;  // no date or amount column found
    ImportChoices choices;              // as given, or the first guess
    std::string dateLabel, amountLabel, noteLabel, noNoteLabel, headerLabel, tagLabel;
    std::string separatorLabel;                  // "Separated by"
    std::vector<ImportTextOption> separators;    // "Semicolon (detected)", ...
    std::string encodingLabel;                   // "Encoding"
    std::vector<ImportTextOption> encodings;     // "Windows-1250 (detected)", ...
    std::string amountsLabel;                    // "Amounts"
    std::vector<ImportTextOption> amountsModes;  // "Money in is positive", ...
    std::string moneyOutLabel;                   // "Money out" (inColumn)
    std::string indicatorLabel;                  // "In or out" (indicator)
    std::string inMarkLabel;                     // "Money in when"
    std::vector<ImportTextOption> inMarks;       // the marks of the indicator column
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
BF_CONTRACT(ImportDialogView, title, fileName, fileFacts, notice, choices, dateLabel, amountLabel,
            noteLabel, noNoteLabel, headerLabel, tagLabel, separatorLabel, separators,
            encodingLabel, encodings, amountsLabel, amountsModes, moneyOutLabel, indicatorLabel,
            inMarkLabel, inMarks, columns, sources, preview, more, skippedTitle, skipped,
            skippedMore, duplicates, duplicatesLabel, summary, ready, cancelLabel, importLabel)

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
                                  const PaymentCounts& existing,
                                  const std::vector<ImportSource>& sources,
                                  const std::string& currency);

// The candidates an import with these choices brings in, in file order:
// the good rows, without those imported before unless they are included.
std::vector<ImportCandidate> importableCandidates(const ImportFile& file,
                                                  const ImportChoices& choices,
                                                  const PaymentCounts& existing);

}  // namespace brightfold
