// Small building blocks shared by the main window's view models: money
// values, badges, status tags and the lookups every card needs.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/contract.hpp"
#include "core/document.hpp"
#include "core/json.hpp"

namespace brightfold {

// A figure the page animates: the amount and its formatted text.
struct Money {
    double value = 0;
    std::string text;
};
BF_CONTRACT(Money, value, text)

// Which way a change went.
enum class Trend { up, down, flat };
BF_ENUM(Trend, (up, "up"), (down, "down"), (flat, "flat"))

// How a status tag is coloured.
enum class TagTone { up, down, muted, error };
BF_ENUM(TagTone, (up, "up"), (down, "down"), (muted, "muted"), (error, "error"))

// A change figure with its direction: "No change", "▲ +$1.2k", "▼ -$300".
struct Delta {
    double value = 0;
    std::string text;
    Trend tone = Trend::flat;
};
BF_CONTRACT(Delta, value, text, tone)

// A short status text and how it is coloured.
struct Tag {
    std::string text;
    TagTone tone = TagTone::muted;
};
BF_CONTRACT(Tag, text, tone)

// A value and its label, for the editors' select lists and segmented choices.
struct EditorChoice {
    std::string value;
    std::string label;
};
BF_CONTRACT(EditorChoice, value, label)

// The answer of the commands that save the document: the history note of
// the change, if it made one.
struct SaveReply {
    std::optional<std::string> note;
};
BF_CONTRACT(SaveReply, note)

// The amount with formatMoney's text.
Money money(double amount, std::string_view currency);

// formatMoney of the amount rounded to a whole number (halves away from zero).
std::string wholeMoney(double amount, std::string_view currency);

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
