// Small building blocks shared by the main window's view models: money
// values, badges, status tags and the lookups every card needs.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/document.hpp"
#include "core/json.hpp"

namespace brightfold {

// {"value": amount, "text": formatMoney(amount)} for figures the page animates.
Json moneyJson(double amount, std::string_view currency);

// formatMoney of the amount rounded to a whole number (halves away from zero).
std::string wholeMoney(double amount, std::string_view currency);

// An optional text as JSON: the text or null.
Json optionalText(const std::optional<std::string>& text);

// The circle badge of a record: its emoji, else the initial of its name.
std::string recordBadge(const std::string& emoji, const std::string& name);

// The text an income started from: `since`, else `createdAt`.
const std::string& incomeStartText(const Income& income);

// Percent of a 0..1 share as shown on goals: round(share * 100) followed by "%".
std::string percentText(double share);

// "MRR" or "ARR" for a goal metric.
std::string metricUpper(std::string_view metric);

// Locale-style name order: case-insensitive first, then the raw text.
bool nameLess(const std::string& a, const std::string& b);

// The incomes sorted by name (the payment editor's and import's source list).
std::vector<const Income*> incomesByName(const DataDocument& doc);

// A goal by id; nullptr when absent.
const Goal* findGoal(const DataDocument& doc, const std::string& id);
Goal* findGoal(DataDocument& doc, const std::string& id);

// A payment by id; nullptr when absent.
const Payment* findPayment(const DataDocument& doc, const std::string& id);
Payment* findPayment(DataDocument& doc, const std::string& id);

// True for a Stripe-managed income (its source is "stripe").
bool isStripeManaged(const Income& income);

// Math.round of JavaScript: halves go up (towards +infinity).
double roundHalfUp(double value);

}  // namespace brightfold
