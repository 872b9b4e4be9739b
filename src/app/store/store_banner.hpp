// The banner at the top of the main window while the data file could not be
// read, or after a copy of it was kept aside while running (damaged, or
// replaced from outside while a change was being saved): what happened,
// where the copy was kept, and a button that shows it in the file manager.
#pragma once

#include <optional>
#include <string>

#include "app/contract.hpp"

namespace brightfold {

class DocumentStore;

struct StoreBanner {
    std::string title;
    std::string message;
    std::optional<std::string> keptAt;       // full path of the file kept aside
    std::optional<std::string> revealLabel;  // only when there is a file to show
};
BF_CONTRACT(StoreBanner, title, message, keptAt, revealLabel)

// nullopt while the store reports no problem.
std::optional<StoreBanner> storeBanner(const DocumentStore& store);

}  // namespace brightfold
