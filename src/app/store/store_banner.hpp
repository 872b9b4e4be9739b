// The banner at the top of the main window while the data file could not be
// read: what happened, where the damaged file was kept, and a button that
// shows that file in the file manager.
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
