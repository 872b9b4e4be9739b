// The data document: every income, payment, goal, history entry and setting of
// one user, with its JSON reading and writing.
//
// Stored values are never validated or defaulted away. Each record keeps the
// object it was read from in `stored`, and its typed fields are a view of it,
// read as well as they can be (a number written as text counts as the number).
// When a record is written, a field whose stored value still reads as the
// typed value is written back exactly as stored (same JSON value and type);
// only a field that an action changed is written in its proper form. Keys the
// typed view does not know are kept in `extra`, so a document written by a
// newer or older version survives a load and a save unchanged. Optional fields
// that hold no value are left out of new records; `primaryGoalId` and a
// payment's `incomeId` are the only fields written as null. A record also
// keeps the text it was last written as (`written`), reused by the next save
// while its values are still the ones that text was made from.
//
// The code lies in core/document/: the field table of each record
// (schema.hpp), from which reading (read.cpp), writing a record
// (record_write.hpp) and the save cache (save_cache.cpp) are derived; the
// document's shape, walked once for the Json tree (json_tree.cpp) and the text
// (text.cpp); ids and lookups (lookups.cpp). The rate-history rule is one of
// the revenue rules (revenue.hpp).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/json.hpp"
#include "core/stored_object.hpp"
#include "core/written_text.hpp"

namespace brightfold {

// Time: milliseconds since the Unix epoch, as a double (the wall clock).
using TimeMs = double;

struct RateChange {
    std::string from;  // local date string, first day of this rate
    double amount = 0;
    std::string cadence;
    Json extra = Json::object();
    StoredObject stored{};  // the object as read; empty for a new entry
    bool operator==(const RateChange&) const = default;
};

struct Income {
    std::string id;
    std::string name;
    std::string emoji;
    double amount = 0;
    std::string cadence = "monthly";  // kept as stored; an unknown cadence counts as no MRR
    bool active = true;
    std::optional<std::string> since;
    std::optional<std::string> until;
    std::optional<int> payday;
    std::optional<std::vector<RateChange>> rates;
    std::string createdAt;
    std::optional<std::string> source;
    std::optional<std::string> stripeId;
    std::optional<std::string> stripeCustomerId;
    std::optional<bool> nameEdited;
    Json extra = Json::object();
    StoredObject stored{};
    mutable WrittenText written{};  // see written_text.hpp
};

struct Payment {
    std::string id;
    std::optional<std::string> incomeId;  // null when untagged
    double amount = 0;
    std::string note;
    std::string date;  // local date string
    std::string createdAt;
    std::optional<std::string> source;
    std::optional<std::string> stripeId;
    Json extra = Json::object();
    StoredObject stored{};
    mutable WrittenText written{};  // see written_text.hpp
};

struct Goal {
    std::string id;
    std::string name;
    std::string emoji;
    std::string metric = "mrr";  // "mrr" or "arr"
    double target = 0;
    std::optional<std::string> deadline;
    std::string createdAt;
    std::optional<std::string> achievedAt;
    Json extra = Json::object();
    StoredObject stored{};
    mutable WrittenText written{};  // see written_text.hpp
};

struct HistoryEntry {
    std::string at;
    double mrr = 0;
    std::string note;
    Json extra = Json::object();
    StoredObject stored{};
    mutable WrittenText written{};  // see written_text.hpp
};

struct Settings {
    std::string menubarDisplay = "mrr";
    std::string currency = "USD";
    std::string theme = "system";
    bool firstLaunchDone = false;
    bool notifyGoal = true;
    bool notifyMonthly = true;
    bool hotkeyEnabled = true;
    bool stripeConnected = false;
    bool stripeAutoSync = true;
    std::optional<std::string> stripeAccountLabel;
    std::optional<bool> stripeTestMode;
    std::optional<std::string> stripeLastSyncAt;
    std::optional<std::string> stripeLastSyncError;
    std::optional<std::string> lastRecapMonth;
    Json extra = Json::object();
    StoredObject stored{};
    mutable WrittenText written{};  // see written_text.hpp
};

struct DataDocument {
    Json version = 1;  // kept as loaded, never compared
    std::vector<Income> incomes;
    std::vector<Payment> payments;
    std::vector<Goal> goals;
    std::optional<std::string> primaryGoalId;
    std::vector<HistoryEntry> history;
    Settings settings;
    std::optional<std::vector<std::string>> stripeExcluded;
    Json extra = Json::object();  // unknown top-level keys, in stored order
    // A stored primaryGoalId that is not an id (not a text, not null), written
    // back while no action sets one.
    Json storedPrimaryGoalId;
    // Stored entries that could not be read as records, kept so a save does not
    // lose them: per list key ("incomes", "payments", "goals", "history",
    // "stripeExcluded") either an array of {"at": position in the stored list,
    // "value": entry} for entries that were not objects (not strings for
    // stripeExcluded), written back at their positions, or the whole stored
    // value when it was not a list, written back in place of the list while
    // the list is empty.
    Json unreadable = Json::object();
};

// A new document with every default.
DataDocument defaultDocument();

// Turns the value stored under `data` (any JSON value; null or absent gives the
// default document) into a complete document: older `clients` become
// `incomes`, missing settings take their defaults, unknown keys are kept.
// Never throws: values of the wrong JSON type take the field's default.
DataDocument normalizeDocument(const Json& stored);
// The same, taking the records' stored objects from `stored` instead of copying.
DataDocument normalizeDocument(Json&& stored);

// The document as it is stored under `data`.
Json toJson(const DataDocument& doc);
Json toJson(const Income& income);
Json toJson(const Payment& payment);
Json toJson(const Goal& goal);
Json toJson(const Settings& settings);
Json toJson(const RateChange& rate);
Json toJson(const HistoryEntry& entry);

class JsonTextWriter;
// Writes the document as text, the same text as toJson(doc) written by the
// JSON library in the writer's layout, without building the tree.
void writeDocument(JsonTextWriter& writer, const DataDocument& doc);

// One record read from JSON. Never throws: a value that is not an object gives
// the record's defaults, a field that cannot be read as its type takes its
// default, unknown keys go to `extra`, and the object is kept in `stored`.
Income incomeFromJson(const Json& value);
Payment paymentFromJson(const Json& value);
Goal goalFromJson(const Json& value);
HistoryEntry historyEntryFromJson(const Json& value);
RateChange rateChangeFromJson(const Json& value);
// The default settings with the keys of `value` laid over them.
Settings settingsFromJson(const Json& value);

// A fresh id: the first 8 hex digits of a random version-4 UUID drawn from the
// operating system's random source.
std::string newId();

// The primary goal: the goal whose id is primaryGoalId, else the first goal,
// else none.
const Goal* primaryGoal(const DataDocument& doc);
Goal* primaryGoal(DataDocument& doc);

// Finds a record by id; nullptr when absent.
Income* findIncome(DataDocument& doc, const std::string& id);
const Income* findIncome(const DataDocument& doc, const std::string& id);

}  // namespace brightfold
