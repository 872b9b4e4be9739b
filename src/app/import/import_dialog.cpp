/*
 * Builds the import dialog's view model from an opened file and the choices made on the page, and
 * picks the rows that an import takes. fileForChoices comes first, supplying the file as read with
 * the chosen encoding and separator. importDialogView and importableCandidates then both translate
 * the choices with columnsOf and evaluate the rows with evaluateImport, so the preview and the
 * import read the columns alike. The functions work on what they are passed and keep no state
 * between calls, which lets the commands run them on the background worker.
 */
#include "app/import/import_dialog.hpp"

#include <algorithm>

#include "core/csv_dialect.hpp"
#include "core/format.hpp"
#include "core/text_encoding.hpp"

namespace brightfold {

namespace {

constexpr std::size_t kPreviewRows = 8;
constexpr std::size_t kSkippedRows = 5;

// Only an "s" is added, so the word or phrase must have a regular plural. The number isn't grouped
// here; countOf does that.
std::string plural(std::size_t n, const std::string& word) {
    return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

// A count with thousands separators, as money is grouped.
std::string count(std::size_t n) {
    std::string digits = std::to_string(n);
    // Commas go in from the right, so positions still to come stay correct: 1234567 becomes
    // "1234,567" and then "1,234,567". The index is signed because a number of one or two digits
    // starts below zero and must skip the loop.
    for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3)
        digits.insert(static_cast<std::size_t>(i), ",");
    return digits;
}

std::string countOf(std::size_t n, const std::string& word) {
    return count(n) + " " + word + (n == 1 ? "" : "s");
}

std::string separatorFact(char separator) {
    switch (separator) {
        case ';':
            return "separated by semicolons";
        case '\t':
            return "separated by tabs";
        default:
            return "separated by commas";
    }
}

// The distinct marks of the indicator column, as first written, for the
// "Money in when" choice; the chosen one among them.
std::vector<ImportTextOption> marksOf(const ImportFile& file, const ImportChoices& c) {
    // Bounds the list for a column that holds free text: at most 12 marks from the first 1000 data
    // rows, each no longer than 40 bytes, which can be fewer than 40 characters.
    constexpr std::size_t kMarks = 12, kRowsRead = 1000, kMarkBytes = 40;
    std::vector<ImportTextOption> marks;
    const auto add = [&](std::string_view mark) {
        if (mark.empty() || mark.size() > kMarkBytes) return;
        if (std::none_of(marks.begin(), marks.end(),
                         [&](const ImportTextOption& m) { return m.value == mark; }))
            marks.push_back({std::string(mark), std::string(mark)});
    };
    // A negative index means that no column is chosen.
    if (c.indicator < 0) return marks;
    const auto column = static_cast<std::size_t>(c.indicator);
    const std::size_t first = c.hasHeader ? 1 : 0;
    // Rows can differ in length, so one too short to reach the column is passed over.
    for (std::size_t r = first;
         r < std::min(file.rows.size(), first + kRowsRead) && marks.size() < kMarks; ++r)
        if (column < file.rows[r].size()) add(trimText(file.rows[r][column]));
    // Added after the loop so that the chosen mark stays selectable when it lies beyond the rows
    // read. It can be a thirteenth entry; an empty or overlong one is still left out.
    add(trimText(c.inMark));
    return marks;
}

std::string detected(std::string_view name, bool isDetected) {
    return std::string(name) + (isDetected ? " (detected)" : "");
}

// Negative indexes mean not found. A missing note column gives no notice, as the import can do
// without one.
std::optional<std::string> columnNotice(const ImportColumns& guess) {
    if (guess.date < 0 && guess.amount < 0)
        return "No column of this file looks like dates or amounts. Pick them below if they are "
               "there.";
    if (guess.date < 0)
        return "No column of this file looks like dates. Pick it below if it is there.";
    if (guess.amount < 0)
        return "No column of this file looks like amounts. Pick it below if it is there.";
    return std::nullopt;
}

}  // namespace

ImportChoices initialImportChoices(const ImportFile& file) {
    return guessedChoices(file, ImportChoices{});
}

// Overwrites the choices about reading the file and leaves the others, such as the income tag and
// includeDuplicates, as passed. Clearing guessColumns keeps the result from being guessed again
// when the page sends it back.
ImportChoices guessedChoices(const ImportFile& file, ImportChoices c) {
    const ImportColumns& g = file.guess;
    c.date = g.date;
    c.amount = g.amount;
    c.note = g.note;
    c.hasHeader = g.hasHeader;
    c.encoding = encodingLabel(file.encoding);
    c.separator = separatorLabel(file.separator);
    c.amounts = amountsModeLabel(g.amounts);
    c.moneyOut = g.moneyOut;
    c.indicator = g.indicator;
    c.inMark = g.inMark;
    c.guessColumns = false;
    return c;
}

// The values fill ImportColumns by position, so the order matters. An unknown amounts label counts
// as positiveIn.
ImportColumns columnsOf(const ImportChoices& c) {
    return {c.date,
            c.amount,
            c.note,
            c.hasHeader,
            amountsModeFromLabel(c.amounts).value_or(AmountsMode::positiveIn),
            c.moneyOut,
            c.indicator,
            c.inMark};
}

// An unknown label keeps the file's current setting. When nothing differs the same shared file
// comes back without a reread; otherwise a new one is built and the given file stays unchanged,
// even if the reread fails.
Result<std::shared_ptr<const ImportFile>> fileForChoices(
    const std::shared_ptr<const ImportFile>& file, const ImportChoices& choices) {
    const TextEncoding encoding = encodingFromLabel(choices.encoding).value_or(file->encoding);
    const char separator = separatorFromLabel(choices.separator).value_or(file->separator);
    if (encoding == file->encoding && separator == file->separator) return file;
    auto other = rereadImportFile(*file, encoding, separator);
    if (!other) return fail(other.error());
    return std::shared_ptr<const ImportFile>(
        std::make_shared<const ImportFile>(std::move(other).value()));
}

ImportFailureView importFailureView(const std::string& message) {
    return {"Import payments", message, "Close"};
}

// The import command passes empty counts with includeDuplicates on, to get every usable row, and
// marks and filters duplicates later against the current document. Incomplete columns give an
// empty list, not an error.
std::vector<ImportCandidate> importableCandidates(const ImportFile& file,
                                                  const ImportChoices& choices,
                                                  const PaymentCounts& existing) {
    const ImportColumns columns = columnsOf(choices);
    if (!columnsComplete(columns)) return {};
    ImportEvaluation e = evaluateImport(file.rows, columns, existing);
    if (!choices.includeDuplicates)
        std::erase_if(e.candidates, [](const ImportCandidate& c) { return c.duplicate; });
    // A member of a local isn't moved on return by itself, so without std::move the list would be
    // copied.
    return std::move(e.candidates);
}

ImportDialogView importDialogView(const ImportFile& file, const ImportChoices& given,
                                  const PaymentCounts& existing,
                                  const std::vector<ImportSource>& sources,
                                  const std::string& currency) {
    const ImportChoices choices = given.guessColumns ? guessedChoices(file, given) : given;
    const ImportColumns columns = columnsOf(choices);
    ImportDialogView v;
    v.title = "Import payments";
    v.fileName = file.fileName;
    v.fileFacts =
        std::string(encodingName(file.encoding)) + " \u00B7 " + separatorFact(file.separator);
    if (file.titleRows > 0)
        v.fileFacts += " \u00B7 " + plural(file.titleRows, "title line") + " left out";
    if (file.remembered) v.fileFacts += " \u00B7 choices from the last import of this layout";
    // The notice speaks about the guess, so it is left out when the choices were remembered from
    // an earlier import.
    if (!file.remembered) v.notice = columnNotice(file.guess);
    // The resolved choices go back to the page, so after a guess it holds the columns that this
    // view was built with.
    v.choices = choices;
    v.dateLabel = "Date";
    v.amountLabel = columns.amounts == AmountsMode::inColumn ? "Money in" : "Amount";
    v.noteLabel = "Note";
    v.noNoteLabel = "\u2014";
    v.headerLabel = "First row is a header";
    v.tagLabel = "Tag as";
    v.skippedTitle = "Skipped rows";
    v.cancelLabel = "Cancel";
    v.importLabel = "Import";
    v.separatorLabel = "Separated by";
    // The "(detected)" mark follows detectedSeparator, not the separator in use, so the two can be
    // on different entries.
    for (const char s : csvSeparators())
        v.separators.push_back({std::string(separatorLabel(s)),
                                detected(separatorName(s), s == file.detectedSeparator)});
    v.encodingLabel = "Encoding";
    for (const TextEncoding e : textEncodings())
        v.encodings.push_back(
            {std::string(encodingLabel(e)), detected(encodingName(e), e == file.detectedEncoding)});
    v.amountsLabel = "Amounts";
    v.amountsModes = {{"positiveIn", "Money in is positive"},
                      {"negativeIn", "Money in is negative (card statements)"},
                      {"inColumn", "Money in has a column of its own"},
                      {"indicator", "A column marks money in or out"}};
    v.moneyOutLabel = "Money out";
    v.indicatorLabel = "In or out";
    v.inMarkLabel = "Money in when";
    if (columns.amounts == AmountsMode::indicator) v.inMarks = marksOf(file, choices);

    std::size_t width = 0;
    // The widest row sets the number of columns, so cells beyond a short header can still be
    // picked.
    for (const CsvTable::Row row : file.rows) width = std::max(width, row.size());
    v.columns.reserve(width);
    for (std::size_t c = 0; c < width; ++c) {
        std::string name;
        // front() is valid here because a width above zero means there is at least one row.
        if (choices.hasHeader && c < file.rows.front().size())
            name = std::string(trimText(file.rows.front()[c]));
        // Numbers shown to the user start at 1: a blank header at index 2 becomes "Column 3".
        if (name.empty()) name = "Column " + std::to_string(c + 1);
        v.columns.push_back({static_cast<int>(c), std::move(name)});
    }
    v.sources.push_back({std::nullopt, "No source"});
    for (const ImportSource& s : sources) v.sources.push_back({s.id, s.name});

    const bool columnsChosen = columnsComplete(columns);
    ImportEvaluation e;
    // Without complete columns the evaluation stays empty, and the counts, preview and summary
    // below follow from that.
    if (columnsChosen) e = evaluateImport(file.rows, columns, existing);

    std::size_t importing = 0;
    double total = 0;
    for (const ImportCandidate& c : e.candidates) {
        // Duplicates left out of the import are also left out of its count, total and preview.
        if (c.duplicate && !choices.includeDuplicates) continue;
        ++importing;
        total += c.amount;
        // Only the preview stops at eight rows; counting goes on, so 20 payments show eight and "…
        // and 12 more".
        if (v.preview.size() < kPreviewRows)
            v.preview.push_back({formatDate(c.date), c.note.empty() ? "Payment" : c.note,
                                 formatMoney(c.amount, currency), c.duplicate});
    }
    if (importing > kPreviewRows)
        v.more = "\u2026 and " + count(importing - kPreviewRows) + " more";

    if (columnsChosen) {
        // The row number adds back the title lines taken off the top, plus one: row 4 in a file
        // with 2 title lines is shown as "Row 7".
        for (std::size_t i = 0; i < std::min(kSkippedRows, e.skipped.size()); ++i)
            v.skipped.push_back({"Row " + count(e.skipped[i].row + file.titleRows + 1),
                                 skipReasonText(e.skipped[i])});
        if (e.skipped.size() > kSkippedRows)
            v.skippedMore =
                "\u2026 and " + count(e.skipped.size() - kSkippedRows) + " more skipped";
    }

    // Comes from the evaluation, which isn't told about includeDuplicates, so the label keeps its
    // number whether or not the duplicates are imported.
    v.duplicates = static_cast<int>(e.duplicates);
    v.duplicatesLabel = e.duplicates == 1
                            ? "Import the 1 payment already imported"
                            : "Import the " + count(e.duplicates) + " payments already imported";

    // Complete columns aren't enough: if every payment is a duplicate and duplicates are left out,
    // there is nothing to import.
    v.ready = columnsChosen && importing > 0;
    if (v.ready) {
        // The parts join up as in "12 payments, $3,400 total · 3 rows skipped · 2 already
        // imported". The last part is dropped when duplicates are being imported, since the first
        // count then includes them.
        v.summary = countOf(importing, "payment") + ", " + formatMoney(total, currency) + " total";
        if (!e.skipped.empty())
            v.summary += " \u00B7 " + countOf(e.skipped.size(), "row") + " skipped";
        if (e.duplicates > 0 && !choices.includeDuplicates)
            v.summary += " \u00B7 " + count(e.duplicates) + " already imported";
    } else if (columnsChosen && e.duplicates > 0) {
        // Nothing is left to import at this point, so every payment found is a duplicate and "All"
        // holds.
        v.summary = e.duplicates == 1 ? "The 1 payment in this file is already imported"
                                      : "All " + count(e.duplicates) +
                                            " payments in this file are already imported";
    } else if (!columnsChosen && choices.date >= 0 && choices.amount >= 0) {
        // Date and amount are picked but the columns are still incomplete, so the text asks for
        // the remaining choice.
        v.summary = "Pick the column that marks money in or out, and the mark of money in";
    } else {
        // Also reached with complete columns when no row yielded a payment.
        v.summary = "Pick the date and amount columns to preview the import";
    }
    return v;
}

}  // namespace brightfold
