// The fixed texts of the Stripe connect dialog: the key step, and the labels
// of the preview step that do not depend on what was found (the preview
// itself comes from stripe_connect_begin).
#pragma once

#include <string>
#include <vector>

#include "app/contract.hpp"

namespace brightfold {

// A piece of a sentence; bold pieces are emphasised.
struct TextRun {
    std::string text;
    bool bold = false;
};
BF_CONTRACT(TextRun, text, bold)

struct StripeConnectView {
    std::string title;  // "Connect Stripe"
    std::vector<TextRun> explanation;
    std::string createKeyLink;  // "Create a restricted key"
    std::string createKeyRest;  // " in your Stripe dashboard."
    std::vector<TextRun> grantStep;
    std::string pasteStep;       // "Paste the key below."
    std::string keyLabel;        // "Restricted key"
    std::string keyPlaceholder;  // "rk_live_…"
    std::string cancelButton;
    std::string connectButton;        // "Connect"
    std::string checkingButton;       // "Checking…"
    std::string importPaymentsLabel;  // "Import one-off payments"
    std::string newIncomeOption;      // "New income"
};
BF_CONTRACT(StripeConnectView, title, explanation, createKeyLink, createKeyRest, grantStep,
            pasteStep, keyLabel, keyPlaceholder, cancelButton, connectButton, checkingButton,
            importPaymentsLabel, newIncomeOption)

StripeConnectView stripeConnectView();

}  // namespace brightfold
