/*
 * Carries a Stripe connection from pasted key to changed document, and back out again. The key
 * helpers judge a key by its prefix alone. connectPreview describes a fetched snapshot,
 * applyChoices then writes the user's answers into a ConnectResult, and connectStripe merges that
 * result into the document, so applyChoices has to run before connectStripe. Whether a record's
 * source is "stripe" decides throughout what counts as imported and what as manual. The code here
 * changes only the objects passed to it; storing the key and saving the document are left to the
 * caller.
 */
#include "app/stripe/connection.hpp"

#include <unordered_set>

#include "core/dates.hpp"
#include "core/format.hpp"
#include "core/stripe_merge.hpp"
#include "core/stripe_text.hpp"
#include "core/text_fold.hpp"

namespace brightfold {
namespace {

constexpr const char* kEllipsis = "\xE2\x80\xA6";  // …

// rfind with position 0 can match only at the start, so the rest of the string is not searched.
bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// A missing source counts as manual. disconnectStripe relies on this: resetting source is what
// turns an imported income into a manual one.
bool isManual(const Income& i) { return i.source.value_or("") != "stripe"; }

}  // namespace

std::string restrictedKeyMessage() {
    return std::string("Brightfold only accepts read-only restricted keys (") + kStripeLivePrefix +
           kEllipsis + " or " + kStripeTestPrefix + kEllipsis + ")";
}

std::string trimKey(const std::string& key) { return std::string(trimText(key)); }
// Expects a trimmed key, since a leading space would make the prefix test fail.
bool isRestrictedKey(const std::string& t) {
    return startsWith(t, kStripeLivePrefix) || startsWith(t, kStripeTestPrefix);
}
bool isTestModeKey(const std::string& t) { return startsWith(t, kStripeTestPrefix); }
bool isSecretKey(const std::string& t) { return startsWith(t, kStripeSecretPrefix); }

// Any key without the test prefix is labelled with the live one. A key ending in "w8Qz" shows as
// prefix, ellipsis, "w8Qz". The size test matters below four characters, where size() - 4 would
// wrap round and substr would throw.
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

    // Earlier exclusions come first and each id is kept once, at its first place: {a, b} joined
    // with {b, c} gives {a, b, c}. Exclusions from a previous connect therefore still hold for
    // this merge.
    std::vector<std::string> combined = doc.stripeExcluded.value_or(std::vector<std::string>{});
    combined.insert(combined.end(), result.excluded.begin(), result.excluded.end());
    std::vector<std::string> excluded;
    std::unordered_set<std::string> seen;
    for (const std::string& id : combined)
        if (seen.insert(id).second) excluded.push_back(id);
    doc.stripeExcluded = excluded;

    SyncSummary summary = mergeStripeSnapshot(doc, result.snapshot, result.links, excluded, now);
    std::vector<std::string> parts;
    if (summary.created > 0)
        parts.push_back(countNoun(summary.created, "subscription", "subscriptions"));
    if (summary.payments > 0) parts.push_back(countNoun(summary.payments, "payment", "payments"));
    std::string note = "Connected Stripe";
    // At most two parts exist, so " and " appears at most once. Two created subscriptions and one
    // payment give "Connected Stripe — imported 2 subscriptions and 1 payment"; when both counts
    // are zero the note stays "Connected Stripe".
    for (std::size_t i = 0; i < parts.size(); ++i)
        note += (i == 0 ? " \xE2\x80\x94 imported " : " and ") + parts[i];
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
    // Generic, because it serves both Income and Payment records.
    auto fromStripe = [](const auto& record) { return record.source.value_or("") == "stripe"; };
    if (removeImported) {
        std::erase_if(doc.incomes, fromStripe);
        std::erase_if(doc.payments, fromStripe);
        return;
    }
    // The Stripe ids go together with the source, so a kept income no longer points at a
    // subscription. Being manual from here on, it can be offered as a link target by preselectLink
    // on a later connect.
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

// Used twice: connectPreview shows the result, and applyChoices takes it as the default. A row
// without a choice thus gets the link that was shown, provided the incomes have not changed in
// between.
std::string preselectLink(const DataDocument& doc, const std::string& subscriptionName) {
    const std::string wanted = foldedForMatch(subscriptionName);
    for (const Income& i : doc.incomes)
        if (isManual(i) && foldedForMatch(i.name) == wanted) return i.id;
    return {};
}

// The payments part is dropped when payments are not imported or there are none: (2, false, 3)
// gives "Import 2 subscriptions".
std::string importButtonText(long included, bool importPayments, long chargeCount) {
    std::string text = "Import " + countNoun(included, "subscription", "subscriptions");
    if (importPayments && chargeCount > 0)
        text += " + " + std::to_string(chargeCount) + " payments";
    return text;
}

// The flags come from separate prefix tests, so a key with none of the known prefixes gets two
// false flags and no warning.
KeyCheck checkKey(const std::string& key) {
    const std::string trimmed = trimKey(key);
    KeyCheck check;
    check.restricted = isRestrictedKey(trimmed);
    check.fullSecretKey = isSecretKey(trimmed);
    if (check.fullSecretKey)
        check.warning = "That is a full secret key. " + restrictedKeyMessage() + ".";
    return check;
}

ConnectPreview connectPreview(const DataDocument& doc, const StripeSnapshot& snapshot,
                              const std::string& keyLabel, bool testMode) {
    const std::string& currency = doc.settings.currency;
    const int subCount = static_cast<int>(snapshot.subs.size());
    const int chargeCount = static_cast<int>(snapshot.charges.size());
    ConnectPreview p;
    p.keyLabel = keyLabel;
    p.testMode = testMode;
    p.subscriptionCount = subCount;
    p.chargeCount = chargeCount;
    p.subscriptionWord = subCount == 1 ? "subscription" : "subscriptions";
    p.paymentWord = chargeCount == 1 ? "payment" : "payments";
    p.foundRuns = {{"Found ", false},
                   {std::to_string(subCount), true},
                   {" " + p.subscriptionWord + " and ", false},
                   {std::to_string(chargeCount), true},
                   {" one-off " + p.paymentWord + ". Review what to import:", false}};
    // Joined from the runs, so the plain sentence and the one with bold counts cannot differ.
    for (const TextRun& run : p.foundRuns) p.foundText += run.text;

    for (const Income& i : doc.incomes)
        if (isManual(i)) p.manualIncomes.push_back({i.id, "\xE2\x86\x92 " + i.name});

    for (const SubscriptionCandidate& c : snapshot.subs) {
        std::string line = stripeMoney(c.amount, currency) + " " + stripeCadencePhrase(c.cadence) +
                           " \xC2\xB7 since " + stripeMonthYear(c.since);
        if (c.until) line += " \xC2\xB7 ended " + stripeMonthYear(*c.until);
        p.subs.push_back({c.stripeId, c.name, line, true, preselectLink(doc, c.name),
                          "Import " + c.name, "Link " + c.name + " to an existing income"});
    }

    double total = 0;
    for (const ChargeCandidate& c : snapshot.charges) total += c.amount;
    // Rounded once, after the sum, because adding doubles leaves tiny residues: 0.1 + 0.2 is not
    // exactly 0.3.
    p.chargesTotal = roundCents(total);
    p.chargesTotalText = stripeMoney(p.chargesTotal, currency);
    p.chargesLine = countNoun(chargeCount, "charge", "charges") + " totaling " +
                    p.chargesTotalText + " \xE2\x80\x94 kept separate from MRR";
    p.skipped = snapshot.skipped;
    p.skippedSummary =
        countNoun(static_cast<long>(snapshot.skipped.size()), "item skipped", "items skipped");
    // Counts everything as included, matching the rows above, which all start with include set to
    // true.
    p.importButton = importButtonText(subCount, true, chargeCount);
    return p;
}

void applyChoices(const DataDocument& doc, ConnectResult& result, const Json& choices,
                  bool importPayments) {
    // Walks the snapshot rather than the choices, so a choice that names an unknown id has no
    // effect.
    for (const SubscriptionCandidate& c : result.snapshot.subs) {
        bool include = true;
        std::string linkTo = preselectLink(doc, c.name);
        if (choices.is_array()) {
            // There is no break after a match: when two choices name the same id, the fields of
            // the later one win.
            for (const Json& choice : choices) {
                if (!choice.is_object()) continue;
                auto id = choice.find("stripeId");
                if (id == choice.end() || !id->is_string() || id->get<std::string>() != c.stripeId)
                    continue;
                if (auto it = choice.find("include"); it != choice.end() && it->is_boolean())
                    include = it->get<bool>();
                // An absent linkTo keeps the preselected income, while one that is present but not
                // a string, such as null, clears it and asks for a new income.
                if (auto it = choice.find("linkTo"); it != choice.end())
                    linkTo = it->is_string() ? it->get<std::string>() : std::string();
            }
        }
        // Leaving a subscription out takes precedence over its link, which is then ignored.
        if (!include) {
            result.excluded.push_back(c.stripeId);
        } else if (!linkTo.empty()) {
            // Only a manual income can be adopted; anything else becomes a new income.
            const Income* target = findIncome(doc, linkTo);
            if (target && isManual(*target)) result.links[c.stripeId] = linkTo;
        }
    }
    if (!importPayments)
        for (const ChargeCandidate& c : result.snapshot.charges)
            result.excluded.push_back(c.stripeId);
}

}  // namespace brightfold
