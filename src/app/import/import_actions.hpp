// The import itself: the chosen payments appended to the document.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/contract.hpp"
#include "core/csv_import.hpp"
#include "core/document.hpp"

namespace brightfold {

// Appends one payment per candidate, in order, each with a new id, the
// candidate's date, amount and note, the income (nullopt, or one that no
// longer exists: no source) and one shared `createdAt`. Returns the history
// note "Imported 12 payments ($3,400)"; nullopt when there was nothing to add.
std::optional<std::string> importPayments(DataDocument& doc,
                                          const std::vector<ImportCandidate>& candidates,
                                          const std::optional<std::string>& incomeId, TimeMs now);

struct ImportResult {
    int imported = 0;
    std::optional<std::string> note;
};
BF_CONTRACT(ImportResult, imported, note)

}  // namespace brightfold
