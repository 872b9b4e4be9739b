// Argument objects shared by several commands, or of commands whose handler
// reads its arguments itself: they say what the pages send.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/contract.hpp"
#include "app/import/import_dialog.hpp"
#include "app/settings/settings_actions.hpp"

namespace brightfold {

// The record a list action (toggle, delete, make primary) works on.
struct IdArgs {
    std::string id;
};
BF_CONTRACT(IdArgs, id)

struct SettingsSaveArgs {
    SettingsRecord settings;
};
BF_CONTRACT(SettingsSaveArgs, settings)

// An open import file and the choices made in its dialog.
struct ImportSessionArgs {
    std::int64_t session = 0;
    std::optional<ImportChoices> choices;
};
BF_CONTRACT(ImportSessionArgs, session, choices)

struct StripeKeyArgs {
    std::string key;
};
BF_CONTRACT(StripeKeyArgs, key)

struct ConnectButtonArgs {
    double included = 0;
    bool importPayments = true;
    double chargeCount = 0;
};
BF_CONTRACT(ConnectButtonArgs, included, importPayments, chargeCount)

// One subscription's choice in the connect dialog; missing values keep the
// preselection.
struct SubscriptionChoice {
    std::string stripeId;
    std::optional<bool> include;
    std::optional<std::string> linkTo;
};
BF_CONTRACT(SubscriptionChoice, stripeId, include, linkTo)

struct ConnectApplyArgs {
    std::vector<SubscriptionChoice> choices;
    bool importPayments = true;
};
BF_CONTRACT(ConnectApplyArgs, choices, importPayments)

struct DisconnectArgs {
    bool removeImported = false;
};
BF_CONTRACT(DisconnectArgs, removeImported)

}  // namespace brightfold
