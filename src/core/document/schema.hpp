// The record schema: one field table per record, in the order a new record
// writes its fields. Reading (read_values.hpp), the record writer
// (record_write.hpp) and the save cache (save_cache.cpp) are derived from
// these tables, so a field is named in one place. Only the document's sources
// include this.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>
#include <tuple>
#include <type_traits>

#include "core/document.hpp"

namespace brightfold::document_parts {

// One field: its key and its member. An optional field that holds no value is
// left out, or written as null when `nullWhenNone`.
template <class Record, class T>
struct Field {
    std::string_view key;
    T Record::*member;
    bool nullWhenNone = false;
};
template <class Record, class T>
Field(const char*, T Record::*) -> Field<Record, T>;
template <class Record, class T>
Field(const char*, T Record::*, bool) -> Field<Record, T>;

inline constexpr std::tuple kRateFields{
    Field{"from", &RateChange::from},
    Field{"amount", &RateChange::amount},
    Field{"cadence", &RateChange::cadence},
};

inline constexpr std::tuple kIncomeFields{
    Field{"id", &Income::id},
    Field{"name", &Income::name},
    Field{"emoji", &Income::emoji},
    Field{"amount", &Income::amount},
    Field{"cadence", &Income::cadence},
    Field{"active", &Income::active},
    Field{"since", &Income::since},
    Field{"until", &Income::until},
    Field{"payday", &Income::payday},
    Field{"rates", &Income::rates},
    Field{"createdAt", &Income::createdAt},
    Field{"source", &Income::source},
    Field{"stripeId", &Income::stripeId},
    Field{"stripeCustomerId", &Income::stripeCustomerId},
    Field{"nameEdited", &Income::nameEdited},
};

inline constexpr std::tuple kPaymentFields{
    Field{"id", &Payment::id},         Field{"incomeId", &Payment::incomeId, /*nullWhenNone=*/true},
    Field{"amount", &Payment::amount}, Field{"note", &Payment::note},
    Field{"date", &Payment::date},     Field{"createdAt", &Payment::createdAt},
    Field{"source", &Payment::source}, Field{"stripeId", &Payment::stripeId},
};

inline constexpr std::tuple kGoalFields{
    Field{"id", &Goal::id},
    Field{"name", &Goal::name},
    Field{"emoji", &Goal::emoji},
    Field{"metric", &Goal::metric},
    Field{"target", &Goal::target},
    Field{"deadline", &Goal::deadline},
    Field{"createdAt", &Goal::createdAt},
    Field{"achievedAt", &Goal::achievedAt},
};

inline constexpr std::tuple kHistoryFields{
    Field{"at", &HistoryEntry::at},
    Field{"mrr", &HistoryEntry::mrr},
    Field{"note", &HistoryEntry::note},
};

inline constexpr std::tuple kSettingsFields{
    Field{"menubarDisplay", &Settings::menubarDisplay},
    Field{"currency", &Settings::currency},
    Field{"theme", &Settings::theme},
    Field{"firstLaunchDone", &Settings::firstLaunchDone},
    Field{"notifyGoal", &Settings::notifyGoal},
    Field{"notifyMonthly", &Settings::notifyMonthly},
    Field{"hotkeyEnabled", &Settings::hotkeyEnabled},
    Field{"stripeConnected", &Settings::stripeConnected},
    Field{"stripeAutoSync", &Settings::stripeAutoSync},
    Field{"stripeAccountLabel", &Settings::stripeAccountLabel},
    Field{"stripeTestMode", &Settings::stripeTestMode},
    Field{"stripeLastSyncAt", &Settings::stripeLastSyncAt},
    Field{"stripeLastSyncError", &Settings::stripeLastSyncError},
    Field{"lastRecapMonth", &Settings::lastRecapMonth},
};

constexpr const auto& fieldsOf(std::type_identity<RateChange>) { return kRateFields; }
constexpr const auto& fieldsOf(std::type_identity<Income>) { return kIncomeFields; }
constexpr const auto& fieldsOf(std::type_identity<Payment>) { return kPaymentFields; }
constexpr const auto& fieldsOf(std::type_identity<Goal>) { return kGoalFields; }
constexpr const auto& fieldsOf(std::type_identity<HistoryEntry>) { return kHistoryFields; }
constexpr const auto& fieldsOf(std::type_identity<Settings>) { return kSettingsFields; }

template <class Record>
inline constexpr auto& kFields = fieldsOf(std::type_identity<Record>{});

template <class Record>
inline constexpr std::size_t kFieldCount =
    std::tuple_size_v<std::remove_cvref_t<decltype(kFields<Record>)>>;

// The keys a record knows, in table order.
template <class Record>
inline constexpr auto kKeys = std::apply(
    [](const auto&... field) {
        return std::array<std::string_view, sizeof...(field)>{field.key...};
    },
    kFields<Record>);

// Each key once, and few enough for the readers' bit per key.
template <class Record>
consteval bool keysAreDistinct() {
    const auto& keys = kKeys<Record>;
    for (std::size_t i = 0; i < keys.size(); ++i)
        for (std::size_t j = i + 1; j < keys.size(); ++j)
            if (keys[i] == keys[j]) return false;
    return keys.size() <= 32;
}
static_assert(keysAreDistinct<RateChange>() && keysAreDistinct<Income>() &&
              keysAreDistinct<Payment>() && keysAreDistinct<Goal>() &&
              keysAreDistinct<HistoryEntry>() && keysAreDistinct<Settings>());

// A record with every default, for the fields a stored object lacks.
template <class Record>
inline const Record kDefaults{};

// Calls `visit(field)` for each field of Record, in table order.
template <class Record, class Visit>
[[gnu::always_inline]] inline void forEachField(Visit&& visit) {
    std::apply([&](const auto&... field) { (visit(field), ...); }, kFields<Record>);
}

// The keys of the document itself.
inline constexpr std::string_view kDocumentKeys[] = {"version",  "incomes",       "payments",
                                                     "goals",    "primaryGoalId", "history",
                                                     "settings", "stripeExcluded"};

}  // namespace brightfold::document_parts
