// The document store: one DataDocument per process, shared by both pages,
// loaded from and saved to brightfold.json (key "data") in the data folder.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/document.hpp"
#include "core/result.hpp"

namespace brightfold {

class Platform;
class Notifier;
class FileSystem;

class DocumentStore {
public:
    // filePath: the full path of brightfold.json.
    DocumentStore(Platform& platform, Notifier& notifier, std::string filePath);
    // As above, with the file operations injected (tests make them fail).
    DocumentStore(Platform& platform, Notifier& notifier, std::string filePath,
                  FileSystem& fileSystem);

    // Loads and normalises the file (a missing file gives the default
    // document). A file that exists but cannot be read as a document (not JSON,
    // beyond the size or nesting limits, or a "data" that is not an object) is kept aside
    // under a new name, the default document is used, the user is told, and
    // loadProblem() says so.
    Status open();
    bool ready() const { return ready_; }

    const DataDocument& doc() const { return doc_; }
    DataDocument& doc() { return doc_; }

    // Text for the pages when the stored file could not be read, else nullopt.
    const std::optional<std::string>& loadProblem() const { return loadProblem_; }
    // The full path of the file that open() kept aside, if it kept one.
    const std::optional<std::string>& keptAsidePath() const { return keptAside_; }

    // The save pipeline: history entry for a non-empty note, goal stamping and
    // "Goal reached", durable atomic write, brightfold://data-changed, and the
    // tray title. A write failure is returned; the in-memory change stays.
    Status save(const std::optional<std::string>& note = std::nullopt);

    // Sends trayTitle(doc) to the tray item.
    void pushTrayTitle();

    const std::string& filePath() const { return path_; }

private:
    Platform& platform_;
    Notifier& notifier_;
    FileSystem& fs_;
    std::string path_;
    Json stored_ = Json::object();  // the whole file, so keys beside "data" survive
    DataDocument doc_ = defaultDocument();
    bool ready_ = false;
    std::optional<std::string> loadProblem_;
    std::optional<std::string> keptAside_;
    // What a save writes afresh (the records it does not take from their
    // kept texts, and what lies between them), and the pieces of its text;
    // kept from save to save for their memory.
    std::string saveText_;
    std::vector<std::string_view> savePieces_;
};

}  // namespace brightfold
