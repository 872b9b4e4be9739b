// Connecting and disconnecting Stripe: the key rules of the connect dialog,
// its preview (every text formatted here), and the two document changes.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "app/contract.hpp"
#include "app/stripe/connect_view.hpp"
#include "core/document.hpp"
#include "core/json.hpp"
#include "core/stripe_map.hpp"

namespace brightfold {

// "Brightfold only accepts read-only restricted keys (rk_live_… or rk_test_…)"
std::string restrictedKeyMessage();

// The key as pasted, trimmed of white space at both ends.
std::string trimKey(const std::string& key);
bool isRestrictedKey(const std::string& trimmed);
bool isTestModeKey(const std::string& trimmed);
bool isSecretKey(const std::string& trimmed);
// The display label: the mode's prefix, "…" and the last four characters.
std::string maskStripeKey(const std::string& key);

// What the dialog hands over on Import.
struct ConnectResult {
    StripeSnapshot snapshot;
    std::map<std::string, std::string> links;  // subscription id -> income id
    std::vector<std::string> excluded;
    std::string keyLabel;
    bool testMode = false;
};

// Marks the document connected, adds the exclusions and merges the snapshot.
// Returns the history note for the save ("Connected Stripe — imported …").
std::string connectStripe(DataDocument& doc, const ConnectResult& result, TimeMs now);

// Clears the connection settings and exclusions; removes every Stripe record
// (removeImported) or turns them into manual records. The caller clears the
// key and saves with "Disconnected Stripe".
void disconnectStripe(DataDocument& doc, bool removeImported);
inline constexpr const char* kDisconnectedNote = "Disconnected Stripe";

// The income id preselected for each subscription: the first manual income
// whose trimmed, lower-cased name equals the subscription's; "" when none.
std::string preselectLink(const DataDocument& doc, const std::string& subscriptionName);

// What the key field shows: whether Connect can be pressed, and the
// warning for a full secret key.
struct KeyCheck {
    bool restricted = false;
    bool fullSecretKey = false;
    std::optional<std::string> warning;
};
BF_CONTRACT(KeyCheck, restricted, fullSecretKey, warning)
KeyCheck checkKey(const std::string& key);

// One subscription row of the preview, with its preselected choice.
struct PreviewSubscription {
    std::string stripeId;
    std::string name;
    std::string line;  // "$60 per month · since Jan 2025 · ended Mar 2026"
    bool include = true;
    std::string linkTo;  // preselected income id, or ""
    std::string includeLabel;
    std::string linkLabel;
};
BF_CONTRACT(PreviewSubscription, stripeId, name, line, include, linkTo, includeLabel, linkLabel)

struct PreviewIncome {
    std::string id;
    std::string label;  // "→ Acme"
};
BF_CONTRACT(PreviewIncome, id, label)

// The preview step of the connect dialog.
struct ConnectPreview {
    std::string keyLabel;
    bool testMode = false;
    int subscriptionCount = 0;
    int chargeCount = 0;
    std::string subscriptionWord;
    std::string paymentWord;
    std::string foundText;
    std::vector<TextRun> foundRuns;  // the same sentence, the counts in bold
    std::vector<PreviewIncome> manualIncomes;
    std::vector<PreviewSubscription> subs;
    double chargesTotal = 0;
    std::string chargesTotalText;
    std::string chargesLine;
    std::vector<std::string> skipped;
    std::string skippedSummary;
    std::string importButton;
};
BF_CONTRACT(ConnectPreview, keyLabel, testMode, subscriptionCount, chargeCount, subscriptionWord,
            paymentWord, foundText, foundRuns, manualIncomes, subs, chargesTotal, chargesTotalText,
            chargesLine, skipped, skippedSummary, importButton)

ConnectPreview connectPreview(const DataDocument& doc, const StripeSnapshot& snapshot,
                              const std::string& keyLabel, bool testMode);
// "Import 2 subscriptions + 3 payments"
std::string importButtonText(long included, bool importPayments, long chargeCount);

// The dialog's choices turned into links and exclusions. `choices` is a list
// of {stripeId, include, linkTo}; a subscription without a choice is included
// with its preselected link.
void applyChoices(const DataDocument& doc, ConnectResult& result, const Json& choices,
                  bool importPayments);

}  // namespace brightfold
