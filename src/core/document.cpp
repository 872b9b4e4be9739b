#include "core/document.hpp"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <random>
#include <span>
#include <stdexcept>
#include <string_view>

namespace brightfold {
namespace {

// Field readers: a value of the wrong JSON type leaves the field as it was
// (its default), so a damaged record still loads.

void readString(const Json& v, std::string& out) {
    if (v.is_string()) out = v.get<std::string>();
}

void readOptString(const Json& v, std::optional<std::string>& out) {
    if (v.is_string()) out = v.get<std::string>();
}

std::optional<double> numberOf(const Json& v) {
    if (!v.is_number()) return std::nullopt;
    const double d = v.get<double>();
    if (!std::isfinite(d)) return std::nullopt;
    return d;
}

void readNumber(const Json& v, double& out) {
    if (auto d = numberOf(v)) out = *d;
}

void readBool(const Json& v, bool& out) {
    if (v.is_boolean()) out = v.get<bool>();
}

void readOptBool(const Json& v, std::optional<bool>& out) {
    if (v.is_boolean()) out = v.get<bool>();
}

// A whole number that fits an int (15 and 15.0 both read as 15).
void readOptInt(const Json& v, std::optional<int>& out) {
    if (v.is_number_integer()) {
        if (v.is_number_unsigned()) {
            const auto u = v.get<std::uint64_t>();
            if (u <= static_cast<std::uint64_t>(INT_MAX)) out = static_cast<int>(u);
            return;
        }
        const auto i = v.get<std::int64_t>();
        if (i >= INT_MIN && i <= INT_MAX) out = static_cast<int>(i);
        return;
    }
    if (auto d = numberOf(v)) {
        if (*d == std::floor(*d) && *d >= INT_MIN && *d <= INT_MAX) out = static_cast<int>(*d);
    }
}

bool isOneOf(std::string_view key, std::span<const std::string_view> keys) {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

constexpr std::string_view kIncomeKeys[] = {
    "id",     "name",  "emoji",   "amount",    "cadence", "active",   "since",          "until",
    "payday", "rates", "createdAt", "source", "stripeId", "stripeCustomerId", "nameEdited"};
constexpr std::string_view kPaymentKeys[] = {
    "id", "incomeId", "amount", "note", "date", "createdAt", "source", "stripeId"};
constexpr std::string_view kGoalKeys[] = {
    "id", "name", "emoji", "metric", "target", "deadline", "createdAt", "achievedAt"};
constexpr std::string_view kHistoryKeys[] = {"at", "mrr", "note"};
constexpr std::string_view kRateKeys[] = {"from", "amount", "cadence"};
constexpr std::string_view kSettingsKeys[] = {
    "menubarDisplay",    "currency",        "theme",          "firstLaunchDone",
    "notifyGoal",        "notifyMonthly",   "hotkeyEnabled",  "stripeConnected",
    "stripeAutoSync",    "stripeAccountLabel", "stripeTestMode", "stripeLastSyncAt",
    "stripeLastSyncError", "lastRecapMonth"};
constexpr std::string_view kDocumentKeys[] = {
    "version", "incomes", "payments", "goals", "primaryGoalId", "history", "settings",
    "stripeExcluded"};

// Writes the unknown keys after the known ones; a key that names a known field
// is never written from `extra`, so the typed field always wins.
void appendExtra(Json& out, const Json& extra, std::span<const std::string_view> known) {
    if (!extra.is_object()) return;
    for (auto it = extra.begin(); it != extra.end(); ++it) {
        if (isOneOf(it.key(), known) || out.contains(it.key())) continue;
        out[it.key()] = it.value();
    }
}

// Reads a list of records: objects become records, other entries are kept
// aside in `unreadable[key]`; a value that is not a list is kept there whole.
template <class T, class Read>
std::vector<T> readList(const Json& v, const char* key, Json& unreadable, Read read) {
    std::vector<T> out;
    if (v.is_null()) return out;
    if (!v.is_array()) {
        unreadable[key] = v;
        return out;
    }
    out.reserve(v.size());
    for (const Json& item : v) {
        if (item.is_object()) {
            out.push_back(read(item));
        } else {
            if (!unreadable.contains(key)) unreadable[key] = Json::array();
            unreadable[key].push_back(item);
        }
    }
    return out;
}

// Writes a list and puts back what could not be read from it.
Json writeList(Json list, const DataDocument& doc, const char* key) {
    if (doc.unreadable.is_object() && doc.unreadable.contains(key)) {
        const Json& kept = doc.unreadable[key];
        if (kept.is_array()) {
            for (const Json& item : kept) list.push_back(item);
        } else if (list.empty()) {
            return kept;
        }
    }
    return list;
}

}  // namespace

// ---- reading -----------------------------------------------------------

RateChange rateChangeFromJson(const Json& value) {
    RateChange r;
    if (!value.is_object()) return r;
    readString(value.value("from", Json()), r.from);
    readNumber(value.value("amount", Json()), r.amount);
    readString(value.value("cadence", Json()), r.cadence);
    for (auto it = value.begin(); it != value.end(); ++it) {
        if (!isOneOf(it.key(), kRateKeys)) r.extra[it.key()] = it.value();
    }
    return r;
}

Income incomeFromJson(const Json& value) {
    Income in;
    if (!value.is_object()) return in;
    for (auto it = value.begin(); it != value.end(); ++it) {
        const std::string& k = it.key();
        const Json& v = it.value();
        if (k == "id") readString(v, in.id);
        else if (k == "name") readString(v, in.name);
        else if (k == "emoji") readString(v, in.emoji);
        else if (k == "amount") readNumber(v, in.amount);
        else if (k == "cadence") readString(v, in.cadence);
        else if (k == "active") readBool(v, in.active);
        else if (k == "since") readOptString(v, in.since);
        else if (k == "until") readOptString(v, in.until);
        else if (k == "payday") readOptInt(v, in.payday);
        else if (k == "rates") {
            if (v.is_array()) {
                std::vector<RateChange> rates;
                rates.reserve(v.size());
                for (const Json& r : v) {
                    // An entry that is not an object carries no rate; it is dropped.
                    if (r.is_object()) rates.push_back(rateChangeFromJson(r));
                }
                in.rates = std::move(rates);
            }
        } else if (k == "createdAt") readString(v, in.createdAt);
        else if (k == "source") readOptString(v, in.source);
        else if (k == "stripeId") readOptString(v, in.stripeId);
        else if (k == "stripeCustomerId") readOptString(v, in.stripeCustomerId);
        else if (k == "nameEdited") readOptBool(v, in.nameEdited);
        else in.extra[k] = v;
    }
    return in;
}

Payment paymentFromJson(const Json& value) {
    Payment p;
    if (!value.is_object()) return p;
    for (auto it = value.begin(); it != value.end(); ++it) {
        const std::string& k = it.key();
        const Json& v = it.value();
        if (k == "id") readString(v, p.id);
        else if (k == "incomeId") readOptString(v, p.incomeId);
        else if (k == "amount") readNumber(v, p.amount);
        else if (k == "note") readString(v, p.note);
        else if (k == "date") readString(v, p.date);
        else if (k == "createdAt") readString(v, p.createdAt);
        else if (k == "source") readOptString(v, p.source);
        else if (k == "stripeId") readOptString(v, p.stripeId);
        else p.extra[k] = v;
    }
    return p;
}

Goal goalFromJson(const Json& value) {
    Goal g;
    if (!value.is_object()) return g;
    for (auto it = value.begin(); it != value.end(); ++it) {
        const std::string& k = it.key();
        const Json& v = it.value();
        if (k == "id") readString(v, g.id);
        else if (k == "name") readString(v, g.name);
        else if (k == "emoji") readString(v, g.emoji);
        else if (k == "metric") readString(v, g.metric);
        else if (k == "target") readNumber(v, g.target);
        else if (k == "deadline") readOptString(v, g.deadline);
        else if (k == "createdAt") readString(v, g.createdAt);
        else if (k == "achievedAt") readOptString(v, g.achievedAt);
        else g.extra[k] = v;
    }
    return g;
}

HistoryEntry historyEntryFromJson(const Json& value) {
    HistoryEntry h;
    if (!value.is_object()) return h;
    for (auto it = value.begin(); it != value.end(); ++it) {
        const std::string& k = it.key();
        const Json& v = it.value();
        if (k == "at") readString(v, h.at);
        else if (k == "mrr") readNumber(v, h.mrr);
        else if (k == "note") readString(v, h.note);
        else h.extra[k] = v;
    }
    return h;
}

Settings settingsFromJson(const Json& value) {
    Settings s;
    if (!value.is_object()) return s;
    for (auto it = value.begin(); it != value.end(); ++it) {
        const std::string& k = it.key();
        const Json& v = it.value();
        if (k == "menubarDisplay") readString(v, s.menubarDisplay);
        else if (k == "currency") readString(v, s.currency);
        else if (k == "theme") readString(v, s.theme);
        else if (k == "firstLaunchDone") readBool(v, s.firstLaunchDone);
        else if (k == "notifyGoal") readBool(v, s.notifyGoal);
        else if (k == "notifyMonthly") readBool(v, s.notifyMonthly);
        else if (k == "hotkeyEnabled") readBool(v, s.hotkeyEnabled);
        else if (k == "stripeConnected") readBool(v, s.stripeConnected);
        else if (k == "stripeAutoSync") readBool(v, s.stripeAutoSync);
        else if (k == "stripeAccountLabel") readOptString(v, s.stripeAccountLabel);
        else if (k == "stripeTestMode") readOptBool(v, s.stripeTestMode);
        else if (k == "stripeLastSyncAt") readOptString(v, s.stripeLastSyncAt);
        else if (k == "stripeLastSyncError") readOptString(v, s.stripeLastSyncError);
        else if (k == "lastRecapMonth") readOptString(v, s.lastRecapMonth);
        else s.extra[k] = v;
    }
    return s;
}

DataDocument defaultDocument() { return DataDocument{}; }

DataDocument normalizeDocument(const Json& stored) {
    DataDocument doc;
    // Nothing stored (or a falsy value) gives the default document. A value
    // that is not an object holds no document either.
    if (!stored.is_object()) return doc;

    const Json* incomes = nullptr;
    const Json* clients = nullptr;
    for (auto it = stored.begin(); it != stored.end(); ++it) {
        const std::string& k = it.key();
        const Json& v = it.value();
        if (k == "version") {
            doc.version = v;
        } else if (k == "incomes") {
            incomes = &v;
        } else if (k == "clients") {
            clients = &v;  // incomes of older versions; the key itself is dropped
        } else if (k == "payments") {
            doc.payments = readList<Payment>(v, "payments", doc.unreadable, paymentFromJson);
        } else if (k == "goals") {
            doc.goals = readList<Goal>(v, "goals", doc.unreadable, goalFromJson);
        } else if (k == "primaryGoalId") {
            if (v.is_string()) doc.primaryGoalId = v.get<std::string>();
        } else if (k == "history") {
            doc.history =
                readList<HistoryEntry>(v, "history", doc.unreadable, historyEntryFromJson);
        } else if (k == "settings") {
            doc.settings = settingsFromJson(v);
        } else if (k == "stripeExcluded") {
            if (v.is_array()) {
                std::vector<std::string> ids;
                for (const Json& id : v) {
                    if (id.is_string()) {
                        ids.push_back(id.get<std::string>());
                    } else {
                        if (!doc.unreadable.contains("stripeExcluded"))
                            doc.unreadable["stripeExcluded"] = Json::array();
                        doc.unreadable["stripeExcluded"].push_back(id);
                    }
                }
                doc.stripeExcluded = std::move(ids);
            } else if (!v.is_null()) {
                doc.unreadable["stripeExcluded"] = v;
            }
        } else {
            doc.extra[k] = v;
        }
    }

    const Json* source = (incomes != nullptr && !incomes->is_null()) ? incomes : clients;
    if (source != nullptr) {
        doc.incomes = readList<Income>(*source, "incomes", doc.unreadable, [](const Json& v) {
            Income in = incomeFromJson(v);
            in.extra.erase("isClient");  // fields of the older version
            in.extra.erase("kind");
            return in;
        });
    }
    return doc;
}

// ---- writing -----------------------------------------------------------

Json toJson(const RateChange& rate) {
    Json out = Json::object();
    out["from"] = rate.from;
    out["amount"] = rate.amount;
    out["cadence"] = rate.cadence;
    appendExtra(out, rate.extra, kRateKeys);
    return out;
}

Json toJson(const Income& income) {
    Json out = Json::object();
    out["id"] = income.id;
    out["name"] = income.name;
    out["emoji"] = income.emoji;
    out["amount"] = income.amount;
    out["cadence"] = income.cadence;
    out["active"] = income.active;
    if (income.since) out["since"] = *income.since;
    if (income.until) out["until"] = *income.until;
    if (income.payday) out["payday"] = *income.payday;
    if (income.rates) {
        Json rates = Json::array();
        for (const RateChange& r : *income.rates) rates.push_back(toJson(r));
        out["rates"] = std::move(rates);
    }
    out["createdAt"] = income.createdAt;
    if (income.source) out["source"] = *income.source;
    if (income.stripeId) out["stripeId"] = *income.stripeId;
    if (income.stripeCustomerId) out["stripeCustomerId"] = *income.stripeCustomerId;
    if (income.nameEdited) out["nameEdited"] = *income.nameEdited;
    appendExtra(out, income.extra, kIncomeKeys);
    return out;
}

Json toJson(const Payment& payment) {
    Json out = Json::object();
    out["id"] = payment.id;
    out["incomeId"] = payment.incomeId ? Json(*payment.incomeId) : Json(nullptr);
    out["amount"] = payment.amount;
    out["note"] = payment.note;
    out["date"] = payment.date;
    out["createdAt"] = payment.createdAt;
    if (payment.source) out["source"] = *payment.source;
    if (payment.stripeId) out["stripeId"] = *payment.stripeId;
    appendExtra(out, payment.extra, kPaymentKeys);
    return out;
}

Json toJson(const Goal& goal) {
    Json out = Json::object();
    out["id"] = goal.id;
    out["name"] = goal.name;
    out["emoji"] = goal.emoji;
    out["metric"] = goal.metric;
    out["target"] = goal.target;
    if (goal.deadline) out["deadline"] = *goal.deadline;
    out["createdAt"] = goal.createdAt;
    if (goal.achievedAt) out["achievedAt"] = *goal.achievedAt;
    appendExtra(out, goal.extra, kGoalKeys);
    return out;
}

Json toJson(const HistoryEntry& entry) {
    Json out = Json::object();
    out["at"] = entry.at;
    out["mrr"] = entry.mrr;
    out["note"] = entry.note;
    appendExtra(out, entry.extra, kHistoryKeys);
    return out;
}

Json toJson(const Settings& s) {
    Json out = Json::object();
    out["menubarDisplay"] = s.menubarDisplay;
    out["currency"] = s.currency;
    out["theme"] = s.theme;
    out["firstLaunchDone"] = s.firstLaunchDone;
    out["notifyGoal"] = s.notifyGoal;
    out["notifyMonthly"] = s.notifyMonthly;
    out["hotkeyEnabled"] = s.hotkeyEnabled;
    out["stripeConnected"] = s.stripeConnected;
    out["stripeAutoSync"] = s.stripeAutoSync;
    if (s.stripeAccountLabel) out["stripeAccountLabel"] = *s.stripeAccountLabel;
    if (s.stripeTestMode) out["stripeTestMode"] = *s.stripeTestMode;
    if (s.stripeLastSyncAt) out["stripeLastSyncAt"] = *s.stripeLastSyncAt;
    if (s.stripeLastSyncError) out["stripeLastSyncError"] = *s.stripeLastSyncError;
    if (s.lastRecapMonth) out["lastRecapMonth"] = *s.lastRecapMonth;
    appendExtra(out, s.extra, kSettingsKeys);
    return out;
}

Json toJson(const DataDocument& doc) {
    Json out = Json::object();
    out["version"] = doc.version;

    Json incomes = Json::array();
    for (const Income& i : doc.incomes) incomes.push_back(toJson(i));
    out["incomes"] = writeList(std::move(incomes), doc, "incomes");

    Json payments = Json::array();
    for (const Payment& p : doc.payments) payments.push_back(toJson(p));
    out["payments"] = writeList(std::move(payments), doc, "payments");

    Json goals = Json::array();
    for (const Goal& g : doc.goals) goals.push_back(toJson(g));
    out["goals"] = writeList(std::move(goals), doc, "goals");

    out["primaryGoalId"] = doc.primaryGoalId ? Json(*doc.primaryGoalId) : Json(nullptr);

    Json history = Json::array();
    for (const HistoryEntry& h : doc.history) history.push_back(toJson(h));
    out["history"] = writeList(std::move(history), doc, "history");

    out["settings"] = toJson(doc.settings);

    if (doc.stripeExcluded) {
        Json ids = Json::array();
        for (const std::string& id : *doc.stripeExcluded) ids.push_back(id);
        out["stripeExcluded"] = writeList(std::move(ids), doc, "stripeExcluded");
    } else if (doc.unreadable.is_object() && doc.unreadable.contains("stripeExcluded") &&
               !doc.unreadable["stripeExcluded"].is_array()) {
        out["stripeExcluded"] = doc.unreadable["stripeExcluded"];
    }

    appendExtra(out, doc.extra, kDocumentKeys);
    return out;
}

// ---- ids and lookups ---------------------------------------------------

std::string newId() {
    // A version-4 UUID from the operating system's random source; the id is
    // the first 8 hex digits of its text form.
    thread_local std::random_device device = [] {
        // The kernel's generator (getrandom), else /dev/urandom; the library
        // default (which may be a CPU instruction) only when neither exists.
        for (const char* token : {"getentropy", "/dev/urandom"}) {
            try {
                return std::random_device(token);
            } catch (const std::exception&) {
            }
        }
        return std::random_device();
    }();
    std::array<unsigned char, 16> bytes{};
    for (std::size_t i = 0; i < bytes.size(); i += 4) {
        const unsigned int word = device();
        for (std::size_t j = 0; j < 4; ++j) {
            bytes[i + j] = static_cast<unsigned char>((word >> (8 * j)) & 0xffu);
        }
    }
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0fu) | 0x40u);  // version 4
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3fu) | 0x80u);  // RFC 4122 variant
    static constexpr char hex[] = "0123456789abcdef";
    std::string id;
    id.reserve(8);
    for (std::size_t i = 0; i < 4; ++i) {
        id.push_back(hex[bytes[i] >> 4]);
        id.push_back(hex[bytes[i] & 0x0f]);
    }
    return id;
}

const Goal* primaryGoal(const DataDocument& doc) {
    if (doc.goals.empty()) return nullptr;
    if (doc.primaryGoalId) {
        for (const Goal& g : doc.goals) {
            if (g.id == *doc.primaryGoalId) return &g;
        }
    }
    return &doc.goals.front();
}

Goal* primaryGoal(DataDocument& doc) {
    return const_cast<Goal*>(primaryGoal(static_cast<const DataDocument&>(doc)));
}

const Income* findIncome(const DataDocument& doc, const std::string& id) {
    for (const Income& i : doc.incomes) {
        if (i.id == id) return &i;
    }
    return nullptr;
}

Income* findIncome(DataDocument& doc, const std::string& id) {
    return const_cast<Income*>(findIncome(static_cast<const DataDocument&>(doc), id));
}

// ---- rate history ------------------------------------------------------

void recordRateChange(Income& income, const std::string& fromDay, double amount,
                      const std::string& cadence) {
    std::vector<RateChange> rates;
    if (income.rates && !income.rates->empty()) {
        for (const RateChange& r : *income.rates) {
            if (r.from != fromDay) rates.push_back(r);
        }
    } else {
        RateChange first;
        if (income.since && !income.since->empty()) {
            first.from = *income.since;
        } else {
            first.from = income.createdAt.substr(0, 10);  // its UTC date
        }
        first.amount = income.amount;
        first.cadence = income.cadence;
        rates.push_back(std::move(first));
    }
    RateChange next;
    next.from = fromDay;
    next.amount = amount;
    next.cadence = cadence;
    rates.push_back(std::move(next));
    std::stable_sort(rates.begin(), rates.end(),
                     [](const RateChange& a, const RateChange& b) { return a.from < b.from; });
    income.rates = std::move(rates);
    income.amount = amount;
    income.cadence = cadence;
}

}  // namespace brightfold
