// The income editor: its starting fields, its live preview (validity, the MRR
// line, the rate question, the pay-day list) and the record its save hands on.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/contract.hpp"
#include "app/income/income_actions.hpp"
#include "app/kit/view_common.hpp"
#include "core/document.hpp"
#include "core/result.hpp"

namespace brightfold {

// The editor's fields as the page holds them: all text.
struct IncomeDraft {
    std::string name, emoji, amount, cadence = "monthly", since, until;
    std::string weeklyPayday, monthlyPayday;  // kept apart so switching cadence loses neither
    std::string rateMode = "change";          // ts: 'change' | 'rewrite'
    std::string effective;                    // first day of a rate change
};
BF_CONTRACT(IncomeDraft, name, emoji, amount, cadence, since, until, weeklyPayday, monthlyPayday,
            rateMode, effective)

// The arguments of income_editor_init, _preview and income_save; id null
// (or "") for a new income.
struct IncomeEditorArgs {
    std::optional<std::string> id;
    IncomeDraft draft;
};
BF_CONTRACT(IncomeEditorArgs, id, draft)

struct RateQuestion {
    std::string legend;
    std::string change;
    std::string rewrite;
    std::string rewriteHint;
};
BF_CONTRACT(RateQuestion, legend, change, rewrite, rewriteHint)

struct IncomeEditorLabels {
    std::string name;
    std::string namePlaceholder;
    std::string icon;
    std::string amount;
    std::string amountPlaceholder;
    std::string billing;
    std::string since;
    std::string until;
    std::string payday;
    std::string cancel;
};
BF_CONTRACT(IncomeEditorLabels, name, namePlaceholder, icon, amount, amountPlaceholder, billing,
            since, until, payday, cancel)

struct IncomeEditorInit {
    std::optional<std::string> id;
    std::string title;
    std::string submitLabel;
    std::optional<std::string> stripeNote;  // a Stripe-managed income only
    bool locked = false;                    // amount, billing and dates come from Stripe
    IncomeDraft draft;
    std::vector<std::string> emojiPresets;
    std::vector<EditorChoice> cadences;
    std::vector<EditorChoice> weeklyChoices;
    std::vector<EditorChoice> monthlyChoices;
    std::string billingMonthHint;
    RateQuestion rateQuestion;
    IncomeEditorLabels labels;
};
BF_CONTRACT(IncomeEditorInit, id, title, submitLabel, stripeNote, locked, draft, emojiPresets,
            cadences, weeklyChoices, monthlyChoices, billingMonthHint, rateQuestion, labels)

enum class PaydayKind { weekly, monthly };
BF_ENUM(PaydayKind, (weekly, "weekly"), (monthly, "monthly"))

struct IncomeEditorPreview {
    bool valid = false;
    bool canSubmit = false;
    std::string preview;  // "= $500 per month of MRR"
    bool showRateQuestion = false;
    std::optional<PaydayKind> payday;
    bool showBillingMonthHint = false;
    std::string untilMin;
};
BF_CONTRACT(IncomeEditorPreview, valid, canSubmit, preview, showRateQuestion, payday,
            showBillingMonthHint, untilMin)

// The starting fields: from the income, or for a new income (nullptr).
IncomeDraft initialIncomeDraft(const Income* income, TimeMs now);

// Name not empty and amount a positive number (the income's own amount for a
// Stripe-managed one, whose amount field is locked).
bool incomeDraftValid(const IncomeDraft& draft, const Income* income);

// Whether "How should the new rate apply?" is asked.
bool showsRateQuestion(const IncomeDraft& draft, const Income* income);

// The record handed to the save handler, or the reason the draft cannot be
// saved (which the page's disabled submit button normally prevents).
Result<IncomeRecord> incomeRecordFromDraft(const IncomeDraft& draft, const Income* income,
                                           TimeMs now);

// View models. `income` is nullptr for a new income.
IncomeEditorInit incomeEditorInit(const DataDocument& doc, const Income* income, TimeMs now);
IncomeEditorPreview incomeEditorPreview(const DataDocument& doc, const Income* income,
                                        const IncomeDraft& draft);

}  // namespace brightfold
