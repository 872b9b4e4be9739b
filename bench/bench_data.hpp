// Generated documents for the benchmarks: deterministic, with the mix of
// cadences, paydays, ended and paused incomes and rate histories that real
// documents have.
#pragma once

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "core/dates.hpp"
#include "core/document.hpp"
#include "core/revenue.hpp"

namespace brightfold::bench {

// A fixed "now" so that figures do not drift with the calendar: 2025-06-15 local noon.
inline TimeMs benchNow() { return localMidnight(2025, 6, 15) + 12 * 3600000.0; }

// Each character takes the low four bits of one 64-bit draw, lowest first, so only the low 32 bits
// are used: a draw ending in 0x1234abcd gives "dcba4321". Nothing checks for duplicates.
inline std::string hexId(std::mt19937_64& rng) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string id(8, '0');
    std::uint64_t v = rng();
    for (char& c : id) {
        c = hex[v & 15];
        v >>= 4;
    }
    return id;
}

// Both year bounds are inclusive. Days stop at 28 so that every drawn month has the drawn day.
inline std::string dayBetween(std::mt19937_64& rng, int fromYear, int toYear) {
    std::uniform_int_distribution<int> year(fromYear, toYear), month(1, 12), day(1, 28);
    return localDateString(localMidnight(year(rng), month(rng), day(rng)));
}

// n incomes; a third of them have a rate history of 2 to 5 entries.
inline std::vector<Income> makeIncomes(std::size_t n, std::uint64_t seed = 42) {
    // All fields draw from this one engine, so adding, removing or reordering a draw changes every
    // value generated after it.
    std::mt19937_64 rng(seed);
    std::uniform_int_distribution<int> pick(0, 99);
    std::uniform_real_distribution<double> amount(5, 2000);
    std::vector<Income> out;
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        Income in;
        in.id = hexId(rng);
        in.name = "Client " + std::to_string(i);
        in.emoji = i % 4 == 0 ? "\xF0\x9F\x9A\x80" : "";
        in.cadence = std::string(cadences[static_cast<std::size_t>(pick(rng)) % cadences.size()]);
        // Rounds to whole cents: 1234.5678 becomes 123457 after scaling and rounding, then
        // 1234.57.
        in.amount = std::round(amount(rng) * 100) / 100;
        in.active = pick(rng) >= 10;
        in.since = dayBetween(rng, 2015, 2025);
        in.createdAt = *in.since + "T09:30:00.000Z";
        if (pick(rng) < 20) in.until = dayBetween(rng, 2016, 2027);
        // A weekly payday is 0 to 6 and is always set. The other cadences except daily get a day
        // from 1 to 31, for about half of the incomes.
        if (in.cadence == "weekly")
            in.payday = pick(rng) % 7;
        else if (in.cadence != "daily" && pick(rng) < 50)
            in.payday = 1 + pick(rng) % 31;
        if (i % 3 == 0) {
            // Gives 1 to 4 changes. Their dates are drawn independently, so recordRateChange gets
            // them in no particular date order.
            const int changes = 1 + pick(rng) % 4;
            for (int k = 0; k < changes; ++k) {
                recordRateChange(in, dayBetween(rng, 2016, 2025), std::round(amount(rng)),
                                 in.cadence);
            }
        }
        if (pick(rng) < 30) {
            in.source = "stripe";
            in.stripeId = "sub_" + hexId(rng) + hexId(rng);
            in.stripeCustomerId = "cus_" + hexId(rng);
        }
        out.push_back(std::move(in));
    }
    return out;
}

// Pass the same incomes that go into the document, since payments refer to them by id.
inline std::vector<Payment> makePayments(std::size_t n, const std::vector<Income>& incomes,
                                         std::uint64_t seed = 7) {
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> amount(1, 500);
    std::vector<Payment> out;
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        Payment p;
        p.id = hexId(rng);
        // Even-numbered payments are linked to a random income. The empty check comes first
        // because the modulo would otherwise divide by zero.
        if (!incomes.empty() && i % 2 == 0) p.incomeId = incomes[rng() % incomes.size()].id;
        p.amount = std::round(amount(rng) * 100) / 100;
        p.note = i % 3 == 0 ? "" : "Invoice " + std::to_string(i);
        p.date = dayBetween(rng, 2015, 2025);
        p.createdAt = p.date + "T12:00:00.000Z";
        out.push_back(std::move(p));
    }
    return out;
}

}  // namespace brightfold::bench
