/*
 * Fills one StripeConnectView with constant text. It takes no input and reads no state, so each
 * call gives an equal view.
 */
#include "app/stripe/connect_view.hpp"

#include "core/stripe_map.hpp"

namespace brightfold {

StripeConnectView stripeConnectView() {
    StripeConnectView v;
    v.title = "Connect Stripe";
    // The spaces around the bold run sit at the edges of its neighbours, not in the run itself;
    // dropping one would join two words.
    v.explanation = {
        {"Brightfold reads your subscriptions and payments directly from Stripe using a ", false},
        {"read-only restricted key", true},
        {". Nothing is written to your Stripe account, and the key never leaves this computer "
         "\xE2\x80\x94 it is "
         "stored in the system keyring (Secret Service).",
         false},
    };
    v.createKeyLink = "Create a restricted key";
    v.createKeyRest = " in your Stripe dashboard.";
    v.grantStep = {
        {"Grant ", false},
        {"Read", true},
        {" access to: Customers, Subscriptions, Invoices, Charges, and Products. If your dashboard "
         "shows them, also "
         "grant Read on Disputes (tracks chargebacks precisely), Credit notes, and Billing margins "
         "\xE2\x80\x94 "
         "without the last two, one-off payments that were invoiced are skipped.",
         false},
    };
    v.pasteStep = "Paste the key below.";
    v.keyLabel = "Restricted key";
    // Built from the constant that isRestrictedKey tests, so the hint and the check cannot drift
    // apart. The bytes after it are the UTF-8 ellipsis.
    v.keyPlaceholder = std::string(kStripeLivePrefix) + "\xE2\x80\xA6";
    v.cancelButton = "Cancel";
    v.connectButton = "Connect";
    v.checkingButton = "Checking\xE2\x80\xA6";
    v.importPaymentsLabel = "Import one-off payments";
    v.newIncomeOption = "New income";
    return v;
}

}  // namespace brightfold
