#include "app/import/import_dialog.hpp"

#include <algorithm>

#include "core/csv_dialect.hpp"
#include "core/format.hpp"

namespace brightfold {

namespace {

constexpr std::size_t kPreviewRows = 8;
constexpr std::size_t kSkippedRows = 5;

std::string plural(std::size_t n, const std::string& word) {
    return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

// A count with thousands separators, as money is grouped.
std::string count(std::size_t n) {
    std::string digits = std::to_string(n);
    for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3) digits.insert(static_cast<std::size_t>(i), ",");
    return digits;
}

std::string countOf(std::size_t n, const std::string& word) { return count(n) + " " + word + (n == 1 ? "" : "s"); }

std::string separatorFact(char separator) {
    switch (separator) {
        case ';': return "separated by semicolons";
        case '\t': return "separated by tabs";
        default: return "separated by commas";
    }
}

ImportColumns columnsOf(const ImportChoices& c) { return {c.date, c.amount, c.note, c.hasHeader}; }

std::optional<std::string> columnNotice(const CsvColumnGuess& guess) {
    if (guess.date < 0 && guess.amount < 0)
        return "No column of this file looks like dates or amounts. Pick them below if they are there.";
    if (guess.date < 0) return "No column of this file looks like dates. Pick it below if it is there.";
    if (guess.amount < 0) return "No column of this file looks like amounts. Pick it below if it is there.";
    return std::nullopt;
}

}  // namespace

ImportChoices initialImportChoices(const ImportFile& file) {
    ImportChoices c;
    c.date = file.guess.date;
    c.amount = file.guess.amount;
    c.note = file.guess.note;
    c.hasHeader = file.guess.hasHeader;
    return c;
}

ImportFailureView importFailureView(const std::string& message) { return {"Import payments", message, "Close"}; }

std::vector<ImportCandidate> importableCandidates(const ImportFile& file, const ImportChoices& choices,
                                                  const std::unordered_set<std::string>& existing) {
    if (choices.date < 0 || choices.amount < 0) return {};
    ImportEvaluation e = evaluateImport(file.rows, columnsOf(choices), existing);
    if (!choices.includeDuplicates) std::erase_if(e.candidates, [](const ImportCandidate& c) { return c.duplicate; });
    return std::move(e.candidates);
}

ImportDialogView importDialogView(const ImportFile& file, const ImportChoices& choices,
                                  const std::unordered_set<std::string>& existing,
                                  const std::vector<ImportSource>& sources, const std::string& currency) {
    ImportDialogView v;
    v.title = "Import payments";
    v.fileName = file.fileName;
    v.fileFacts = std::string(encodingName(file.encoding)) + " \u00B7 " + separatorFact(file.separator);
    if (file.titleRows > 0) v.fileFacts += " \u00B7 " + plural(file.titleRows, "title line") + " left out";
    v.notice = columnNotice(file.guess);
    v.choices = choices;
    v.dateLabel = "Date";
    v.amountLabel = "Amount";
    v.noteLabel = "Note";
    v.noNoteLabel = "\u2014";
    v.headerLabel = "First row is a header";
    v.tagLabel = "Tag as";
    v.skippedTitle = "Skipped rows";
    v.cancelLabel = "Cancel";
    v.importLabel = "Import";

    std::size_t width = 0;
    for (const CsvTable::Row row : file.rows) width = std::max(width, row.size());
    v.columns.reserve(width);
    for (std::size_t c = 0; c < width; ++c) {
        std::string name;
        if (choices.hasHeader && c < file.rows.front().size()) name = std::string(trimText(file.rows.front()[c]));
        if (name.empty()) name = "Column " + std::to_string(c + 1);
        v.columns.push_back({static_cast<int>(c), std::move(name)});
    }
    v.sources.push_back({std::nullopt, "No source"});
    for (const ImportSource& s : sources) v.sources.push_back({s.id, s.name});

    const bool columnsChosen = choices.date >= 0 && choices.amount >= 0;
    ImportEvaluation e;
    if (columnsChosen) e = evaluateImport(file.rows, columnsOf(choices), existing);

    std::size_t importing = 0;
    double total = 0;
    for (const ImportCandidate& c : e.candidates) {
        if (c.duplicate && !choices.includeDuplicates) continue;
        ++importing;
        total += c.amount;
        if (v.preview.size() < kPreviewRows)
            v.preview.push_back({formatDate(c.date), c.note.empty() ? "Payment" : c.note, formatMoney(c.amount, currency),
                                 c.duplicate});
    }
    if (importing > kPreviewRows) v.more = "\u2026 and " + count(importing - kPreviewRows) + " more";

    if (columnsChosen) {
        for (std::size_t i = 0; i < std::min(kSkippedRows, e.skipped.size()); ++i)
            v.skipped.push_back({"Row " + count(e.skipped[i].row + file.titleRows + 1), skipReasonText(e.skipped[i])});
        if (e.skipped.size() > kSkippedRows)
            v.skippedMore = "\u2026 and " + count(e.skipped.size() - kSkippedRows) + " more skipped";
    }

    v.duplicates = static_cast<int>(e.duplicates);
    v.duplicatesLabel = e.duplicates == 1 ? "Import the 1 payment already imported"
                                          : "Import the " + count(e.duplicates) + " payments already imported";

    v.ready = columnsChosen && importing > 0;
    if (v.ready) {
        v.summary = countOf(importing, "payment") + ", " + formatMoney(total, currency) + " total";
        if (!e.skipped.empty()) v.summary += " \u00B7 " + countOf(e.skipped.size(), "row") + " skipped";
        if (e.duplicates > 0 && !choices.includeDuplicates)
            v.summary += " \u00B7 " + count(e.duplicates) + " already imported";
    } else if (columnsChosen && e.duplicates > 0) {
        v.summary = e.duplicates == 1 ? "The 1 payment in this file is already imported"
                                      : "All " + count(e.duplicates) + " payments in this file are already imported";
    } else {
        v.summary = "Pick the date and amount columns to preview the import";
    }
    return v;
}

}  // namespace brightfold
