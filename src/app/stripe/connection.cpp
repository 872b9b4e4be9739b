#include "app/stripe/connection.hpp"

#include <algorithm>
#include <cctype>
#include <unordered_set>

#include "core/dates.hpp"
#include "core/format.hpp"
#include "core/stripe_merge.hpp"
#include "core/stripe_text.hpp"

namespace brightfold {
namespace {

constexpr const char* kEllipsis = "\xE2\x80\xA6";  // …

std::string lowerTrimmed(const std::string& s) {
    std::string out(trimText(s));
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

bool isManual(const Income& i) { return i.source.value_or("") != "stripe"; }

}  // namespace

std::string restrictedKeyMessage() {
    return std::string("Brightfold only accepts read-only restricted keys (") + kStripeLivePrefix + kEllipsis + " or " +
           kStripeTestPrefix + kEllipsis + ")";
}

std::string trimKey(const std::string& key) { return std::string(trimText(key)); }
bool isRestrictedKey(const std::string& t) { return startsWith(t, kStripeLivePrefix) || startsWith(t, kStripeTestPrefix); }
bool isTestModeKey(const std::string& t) { return startsWith(t, kStripeTestPrefix); }
bool isSecretKey(const std::string& t) { return startsWith(t, kStripeSecretPrefix); }

std::string maskStripeKey(const std::string& key) {
    const std::string t = trimKey(key);
    const std::string prefix = isTestModeKey(t) ? kStripeTestPrefix : kStripeLivePrefix;
    return prefix + kEllipsis + (t.size() > 4 ? t.substr(t.size() - 4) : t);
}

std::string connectStripe(DataDocument& doc, const ConnectResult& result, TimeMs now) {
    Settings& s = doc.settings;
    s.stripeConnected = true;
    s.stripeAccountLabel = result.keyLabel;
    s.stripeTestMode = result.testMode;
    s.stripeLastSyncAt = timestampString(now);
    s.stripeLastSyncError.reset();

    std::vector<std::string> combined = doc.stripeExcluded.value_or(std::vector<std::string>{});
    combined.insert(combined.end(), result.excluded.begin(), result.excluded.end());
    std::vector<std::string> excluded;
    std::unordered_set<std::string> seen;
    for (const std::string& id : combined)
        if (seen.insert(id).second) excluded.push_back(id);
    doc.stripeExcluded = excluded;

    SyncSummary summary = mergeStripeSnapshot(doc, result.snapshot, result.links, excluded, now);
    std::vector<std::string> parts;
    if (summary.created > 0) parts.push_back(countNoun(summary.created, "subscription", "subscriptions"));
    if (summary.payments > 0) parts.push_back(countNoun(summary.payments, "payment", "payments"));
    std::string note = "Connected Stripe";
    for (std::size_t i = 0; i < parts.size(); ++i) note += (i == 0 ? " \xE2\x80\x94 imported " : " and ") + parts[i];
    return note;
}

void disconnectStripe(DataDocument& doc, bool removeImported) {
    Settings& s = doc.settings;
    s.stripeConnected = false;
    s.stripeAccountLabel.reset();
    s.stripeTestMode.reset();
    s.stripeLastSyncAt.reset();
    s.stripeLastSyncError.reset();
    doc.stripeExcluded.reset();
    auto fromStripe = [](const auto& record) { return record.source.value_or("") == "stripe"; };
    if (removeImported) {
        std::erase_if(doc.incomes, fromStripe);
        std::erase_if(doc.payments, fromStripe);
        return;
    }
    for (Income& i : doc.incomes) {
        if (!fromStripe(i)) continue;
        i.source.reset();
        i.stripeId.reset();
        i.stripeCustomerId.reset();
        i.nameEdited.reset();
    }
    for (Payment& p : doc.payments) {
        if (!fromStripe(p)) continue;
        p.source.reset();
        p.stripeId.reset();
    }
}

std::string preselectLink(const DataDocument& doc, const std::string& subscriptionName) {
    const std::string wanted = lowerTrimmed(subscriptionName);
    for (const Income& i : doc.incomes)
        if (isManual(i) && lowerTrimmed(i.name) == wanted) return i.id;
    return {};
}

std::string importButtonText(long included, bool importPayments, long chargeCount) {
    std::string text = "Import " + countNoun(included, "subscription", "subscriptions");
    if (importPayments && chargeCount > 0) text += " + " + std::to_string(chargeCount) + " payments";
    return text;
}

Json connectPreview(const DataDocument& doc, const StripeSnapshot& snapshot, const std::string& keyLabel,
                    bool testMode) {
    const std::string& currency = doc.settings.currency;
    const long subCount = static_cast<long>(snapshot.subs.size());
    const long chargeCount = static_cast<long>(snapshot.charges.size());
    Json preview = Json::object();
    preview["keyLabel"] = keyLabel;
    preview["testMode"] = testMode;
    preview["subscriptionCount"] = subCount;
    preview["chargeCount"] = chargeCount;
    preview["subscriptionWord"] = subCount == 1 ? "subscription" : "subscriptions";
    preview["paymentWord"] = chargeCount == 1 ? "payment" : "payments";
    preview["foundText"] = "Found " + countNoun(subCount, "subscription", "subscriptions") + " and " +
                           countNoun(chargeCount, "one-off payment", "one-off payments") +
                           ". Review what to import:";
    // The same sentence in pieces, the two counts in bold.
    const auto run = [](std::string text, bool bold) { return Json{{"text", std::move(text)}, {"bold", bold}}; };
    preview["foundRuns"] = Json::array({run("Found ", false), run(std::to_string(subCount), true),
                                        run(subCount == 1 ? " subscription and " : " subscriptions and ", false),
                                        run(std::to_string(chargeCount), true),
                                        run(chargeCount == 1 ? " one-off payment. Review what to import:"
                                                             : " one-off payments. Review what to import:",
                                            false)});

    Json manual = Json::array();
    for (const Income& i : doc.incomes)
        if (isManual(i)) manual.push_back({{"id", i.id}, {"label", "\xE2\x86\x92 " + i.name}});
    preview["manualIncomes"] = manual;

    Json subs = Json::array();
    for (const SubscriptionCandidate& c : snapshot.subs) {
        std::string line = stripeMoney(c.amount, currency) + " " + stripeCadencePhrase(c.cadence) +
                           " \xC2\xB7 since " + stripeMonthYear(c.since);
        if (c.until) line += " \xC2\xB7 ended " + stripeMonthYear(*c.until);
        subs.push_back({{"stripeId", c.stripeId},
                        {"name", c.name},
                        {"line", line},
                        {"include", true},
                        {"linkTo", preselectLink(doc, c.name)},
                        {"includeLabel", "Import " + c.name},
                        {"linkLabel", "Link " + c.name + " to an existing income"}});
    }
    preview["subs"] = subs;

    double total = 0;
    for (const ChargeCandidate& c : snapshot.charges) total += c.amount;
    total = roundCents(total);
    preview["chargesTotal"] = total;
    preview["chargesTotalText"] = stripeMoney(total, currency);
    preview["chargesLine"] = countNoun(chargeCount, "charge", "charges") + " totaling " + stripeMoney(total, currency) +
                             " \xE2\x80\x94 kept separate from MRR";
    preview["skipped"] = snapshot.skipped;
    preview["skippedSummary"] = countNoun(static_cast<long>(snapshot.skipped.size()), "item skipped", "items skipped");
    preview["importButton"] = importButtonText(subCount, true, chargeCount);
    return preview;
}

void applyChoices(const DataDocument& doc, ConnectResult& result, const Json& choices, bool importPayments) {
    for (const SubscriptionCandidate& c : result.snapshot.subs) {
        bool include = true;
        std::string linkTo = preselectLink(doc, c.name);
        if (choices.is_array()) {
            for (const Json& choice : choices) {
                if (!choice.is_object()) continue;
                auto id = choice.find("stripeId");
                if (id == choice.end() || !id->is_string() || id->get<std::string>() != c.stripeId) continue;
                if (auto it = choice.find("include"); it != choice.end() && it->is_boolean()) include = it->get<bool>();
                if (auto it = choice.find("linkTo"); it != choice.end())
                    linkTo = it->is_string() ? it->get<std::string>() : std::string();
            }
        }
        if (!include) {
            result.excluded.push_back(c.stripeId);
        } else if (!linkTo.empty()) {
            // Only a manual income can be adopted; anything else becomes a new income.
            const Income* target = findIncome(doc, linkTo);
            if (target && isManual(*target)) result.links[c.stripeId] = linkTo;
        }
    }
    if (!importPayments)
        for (const ChargeCandidate& c : result.snapshot.charges) result.excluded.push_back(c.stripeId);
}

}  // namespace brightfold
