/*
 * Turns an income into the text fields of the editor and those fields back into a checked record.
 * The init fills the form, the preview judges each state of it, and the save uses the record that
 * incomeRecordFromDraft returns. Preview and save share the same checks, so the submit button and
 * the save agree on what is acceptable. For a Stripe-managed income the amount, cadence and dates
 * come from the income, whatever the draft says. Nothing here changes the document.
 */
#include "app/income/income_editor.hpp"

#include <cmath>

#include "app/kit/editor_fields.hpp"
#include "app/kit/view_common.hpp"
#include "core/cadence.hpp"
#include "core/dates.hpp"
#include "core/format.hpp"

namespace brightfold {

namespace {

const char* const kAnniversary = "Anniversary of the since date";

// A cadence outside the list comes back as its own text, so it still has a label.
std::string cadenceName(std::string_view cadence) {
    if (cadence == "daily") return "Daily";
    if (cadence == "weekly") return "Weekly";
    if (cadence == "monthly") return "Monthly";
    if (cadence == "quarterly") return "Quarterly";
    if (cadence == "yearly") return "Yearly";
    return std::string(cadence);
}

// The amount and cadence the form stands for: a Stripe-managed income's are
// locked to the income's own.
double effectiveAmount(const IncomeDraft& draft, const Income* income, bool& ok) {
    if (income && isStripeManaged(*income)) {
        ok = income->amount > 0 && std::isfinite(income->amount);
        return income->amount;
    }
    // An unreadable amount gives 0 with ok false, so callers must look at ok before using the
    // number. Zero and negative amounts are returned as read, but are not ok either.
    const std::optional<double> amount = readAmount(draft.amount);
    ok = amount && *amount > 0;
    return amount.value_or(0);
}

std::string effectiveCadence(const IncomeDraft& draft, const Income* income) {
    if (income && isStripeManaged(*income)) return income->cadence;
    return draft.cadence;
}

// Blank text means no pay day, which the form offers as the anniversary choice. Weekly days run
// from 0 (Sunday) to 6, monthly ones from 1 to 31; "5.0" passes, "2.5" does not.
Result<std::optional<int>> readPayday(const std::string& text, bool weekly) {
    const std::string t(trimText(text));
    if (t.empty()) return std::optional<int>();
    const std::optional<double> v = readDecimal(t);
    const int lo = weekly ? 0 : 1, hi = weekly ? 6 : 31;
    // The range is checked on the double, before the cast, because casting a huge value to int
    // would be undefined.
    if (!v || *v != std::floor(*v) || *v < lo || *v > hi) return fail("Invalid pay day");
    return std::optional<int>(static_cast<int>(*v));
}

// Blank means no date. The text is not trimmed, so a single space is an error rather than a blank.
Result<std::optional<std::string>> readOptionalDate(const std::string& text) {
    if (text.empty()) return std::optional<std::string>();
    if (!isLocalDateString(text)) return fail("Invalid date");
    return std::optional<std::string>(text);
}

}  // namespace

// The effective day starts as today for new and existing incomes alike, ready in case the rate
// question appears.
IncomeDraft initialIncomeDraft(const Income* income, TimeMs now) {
    IncomeDraft d;
    d.effective = localDateString(now);
    if (!income) {
        d.since = localDateString(now);
        return d;
    }
    d.name = income->name;
    d.emoji = income->emoji;
    d.amount = numberText(income->amount);
    d.cadence = income->cadence;
    // An income without a since date shows the local day it was created. Unless the field is
    // cleared, the next save of an unlocked income then records that day as its since date. If
    // neither can be read the field stays blank.
    if (income->since) {
        d.since = *income->since;
    } else if (const auto created = parseDate(income->createdAt)) {
        d.since = localDateString(*created);
    }
    d.until = income->until.value_or("");
    // The stored number means a weekday or a day of the month depending on the cadence, so it goes
    // into the matching field only and the other stays blank.
    if (income->payday) {
        if (income->cadence == "weekly")
            d.weeklyPayday = std::to_string(*income->payday);
        else
            d.monthlyPayday = std::to_string(*income->payday);
    }
    return d;
}

// Called for the ok flag alone; the returned amount is not needed. Dates and cadence are not
// checked here but in incomeRecordFromDraft.
bool incomeDraftValid(const IncomeDraft& draft, const Income* income) {
    bool ok = false;
    effectiveAmount(draft, income, ok);
    return ok && !trimText(draft.name).empty();
}

// Compares numbers, not texts: for an income of 500 monthly, "500.00" asks nothing, while "600" or
// a switch to quarterly does. A new income has no earlier rate to question, and a Stripe-managed
// one cannot be changed here.
bool showsRateQuestion(const IncomeDraft& draft, const Income* income) {
    if (!income || isStripeManaged(*income) || !incomeDraftValid(draft, income)) return false;
    const std::optional<double> amount = readAmount(draft.amount);
    return (amount && *amount != income->amount) || draft.cadence != income->cadence;
}

Result<IncomeRecord> incomeRecordFromDraft(const IncomeDraft& draft, const Income* income,
                                           TimeMs now) {
    // Name and amount come first, so the amount read further down is known to be good and its ok
    // flag need not be looked at again.
    if (!incomeDraftValid(draft, income)) return fail("Enter a name and an amount");
    IncomeRecord r;
    r.name = std::string(trimText(draft.name));
    r.emoji = std::string(trimText(draft.emoji));

    // Locked fields are copied from the income, so whatever a page sends for them has no effect.
    // Name, emoji and pay day still come from the draft.
    if (income && isStripeManaged(*income)) {
        r.amount = income->amount;
        r.cadence = income->cadence;
        r.since = income->since;
        r.until = income->until;
    } else {
        if (!isKnownCadence(draft.cadence)) return fail("Unknown billing cadence");
        bool ok = false;
        r.amount = effectiveAmount(draft, income, ok);
        r.cadence = draft.cadence;
        auto since = readOptionalDate(draft.since);
        if (!since) return fail(since.error());
        auto until = readOptionalDate(draft.until);
        if (!until) return fail(until.error());
        // Both dates are zero-padded YYYY-MM-DD, so comparing the texts compares the dates. An end
        // on the start day is allowed.
        if (since.value() && until.value() && *until.value() < *since.value())
            return fail("The end date is before the start date");
        r.since = since.value();
        r.until = until.value();
        // The rate mode counts only when the question applies; otherwise the draft's mode and
        // effective day are ignored, even if they are invalid.
        if (showsRateQuestion(draft, income)) {
            if (draft.rateMode != "change" && draft.rateMode != "rewrite")
                return fail("Unknown rate mode");
            r.rateMode = draft.rateMode;
            // Only a change needs a first day, with today standing in for a blank one. A rewrite
            // leaves rateFrom alone and does not check the effective text.
            if (draft.rateMode == "change") {
                if (draft.effective.empty()) {
                    r.rateFrom = localDateString(now);
                } else if (isLocalDateString(draft.effective)) {
                    r.rateFrom = draft.effective;
                } else {
                    return fail("Invalid date");
                }
            }
        }
    }

    // Reads only the field that belongs to the final cadence, so a leftover entry in the other one
    // cannot block the save. A daily income gets no pay day.
    if (r.cadence == "weekly") {
        auto payday = readPayday(draft.weeklyPayday, true);
        if (!payday) return fail(payday.error());
        r.payday = payday.value();
    } else if (r.cadence != "daily") {
        auto payday = readPayday(draft.monthlyPayday, false);
        if (!payday) return fail(payday.error());
        r.payday = payday.value();
    }
    return r;
}

IncomeEditorInit incomeEditorInit(const DataDocument& /*doc*/, const Income* income, TimeMs now) {
    const bool locked = income && isStripeManaged(*income);
    IncomeEditorInit init;
    if (income) init.id = income->id;
    init.title = income ? "Edit income" : "New income";
    init.submitLabel = income ? "Save changes" : "Add income";
    if (locked)
        init.stripeNote = "Managed by Stripe sync — amount, billing, and dates update from Stripe.";
    init.locked = locked;
    init.draft = initialIncomeDraft(income, now);
    init.emojiPresets = {"💼", "🧑\u200d💻", "🏢", "🌐", "📈", "📦", "🛠\ufe0f", "🎨"};
    for (std::string_view c : cadences)
        init.cadences.push_back({std::string(c), std::string(cadenceName(c))});

    // The empty value is what readPayday takes as no fixed day.
    init.weeklyChoices.push_back({"", kAnniversary});
    const char* days[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                           "Thursday", "Friday", "Saturday"};
    for (int i = 1; i <= 7; ++i) {
        // For i = 1 this gives 1, Monday; for i = 7 it gives 0, Sunday, which matches the numbers
        // readPayday accepts.
        const int day = i % 7;  // Monday first, Sunday last
        init.weeklyChoices.push_back({std::to_string(day), std::string("Every ") + days[day]});
    }
    init.monthlyChoices.push_back({"", kAnniversary});
    for (int day = 1; day <= 31; ++day)
        init.monthlyChoices.push_back({std::to_string(day), "The " + ordinal(day)});

    init.billingMonthHint = "Day of the billing month — billing months follow the since date.";
    init.rateQuestion = {"How should the new rate apply?", "Rate change, effective",
                         "Correction — this was always the rate",
                         "Rewrites the chart and earnings history"};
    init.labels = {"Name",    "Acme Co", "Icon (optional)",  "Amount",  "6000",
                   "Billing", "Since",   "Ended (optional)", "Pay day", "Cancel"};
    return init;
}

// Runs the real record step to decide canSubmit and keeps only whether it succeeded. The time 0
// passed there could only end up as a default rate start, which is thrown away with the record.
IncomeEditorPreview incomeEditorPreview(const DataDocument& doc, const Income* income,
                                        const IncomeDraft& draft) {
    bool amountOk = false;
    const double amount = effectiveAmount(draft, income, amountOk);
    const std::string cadence = effectiveCadence(draft, income);
    const bool valid = incomeDraftValid(draft, income);

    IncomeEditorPreview preview;
    preview.valid = valid;
    // Submitting also needs what the form's own checks hold back: real dates,
    // an end not before the start, a known cadence.
    preview.canSubmit = valid && incomeRecordFromDraft(draft, income, 0).ok();
    // The amount is brought to one month by the cadence's factor. Only a valid draft shows it, so
    // the 0 that stands for an unreadable amount is never displayed.
    preview.preview =
        valid ? "= " + formatMoney(amount * cadenceFactor(cadence), doc.settings.currency) +
                    " per month of MRR"
              : std::string("Enter a name and an amount to see the MRR");
    preview.showRateQuestion = showsRateQuestion(draft, income);
    // Daily leaves the pay-day list unset; quarterly and yearly share the monthly list, as they do
    // when the record is built.
    if (cadence == "weekly")
        preview.payday = PaydayKind::weekly;
    else if (cadence != "daily")
        preview.payday = PaydayKind::monthly;
    preview.showBillingMonthHint = cadence == "quarterly" || cadence == "yearly";
    preview.untilMin = draft.since;
    return preview;
}

}  // namespace brightfold
