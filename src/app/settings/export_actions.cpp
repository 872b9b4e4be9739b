/*
 * Writes the user's data to a file of their choice, driven by a table of export kinds. A caller
 * looks up a row with findExportKind and hands it to exportData, which asks for the path, calls
 * the row's content function and writes the result. The table is constant and lives as long as the
 * program, so pointers and spans to its rows stay valid.
 */
#include "app/settings/export_actions.hpp"

#include <array>
#include <cmath>
#include <cstdint>

#include "app/movements/movements_view.hpp"
#include "app/ports/platform.hpp"
#include "app/store/files.hpp"
#include "core/csv.hpp"

namespace brightfold {

namespace {

// These wrappers give every export the one signature that the table's function pointer needs; the
// backup and the payments have no use for the time.
std::string backupContent(const DataDocument& doc, TimeMs) { return backupJson(doc); }
std::string paymentsContent(const DataDocument& doc, TimeMs) { return paymentsCsv(doc); }
std::string incomesContent(const DataDocument& doc, TimeMs now) { return incomesCsv(doc, now); }
std::string movementsContent(const DataDocument& doc, TimeMs now) {
    return movementsExport(doc, now);
}

constexpr std::array kKinds = {
    ExportKind{"backup", "Back up everything", "Full data file as JSON", "brightfold-backup.json",
               "JSON", "json", backupContent},
    ExportKind{"payments", "Payments CSV", "One-off payments with dates and sources",
               "brightfold-payments.csv", "CSV", "csv", paymentsContent},
    ExportKind{"incomes", "Incomes CSV", "Recurring income sources and rates",
               "brightfold-incomes.csv", "CSV", "csv", incomesContent},
    ExportKind{"movements", "MRR movements CSV",
               "New, expansion, contraction, churn and reactivation by month",
               "brightfold-movements.csv", "CSV", "csv", movementsContent},
};

// Whole numbers are written without a fraction ("6000", not "6000.0"), as
// every JSON reader and writer of the other tools a backup may meet does.
void wholeNumbersAsIntegers(Json& value) {
    // The bound is 2 to the power of 53: below it a double holds each whole number exactly and the
    // cast to 64 bits cannot overflow. So 6000.0 becomes 6000, while 0.5, infinities and NaN are
    // left as they are.
    if (value.is_number_float()) {
        const double d = value.get<double>();
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9007199254740992.0)
            value = static_cast<std::int64_t>(d);
    } else if (value.is_structured()) {
        // Visits array items and object values alike, at every depth.
        for (Json& item : value) wholeNumbersAsIntegers(item);
    }
}

}  // namespace

std::span<const ExportKind> exportKinds() { return kKinds; }

const ExportKind* findExportKind(std::string_view kind) {
    for (const ExportKind& k : kKinds)
        if (k.kind == kind) return &k;
    // The match is exact, and callers must check for null before using the row.
    return nullptr;
}

std::string backupJson(const DataDocument& doc) {
    // A separate JSON tree, so the number rewriting does not touch the document.
    Json json = toJson(doc);
    wholeNumbersAsIntegers(json);
    // Non-ASCII text is written as UTF-8 rather than escaped, and invalid UTF-8 is replaced
    // instead of making dump throw.
    return json.dump(2, ' ', false, Json::error_handler_t::replace);
}

ExportOutcome exportData(Platform& platform, FileSystem& fs, const ExportKind& kind,
                         const DataDocument& doc, TimeMs now) {
    FileDialogOptions options;
    options.defaultName = std::string(kind.defaultName);
    options.filters = {FileFilter{std::string(kind.filterName), {std::string(kind.extension)}}};
    std::optional<std::string> path = platform.saveFileDialog(options);
    // An empty path counts as cancelled too. Returning here also spares building the content.
    if (!path || path->empty()) return {ExportStatus::cancelled, std::nullopt};
    const std::string content = kind.content(doc, now);
    if (Status written = replaceFileDurably(fs, *path, content); !written)
        return {ExportStatus::failed, "Couldn't save " + fileName(*path) + ": " + written.error()};
    return {ExportStatus::saved, std::nullopt};
}

}  // namespace brightfold
