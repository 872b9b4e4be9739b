/*
 * Small helpers the view models share for turning document records into display text and for
 * finding or ordering them. The functions keep no state, and those that return pointers or
 * references point into the caller's document or record. Rounding goes through roundHalfUp, so
 * whole amounts and percentages treat halves alike.
 */
#include "app/kit/view_common.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "core/format.hpp"

namespace brightfold {

Money money(double amount, std::string_view currency) {
    return Money{amount, formatMoney(amount, currency)};
}

std::string wholeMoney(double amount, std::string_view currency) {
    return formatMoney(roundHalfUp(amount), currency);
}

std::string recordBadge(const std::string& emoji, const std::string& name) {
    if (!emoji.empty()) return emoji;
    return nameInitial(name);
}

// The reference points into the income passed in, so it must not outlive that record.
const std::string& incomeStartText(const Income& income) {
    return income.since ? *income.since : income.createdAt;
}

// 2.5 gives 3, while -2.5 gives floor(-2.0), which is -2.
double roundHalfUp(double value) { return std::floor(value + 0.5); }

std::string percentText(double share) { return numberText(roundHalfUp(share * 100)) + "%"; }

std::string metricUpper(std::string_view metric) {
    std::string out(metric);
    // The cast to unsigned char matters: std::toupper is undefined for negative values other than
    // EOF, which a plain char may hold.
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// Compares both ways without case; when neither side is less, the raw text decides. "acme" and
// "Acme" tie at first, then "Acme" sorts first. Only identical strings are equivalent, which keeps
// the order strict for sorting.
bool nameLess(const std::string& a, const std::string& b) {
    const auto lower = [](unsigned char c) { return static_cast<unsigned char>(std::tolower(c)); };
    const bool less =
        std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [&](char x, char y) {
            return lower(static_cast<unsigned char>(x)) < lower(static_cast<unsigned char>(y));
        });
    const bool greater =
        std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(), [&](char x, char y) {
            return lower(static_cast<unsigned char>(x)) < lower(static_cast<unsigned char>(y));
        });
    if (less != greater) return less;
    return a < b;
}

// The pointers refer to doc.incomes and dangle once that vector reallocates. Incomes with
// identical names keep their document order.
std::vector<const Income*> incomesByName(const DataDocument& doc) {
    std::vector<const Income*> out;
    out.reserve(doc.incomes.size());
    for (const Income& income : doc.incomes) out.push_back(&income);
    std::stable_sort(out.begin(), out.end(),
                     [](const Income* a, const Income* b) { return nameLess(a->name, b->name); });
    return out;
}

template <class Doc>
static auto* findGoalIn(Doc& doc, const std::string& id) {
    for (auto& goal : doc.goals)
        if (goal.id == id) return &goal;
    // Both returns must deduce the same pointer type, const or not. front() stands inside decltype
    // and is never evaluated, so an empty list is fine.
    return static_cast<decltype(&doc.goals.front())>(nullptr);
}

template <class Doc>
static auto* findPaymentIn(Doc& doc, const std::string& id) {
    for (auto& payment : doc.payments)
        if (payment.id == id) return &payment;
    return static_cast<decltype(&doc.payments.front())>(nullptr);
}

const Goal* findGoal(const DataDocument& doc, const std::string& id) { return findGoalIn(doc, id); }
Goal* findGoal(DataDocument& doc, const std::string& id) { return findGoalIn(doc, id); }
const Payment* findPayment(const DataDocument& doc, const std::string& id) {
    return findPaymentIn(doc, id);
}
Payment* findPayment(DataDocument& doc, const std::string& id) { return findPaymentIn(doc, id); }

bool isStripeManaged(const Income& income) { return income.source && *income.source == "stripe"; }

}  // namespace brightfold
