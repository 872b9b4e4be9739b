#include "app/store/store.hpp"

#include <cmath>
#include <ctime>

#include "app/notifier.hpp"
#include "app/ports/platform.hpp"
#include "app/store/files.hpp"
#include "core/dates.hpp"
#include "core/document_file.hpp"
#include "core/format.hpp"
#include "core/revenue.hpp"

namespace brightfold {

namespace {

constexpr const char* kDataChanged = "brightfold://data-changed";
// The names of the copies kept aside: <prefix>-20261215T110203Z[-2].json.
constexpr const char* kDamagedPrefix = "brightfold.corrupt";
constexpr const char* kOtherCopyPrefix = "brightfold.outside-copy";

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
    keptWhileRunning_.reset();
    known_.reset();
    knownInPieces_ = false;
    unsaved_ = false;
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

    // The identity is taken before the bytes: a copy that changes while
    // it is read then never passes for the one the store holds.
    auto identity = fs_.identify(path_);
    auto contents =
        identity ? fs_.readFile(path_) : Result<std::optional<std::string>>(fail(identity.error()));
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
    const ContentHash hash = contentHash(*contents.value());
    Result<DocumentFile> read = readDocumentFile(std::move(*contents.value()));
    const bool readable = read.ok();
    if (!readable) {
        // Keep the unreadable file aside under a new name and start afresh;
        // the next save must not overwrite what the user may still recover.
        auto moved = keepAside(kDamagedPrefix);
        if (!moved) {
            loadProblem_ = "Brightfold could not read its data file and could not move it aside (" +
                           moved.error() + "). Nothing will be saved until it is fixed.";
            notifier_.notifyUser("Brightfold could not read your data", *loadProblem_);
            return fail(moved.error());
        }
        const std::string& kept = moved.value();
        keptAside_ = kept;
        loadProblem_ = "Brightfold could not read its data file. It was kept as " + fileName(kept) +
                       " and Brightfold started with empty data.";
        notifier_.notifyUser("Brightfold could not read your data", *loadProblem_);
        ready_ = true;
        return {};
    }

    // Only the keys beside "data" are kept as stored; the document is written
    // from doc_, in the same place among them.
    stored_ = std::move(read.value().beside);
    doc_ = std::move(read.value().doc);
    if (!identity.value()) identity = fs_.identify(path_);  // it appeared while being opened
    if (identity && identity.value()) known_ = DiskCopy{*identity.value(), hash};
    knownInPieces_ = false;
    ready_ = true;
    return {};
}

std::optional<ContentHash> DocumentStore::knownHash() {
    if (known_ && !known_->hash && knownInPieces_) known_->hash = contentHash(savePieces_);
    return known_ ? known_->hash : std::nullopt;
}

Result<std::optional<DocumentStore::OtherCopy>> DocumentStore::changedOnDisk() {
    auto identity = fs_.identify(path_);
    if (!identity) return fail(identity.error());
    // No file: nothing to read again and nothing a save could overwrite.
    if (!identity.value()) return std::optional<OtherCopy>{};
    if (known_ && known_->identity == *identity.value()) return std::optional<OtherCopy>{};
    auto contents = fs_.readFile(path_);
    if (!contents) return fail(contents.error());
    if (!contents.value()) return std::optional<OtherCopy>{};
    OtherCopy other{*identity.value(), contentHash(*contents.value()),
                    std::move(*contents.value())};
    if (known_ && knownHash() == other.hash) {
        // The same bytes under a new identity (touched, or copied back as
        // they were): still the copy the store holds.
        known_->identity = other.identity;
        return std::optional<OtherCopy>{};
    }
    return std::optional<OtherCopy>{std::move(other)};
}

Result<std::string> DocumentStore::keepAside(const std::string& prefix) {
    const std::string dir = parentDirectory(path_);
    const std::string stamp = compactUtcStamp(platform_.now());
    std::string kept;
    for (int n = 1; n < 1000; ++n) {
        std::string candidate =
            dir + "/" + prefix + "-" + stamp + (n > 1 ? "-" + std::to_string(n) : "") + ".json";
        if (!fs_.exists(candidate)) {
            kept = candidate;
            break;
        }
    }
    if (kept.empty()) return fail("no free name");
    if (Status moved = fs_.rename(path_, kept); !moved) return fail(moved.error());
    (void)fs_.flushDirectory(dir);
    keptAside_ = kept;
    return kept;
}

void DocumentStore::refreshViews() {
    platform_.emitEvent(kDataChanged);
    pushTrayTitle();
}

bool DocumentStore::reloadIfChanged() {
    if (!ready_) {
        // Closed because the file could not be read: it may read now.
        if (path_.empty() || !open() || !ready_) return false;
        refreshViews();
        return true;
    }
    // A change of the store's own is waiting: the next save keeps the other
    // copy aside rather than losing either.
    if (unsaved_) return false;
    auto changed = changedOnDisk();
    if (!changed || !changed.value()) return false;
    OtherCopy& other = *changed.value();

    Result<DocumentFile> read = readDocumentFile(std::move(other.contents));
    if (read.ok()) {
        stored_ = std::move(read.value().beside);
        doc_ = std::move(read.value().doc);
        known_ = DiskCopy{other.identity, other.hash};
        knownInPieces_ = false;
        refreshViews();
        return true;
    }

    // A writer still at work leaves the file changing under the reader; its
    // next change brings the store back here.
    auto now = fs_.identify(path_);
    if (!now || !now.value() || !(*now.value() == other.identity)) return false;
    auto kept = keepAside(kDamagedPrefix);
    if (!kept) {
        // The next save finds the same copy and stops rather than write over it.
        notifier_.notifyUser(
            "Brightfold could not read your data",
            "A copy of your data file written outside Brightfold could not be read and could "
            "not be moved aside (" +
                kept.error() + ").");
        return false;
    }
    known_.reset();
    knownInPieces_ = false;
    keptWhileRunning_ =
        KeptCopy{KeptCopy::Why::damaged, kept.value(),
                 "A copy of your data file written outside Brightfold could not be read. It was "
                 "kept as " +
                     fileName(kept.value()) + " and Brightfold wrote your data back as it was."};
    notifier_.notifyUser("Brightfold could not read your data", keptWhileRunning_->message);
    // The data file is whole again at once, so the next start reads it.
    (void)save();
    return false;
}

Status DocumentStore::keepOtherCopyAside() {
    auto changed = changedOnDisk();
    if (!changed) return fail(changed.error());
    if (!changed.value()) return {};
    auto kept = keepAside(kOtherCopyPrefix);
    if (!kept)
        return fail("another copy of the data file is in its place and could not be moved aside (" +
                    kept.error() + ")");
    known_.reset();
    knownInPieces_ = false;
    keptWhileRunning_ =
        KeptCopy{KeptCopy::Why::changedOutside, kept.value(),
                 "Your data file was replaced outside Brightfold while Brightfold had a change to "
                 "save. That copy was kept as " +
                     fileName(kept.value()) + " and Brightfold saved your data in its place."};
    notifier_.notifyUser("Brightfold kept another copy of your data", keptWhileRunning_->message);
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
            notifier_.notifyUser("Goal reached",
                                 goal.name + ": " +
                                     formatMoney(goal.target, doc_.settings.currency) + " " +
                                     upper(goal.metric));
        }
    }

    Status kept = keepOtherCopyAside();
    FileIdentity identity;
    if (kept) {
        knownInPieces_ = false;  // the pieces are about to hold other bytes
        writeDocumentFilePieces(stored_, doc_, saveText_, savePieces_);
        kept = replaceFileDurably(fs_, path_, savePieces_, &identity);
    }
    if (!kept) {
        unsaved_ = true;
        return fail("Could not save your data: " + kept.error());
    }
    known_ = DiskCopy{identity, std::nullopt};
    knownInPieces_ = true;
    unsaved_ = false;
    platform_.emitEvent(kDataChanged);
    // The MRR as of this save: nothing in it changes the incomes.
    if (platform_.trayExists()) platform_.setTrayTitle(trayTitleAt(doc_, mrr));
    return {};
}

void DocumentStore::pushTrayTitle() {
    if (platform_.trayExists()) platform_.setTrayTitle(trayTitle(doc_, platform_.now()));
}

}  // namespace brightfold
