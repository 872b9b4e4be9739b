#include "app/store/store.hpp"

#include <cmath>
#include <ctime>

#include "app/store/files.hpp"
#include "app/notifier.hpp"
#include "app/ports/platform.hpp"
#include "core/document_file.hpp"
#include "core/dates.hpp"
#include "core/format.hpp"
#include "core/revenue.hpp"

namespace brightfold {

namespace {

constexpr const char* kDataChanged = "brightfold://data-changed";

std::string upper(std::string s) {
    for (auto& ch : s)
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    return s;
}

// "20261215T110203Z" for the name of a file kept aside.
std::string compactUtcStamp(TimeMs now) {
    std::time_t secs = static_cast<std::time_t>(std::floor(now / 1000));
    std::tm tm{};
    gmtime_r(&secs, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &tm);
    return buf;
}

}  // namespace

DocumentStore::DocumentStore(Platform& platform, Notifier& notifier, std::string filePath)
    : DocumentStore(platform, notifier, std::move(filePath), posixFileSystem()) {}

DocumentStore::DocumentStore(Platform& platform, Notifier& notifier, std::string filePath,
                             FileSystem& fileSystem)
    : platform_(platform), notifier_(notifier), fs_(fileSystem), path_(std::move(filePath)) {}

Status DocumentStore::open() {
    ready_ = false;
    loadProblem_.reset();
    keptAside_.reset();
    stored_ = Json::object();
    doc_ = defaultDocument();

    if (path_.empty()) {
        loadProblem_ = "Brightfold could not find its data folder, so nothing can be saved.";
        return fail("no data file path");
    }

    // Temporary files left by a save that was interrupted (a killed process)
    // are never the live document; clear them away.
    const std::string dir = parentDirectory(path_);
    const std::string prefix = tempPrefixFor(path_);
    for (const auto& name : fs_.list(dir))
        if (name.rfind(prefix, 0) == 0) fs_.remove(dir + "/" + name);

    auto contents = fs_.readFile(path_);
    if (!contents) {
        // Unreadable (permissions, I/O): saving over it could destroy data the
        // user still has, so the store stays closed.
        loadProblem_ = "Brightfold could not read its data file (" + contents.error() +
                       "). Nothing will be saved until it can be read.";
        notifier_.notifyUser("Brightfold could not read your data", *loadProblem_);
        return fail(contents.error());
    }

    if (!contents.value()) {  // first start: the file appears on the first save
        ready_ = true;
        return {};
    }

    // A file that is not JSON, is too large or too deeply nested, is not an
    // object, or holds under "data" something that is not a document (absent
    // or null is an empty one) cannot be read without losing what it holds.
    Result<DocumentFile> read = readDocumentFile(std::move(*contents.value()));
    const bool readable = read.ok();
    if (!readable) {
        // Keep the unreadable file aside under a new name and start afresh;
        // the next save must not overwrite what the user may still recover.
        const std::string stamp = compactUtcStamp(platform_.now());
        std::string kept;
        for (int n = 1; n < 1000; ++n) {
            std::string candidate = dir + "/brightfold.corrupt-" + stamp +
                                    (n > 1 ? "-" + std::to_string(n) : "") + ".json";
            if (!fs_.exists(candidate)) {
                kept = candidate;
                break;
            }
        }
        Status moved = kept.empty() ? Status(fail("no free name")) : fs_.rename(path_, kept);
        if (!moved) {
            loadProblem_ = "Brightfold could not read its data file and could not move it aside (" +
                           moved.error() + "). Nothing will be saved until it is fixed.";
            notifier_.notifyUser("Brightfold could not read your data", *loadProblem_);
            return fail(moved.error());
        }
        (void)fs_.flushDirectory(dir);
        keptAside_ = kept;
        loadProblem_ = "Brightfold could not read its data file. It was kept as " +
                       fileName(kept) + " and Brightfold started with empty data.";
        notifier_.notifyUser("Brightfold could not read your data", *loadProblem_);
        ready_ = true;
        return {};
    }

    // Only the keys beside "data" are kept as stored; the document is written
    // from doc_, in the same place among them.
    stored_ = std::move(read.value().beside);
    doc_ = std::move(read.value().doc);
    ready_ = true;
    return {};
}

Status DocumentStore::save(const std::optional<std::string>& note) {
    if (!ready_) return fail("The data file is not open, so the change was not saved.");

    const TimeMs now = platform_.now();
    const double mrr = totalMrr(doc_.incomes, now);

    if (note && !note->empty()) {
        HistoryEntry entry;
        entry.at = timestampString(now);
        entry.mrr = mrr;
        entry.note = *note;
        doc_.history.push_back(std::move(entry));
    }

    for (auto& goal : doc_.goals) {
        if (goal.achievedAt || !(goal.target > 0) || goalProgress(goal, mrr) < 1) continue;
        goal.achievedAt = timestampString(now);
        if (doc_.settings.notifyGoal) {
            notifier_.notifyUser("Goal reached", goal.name + ": " +
                                                     formatMoney(goal.target, doc_.settings.currency) +
                                                     " " + upper(goal.metric));
        }
    }

    writeDocumentFilePieces(stored_, doc_, saveText_, savePieces_);
    Status written = replaceFileDurably(fs_, path_, savePieces_);
    if (!written) return fail("Could not save your data: " + written.error());
    platform_.emitEvent(kDataChanged);
    // The MRR as of this save: nothing in it changes the incomes.
    if (platform_.trayExists()) platform_.setTrayTitle(trayTitleAt(doc_, mrr));
    return {};
}

void DocumentStore::pushTrayTitle() {
    if (platform_.trayExists()) platform_.setTrayTitle(trayTitle(doc_, platform_.now()));
}

}  // namespace brightfold
