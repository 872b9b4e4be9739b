// Helpers for the engine tests: local times computed straight from the C
// library, independent of the code under test, so expectations hold in any TZ.
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "core/document.hpp"

namespace brightfold::testing {

// Local time of the given wall-clock fields, in milliseconds.
inline double local(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;
    return static_cast<double>(std::mktime(&tm)) * 1000.0;
}

inline Income income(double amount, std::string cadence, std::optional<std::string> since,
                     std::optional<std::string> until = std::nullopt) {
    Income in;
    in.id = "0000000a";
    in.name = "Client";
    in.amount = amount;
    in.cadence = std::move(cadence);
    in.since = std::move(since);
    in.until = std::move(until);
    in.createdAt = "2020-01-01T00:00:00.000Z";
    return in;
}

inline Payment payment(double amount, std::string date) {
    Payment p;
    p.id = "0000000b";
    p.amount = amount;
    p.date = std::move(date);
    p.createdAt = "2020-01-01T00:00:00.000Z";
    return p;
}

constexpr double kDayMs = 86400000.0;
constexpr double kMonthMs = 2628000000.0;

}  // namespace brightfold::testing
