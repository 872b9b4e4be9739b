// The document store: one DataDocument per process, shared by both pages,
// loaded from and saved to brightfold.json (key "data") in the data folder.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/store/files.hpp"
#include "core/document.hpp"
#include "core/result.hpp"

namespace brightfold {

class Platform;
class Notifier;

// A copy of the data file that the store moved aside while running, and why.
struct KeptCopy {
    enum class Why {
        damaged,         // a copy written from outside could not be read
        changedOutside,  // another copy was there when the store saved
    };
    Why why = Why::damaged;
    std::string path;     // full path of the copy kept aside
    std::string message;  // what happened, for the user
};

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
    // The full path of the latest file kept aside (by open(), a reload or a
    // save), if one was.
    const std::optional<std::string>& keptAsidePath() const { return keptAside_; }
    // The latest copy kept aside after open(), if any.
    const std::optional<KeptCopy>& keptWhileRunning() const { return keptWhileRunning_; }

    // The data file changed on disk (a restore, a sync tool). When it is no
    // longer the copy the store last read or wrote, and no change of the
    // store's own is waiting to be saved, it is read again: the document is
    // replaced, brightfold://data-changed is sent and the tray title updated.
    // A copy that does not read is kept aside as open() would, the user is
    // told, and the document in memory is written back in its place. A store
    // that could not open tries to open again. True when the document was
    // replaced.
    bool reloadIfChanged();

    // The save pipeline: history entry for a non-empty note, goal stamping and
    // "Goal reached", durable atomic write, brightfold://data-changed, and the
    // tray title. A write failure is returned; the in-memory change stays.
    // Before writing, the file on disk is checked to still be the copy the
    // store last read or wrote (identity, then a hash of its bytes); another
    // copy is kept aside beside it under a dated name and the user is told.
    Status save(const std::optional<std::string>& note = std::nullopt);

    // Sends trayTitle(doc) to the tray item.
    void pushTrayTitle();

    const std::string& filePath() const { return path_; }

private:
    // The data file as the store last read or wrote it. After a save its
    // bytes are still the save's pieces, and they are hashed only when a
    // comparison needs it (a copy that arrived under another identity): most
    // saves are never compared, and hashing a large file costs as much as
    // writing it.
    struct DiskCopy {
        FileIdentity identity;
        std::optional<ContentHash> hash;  // none: unknown, or still in savePieces_
    };
    // A copy at path_ other than known_, as it was read.
    struct OtherCopy {
        FileIdentity identity;  // taken before its bytes were read
        ContentHash hash{};
        std::string contents;
    };
    // The file at path_ when it is another copy than known_ (read only when
    // its identity differs); nullopt when it is the same or there is none.
    Result<std::optional<OtherCopy>> changedOnDisk();
    // Before a save: another copy at path_ is moved aside and the user told.
    Status keepOtherCopyAside();
    // Moves the file at path_ aside as `prefix`-<stamp>[-n].json.
    Result<std::string> keepAside(const std::string& prefix);
    void refreshViews();
    // The hash of known_'s bytes, taken from the last save's pieces when
    // they are still what the file holds; nullopt when it cannot be known.
    std::optional<ContentHash> knownHash();

    Platform& platform_;
    Notifier& notifier_;
    FileSystem& fs_;
    std::string path_;
    Json stored_ = Json::object();  // the whole file, so keys beside "data" survive
    DataDocument doc_ = defaultDocument();
    bool ready_ = false;
    std::optional<std::string> loadProblem_;
    std::optional<std::string> keptAside_;
    std::optional<KeptCopy> keptWhileRunning_;
    // nullopt: there was no file when the store last looked.
    std::optional<DiskCopy> known_;
    // A save failed: the document holds changes the file does not.
    bool unsaved_ = false;
    // What a save writes afresh (the records it does not take from their
    // kept texts, and what lies between them), and the pieces of its text;
    // kept from save to save for their memory.
    std::string saveText_;
    std::vector<std::string_view> savePieces_;
    // savePieces_ are the bytes of known_ (the last save succeeded).
    bool knownInPieces_ = false;
};

}  // namespace brightfold
