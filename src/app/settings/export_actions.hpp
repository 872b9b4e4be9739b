// Data export: the kinds of export the settings view offers, in one table
// (a new export is one more row), and the export action itself: the save
// dialog, the content, the write.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/contract.hpp"
#include "core/document.hpp"

namespace brightfold {

class Platform;
class FileSystem;

struct ExportKind {
    std::string_view kind;         // "backup", "payments", …
    std::string_view title;        // "Back up everything"
    std::string_view hint;         // "Full data file as JSON"
    std::string_view defaultName;  // "brightfold-backup.json"
    std::string_view filterName;   // "JSON"
    std::string_view extension;    // "json"
    std::string (*content)(const DataDocument& doc, TimeMs now);
};

// Every export, in the order the settings view lists them.
std::span<const ExportKind> exportKinds();
const ExportKind* findExportKind(std::string_view kind);

// The full backup: the document as stored, two-space indentation, no line
// feed at the end.
std::string backupJson(const DataDocument& doc);

enum class ExportStatus { saved, cancelled, failed };
BF_ENUM(ExportStatus, (saved, "saved"), (cancelled, "cancelled"), (failed, "failed"))

// What an export came to. `message` is set for a failure only.
struct ExportOutcome {
    ExportStatus status = ExportStatus::saved;
    std::optional<std::string> message;
};
BF_CONTRACT(ExportOutcome, status, message)

// The `export_data` argument.
struct ExportArgs {
    std::string kind;
};
BF_CONTRACT(ExportArgs, kind)

// Asks for a path with the kind's default name and filter, then writes the
// content there (replacing an existing file only once the new one is
// complete). A cancelled dialog writes nothing.
ExportOutcome exportData(Platform& platform, FileSystem& fs, const ExportKind& kind,
                         const DataDocument& doc, TimeMs now);

}  // namespace brightfold
