// The income detail: status, lifetime earnings, current rate with the
// income's age in months, rate history and the income's payments.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/contract.hpp"
#include "app/kit/show_more.hpp"
#include "core/document.hpp"

namespace brightfold {

// "Paused", "Ended Mar 2025", "Ends Mar 5, 2025", "Starts Mar 5, 2025" or "Active".
std::string incomeStatus(const Income& income, TimeMs now);

// Whole average months from the income's start (UTC midnight of the first
// ten characters of its start text) to now or to its `until`, whichever is
// earlier; at least 0, and 0 when the start cannot be read.
long long incomeMonthCount(const Income& income, TimeMs now);

// The `income_detail_view` arguments and those of the commands that act on one record.
struct RecordArgs {
    std::string id;
};
BF_CONTRACT(RecordArgs, id)

// A figure block: "Lifetime earned" "$12,400" "$11,900 recurring · $500 payments".
struct DetailFigure {
    std::string label;
    std::string value;
    std::string sub;
};
BF_CONTRACT(DetailFigure, label, value, sub)

struct DetailRate {
    std::string label;
    std::string value;
    std::string unit;  // "/mo"
    std::string sub;
    std::int64_t months = 0;
};
BF_CONTRACT(DetailRate, label, value, unit, sub, months)

struct RateRow {
    std::string date;
    std::string rate;
    bool current = false;
    std::optional<std::string> currentSuffix;  // " · current"
};
BF_CONTRACT(RateRow, date, rate, current, currentSuffix)

struct RateHistory {
    std::string title;
    std::vector<RateRow> rows;  // newest first
};
BF_CONTRACT(RateHistory, title, rows)

struct DetailPayment {
    std::string id;
    std::string note;
    std::string date;
    std::string amount;
};
BF_CONTRACT(DetailPayment, id, note, date, amount)

struct DetailPayments {
    std::string title;                // "Payments (3)", counting every payment of the income
    std::vector<DetailPayment> rows;  // newest first, a page at a time
    std::optional<ShowMoreRow> more;  // null when every row is sent
};
BF_CONTRACT(DetailPayments, title, rows, more)

struct IncomeDetailView {
    std::string title;
    std::string id;
    std::string badge;
    std::string name;
    std::string line;
    std::string status;
    std::optional<std::string> stripeLine;
    DetailFigure lifetime;
    DetailRate rate;
    std::optional<RateHistory> rateHistory;  // null with a single rate
    std::optional<DetailPayments> payments;  // null without payments
    std::string logPaymentLabel;
    std::string editLabel;
};
BF_CONTRACT(IncomeDetailView, title, id, badge, name, line, status, stripeLine, lifetime, rate,
            rateHistory, payments, logPaymentLabel, editLabel)

// The `income_detail_view` arguments.
struct IncomeDetailArgs {
    std::string id;
    int paymentRows = kListPageRows;  // payment rows sent; the rest behind "Show more"
};
BF_CONTRACT(IncomeDetailArgs, id, paymentRows)

IncomeDetailView incomeDetailView(const DataDocument& doc, const Income& income, TimeMs now,
                                  int paymentRows = kListPageRows);

}  // namespace brightfold
