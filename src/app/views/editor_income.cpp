/*
 * Carries an income between its stored form and the text fields of the editor, and checks the text
 * on the way back. The same draft passes through three stages: validity (name and amount), the
 * rate question (has the rate changed?), and the full record, which adds dates, cadence and pay
 * day. The preview runs all three, so the page learns of a refusal before it saves. For a
 * Stripe-managed income, amount, cadence and dates come from the income, whatever the draft says;
 * name, emoji and pay day stay editable. The functions keep no state and leave the document alone.
 */
#include "app/views/editor_income.hpp"

#include <cmath>

#include "app/views/editor_fields.hpp"
#include "app/views/main_common.hpp"
#include "core/cadence.hpp"
#include "core/dates.hpp"
#include "core/format.hpp"

namespace brightfold {

namespace {

const char* const kAnniversary = "Anniversary of the since date";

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
        // A locked amount is checked too, so a stored zero, negative or non-finite amount makes
        // the form invalid even though the user cannot edit it.
        ok = income->amount > 0 && std::isfinite(income->amount);
        return income->amount;
    }
    const std::optional<double> amount = readAmount(draft.amount);
    ok = amount && *amount > 0;
    // Unreadable text yields 0 with ok false; callers have to look at ok before they use the
    // number.
    return amount.value_or(0);
}

std::string effectiveCadence(const IncomeDraft& draft, const Income* income) {
    if (income && isStripeManaged(*income)) return income->cadence;
    return draft.cadence;
}

// Success has two forms: a number, or an empty optional when the field is blank, which means no
// fixed pay day. Weekly days run from 0 (Sunday) to 6, monthly days from 1 to 31.
Result<std::optional<int>> readPayday(const std::string& text, bool weekly) {
    const std::string t(trimText(text));
    if (t.empty()) return std::optional<int>();
    const std::optional<double> v = readDecimal(t);
    const int lo = weekly ? 0 : 1, hi = weekly ? 6 : 31;
    // The floor test refuses "2.5", while "1e1" passes as 10. The range is checked before the cast
    // below, so the value fits an int.
    if (!v || *v != std::floor(*v) || *v < lo || *v > hi) return fail("Invalid pay day");
    return std::optional<int>(static_cast<int>(*v));
}

Result<std::optional<std::string>> readOptionalDate(const std::string& text) {
    // As with the pay day, blank text is a success holding no value, so callers must tell a failed
    // result from an empty one.
    if (text.empty()) return std::optional<std::string>();
    if (!isLocalDateString(text)) return fail("Invalid date");
    return std::optional<std::string>(text);
}

}  // namespace

IncomeDraft incomeDraftFromJson(const Json& json) {
    IncomeDraft d;
    d.name = draftText(json, "name");
    d.emoji = draftText(json, "emoji");
    d.amount = draftText(json, "amount");
    d.cadence = draftText(json, "cadence");
    // An empty cadence would later be refused as unknown, so it takes the default of the struct.
    if (d.cadence.empty()) d.cadence = "monthly";
    d.since = draftText(json, "since");
    d.until = draftText(json, "until");
    d.weeklyPayday = draftText(json, "weeklyPayday");
    d.monthlyPayday = draftText(json, "monthlyPayday");
    d.rateMode = draftText(json, "rateMode");
    if (d.rateMode.empty()) d.rateMode = "change";
    d.effective = draftText(json, "effective");
    return d;
}

Json toJson(const IncomeDraft& d) {
    return Json{{"name", d.name},          {"emoji", d.emoji},
                {"amount", d.amount},      {"cadence", d.cadence},
                {"since", d.since},        {"until", d.until},
                {"weeklyPayday", d.weeklyPayday}, {"monthlyPayday", d.monthlyPayday},
                {"rateMode", d.rateMode},  {"effective", d.effective}};
}

IncomeDraft initialIncomeDraft(const Income* income, TimeMs now) {
    IncomeDraft d;
    // The effective date starts as today for existing incomes too, ready for when an edited amount
    // or cadence brings up the rate question.
    d.effective = localDateString(now);
    if (!income) {
        d.since = localDateString(now);
        return d;
    }
    d.name = income->name;
    d.emoji = income->emoji;
    d.amount = numberText(income->amount);
    d.cadence = income->cadence;
    // Without a stored since date, the local day of creation stands in; if that cannot be parsed
    // either, the field stays blank.
    if (income->since) {
        d.since = *income->since;
    } else if (const auto created = parseDate(income->createdAt)) {
        d.since = localDateString(*created);
    }
    d.until = income->until.value_or("");
    // The income stores one pay day number whose meaning depends on the cadence, so it goes into
    // the matching field: 5 is Friday for weekly but the 5th for monthly.
    if (income->payday) {
        if (income->cadence == "weekly")
            d.weeklyPayday = std::to_string(*income->payday);
        else
            d.monthlyPayday = std::to_string(*income->payday);
    }
    return d;
}

bool incomeDraftValid(const IncomeDraft& draft, const Income* income) {
    bool ok = false;
    // Called only for its ok flag; the amount itself is dropped.
    effectiveAmount(draft, income, ok);
    return ok && !trimText(draft.name).empty();
}

bool showsRateQuestion(const IncomeDraft& draft, const Income* income) {
    // Validity comes first so the question does not appear while the amount is blank or half
    // typed.
    if (!income || isStripeManaged(*income) || !incomeDraftValid(draft, income)) return false;
    const std::optional<double> amount = readAmount(draft.amount);
    // The comparison is exact: 5000 stored and "6000" typed asks the question, and so does the
    // same amount under another cadence. An untouched form stays quiet only if the text from
    // numberText reads back as the same double.
    return (amount && *amount != income->amount) || draft.cadence != income->cadence;
}

Result<IncomeRecord> incomeRecordFromDraft(const IncomeDraft& draft, const Income* income, TimeMs now) {
    if (!incomeDraftValid(draft, income)) return fail("Enter a name and an amount");
    IncomeRecord r;
    r.name = std::string(trimText(draft.name));
    r.emoji = std::string(trimText(draft.emoji));

    // Copying the income's own values here means that draft text for the locked fields has no
    // effect, even if the page sends some.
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
        // Both dates have passed the YYYY-MM-DD check, so comparing text compares days:
        // "2025-03-05" sorts before "2025-03-10". Equal dates are accepted.
        if (since.value() && until.value() && *until.value() < *since.value())
            return fail("The end date is before the start date");
        r.since = since.value();
        r.until = until.value();
        // The mode and its start day are filled in only when the rate really differs; otherwise
        // the record keeps its defaults and the draft's rateMode is not even checked. A rewrite
        // ignores the effective date, while a change with a blank one starts today.
        if (showsRateQuestion(draft, income)) {
            if (draft.rateMode != "change" && draft.rateMode != "rewrite") return fail("Unknown rate mode");
            r.rateMode = draft.rateMode;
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

    // Tests the record's cadence, not the draft's, so a locked income reads the field that fits
    // its real billing. Daily incomes get no pay day, and text left in the field of another
    // cadence is ignored.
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

Json incomeEditorInit(const DataDocument& /*doc*/, const Income* income, TimeMs now) {
    const bool locked = income && isStripeManaged(*income);
    Json cadenceList = Json::array();
    for (std::string_view c : cadences) cadenceList.push_back({{"value", c}, {"label", cadenceName(c)}});

    // The empty value of this first choice is what readPayday takes as no fixed day.
    Json weekly = Json::array({{{"value", ""}, {"label", kAnniversary}}});
    const char* days[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    // For i = 1 the remainder is 1, Monday; for i = 7 it is 0, Sunday. The values therefore stay
    // within the 0 to 6 that readPayday accepts.
    for (int i = 1; i <= 7; ++i) {
        const int day = i % 7;  // Monday first, Sunday last
        weekly.push_back({{"value", std::to_string(day)}, {"label", std::string("Every ") + days[day]}});
    }
    Json monthly = Json::array({{{"value", ""}, {"label", kAnniversary}}});
    for (int day = 1; day <= 31; ++day)
        monthly.push_back({{"value", std::to_string(day)}, {"label", "The " + ordinal(day)}});

    return Json{
        {"id", income ? Json(income->id) : Json(nullptr)},
        {"title", income ? "Edit income" : "New income"},
        {"submitLabel", income ? "Save changes" : "Add income"},
        {"stripeNote", locked ? Json("Managed by Stripe sync — amount, billing, and dates update from Stripe.")
                              : Json(nullptr)},
        {"locked", locked},
        {"draft", toJson(initialIncomeDraft(income, now))},
        {"emojiPresets",
         Json::array({"💼", "🧑\u200d💻", "🏢", "🌐", "📈", "📦", "🛠\ufe0f", "🎨"})},
        {"cadences", cadenceList},
        {"weeklyChoices", weekly},
        {"monthlyChoices", monthly},
        {"billingMonthHint", "Day of the billing month — billing months follow the since date."},
        {"rateQuestion",
         {{"legend", "How should the new rate apply?"},
          {"change", "Rate change, effective"},
          {"rewrite", "Correction — this was always the rate"},
          {"rewriteHint", "Rewrites the chart and earnings history"}}},
        {"labels",
         {{"name", "Name"},
          {"namePlaceholder", "Acme Co"},
          {"icon", "Icon (optional)"},
          {"amount", "Amount"},
          {"amountPlaceholder", "6000"},
          {"billing", "Billing"},
          {"since", "Since"},
          {"until", "Ended (optional)"},
          {"payday", "Pay day"},
          {"cancel", "Cancel"}}},
    };
}

Json incomeEditorPreview(const DataDocument& doc, const Income* income, const IncomeDraft& draft) {
    bool amountOk = false;
    const double amount = effectiveAmount(draft, income, amountOk);
    const std::string cadence = effectiveCadence(draft, income);
    // This flag alone decides whether the MRR line is shown, so a bad date blocks submitting
    // without hiding the figure. The time of 0 passed below only reaches the default rate start of
    // a record that is thrown away.
    const bool valid = incomeDraftValid(draft, income);
    // Submitting also needs what the form's own checks hold back: real dates,
    // an end not before the start, a known cadence.
    const bool canSubmit = valid && incomeRecordFromDraft(draft, income, 0).ok();

    // Tells the page which pay day list to show; null, for daily, means neither.
    Json payday = nullptr;
    if (cadence == "weekly")
        payday = "weekly";
    else if (cadence != "daily")
        payday = "monthly";

    return Json{
        {"valid", valid},
        {"canSubmit", canSubmit},
        {"preview", valid ? "= " + formatMoney(amount * cadenceFactor(cadence), doc.settings.currency) +
                                " per month of MRR"
                          : std::string("Enter a name and an amount to see the MRR")},
        {"showRateQuestion", showsRateQuestion(draft, income)},
        {"payday", payday},
        {"showBillingMonthHint", cadence == "quarterly" || cadence == "yearly"},
        {"untilMin", draft.since},
    };
}

}  // namespace brightfold
