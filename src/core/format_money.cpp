// Money and number formatting in en-US conventions.
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string>
#include <string_view>
#include <utility>

#include "core/format.hpp"
#include "core/revenue.hpp"

namespace brightfold {

namespace {

// Builds money and number text mostly from strings of decimal digits, so that rounding and
// grouping can work on digits. formatMoney starts from the shortest digits that read back to the
// amount, while formatMoneyCompact scales large amounts first and expands the exact binary value
// of the result. Both hand the finished number to prefixed, which adds sign and symbol. numberText
// lays out shortest digits by JavaScript's rules and also serves the tray title. The symbol table
// must stay sorted by code, because currencySymbol finds entries by binary search.
struct CurrencySymbol {
    std::string_view code;
    std::string_view symbol;
};

// The en-US narrow symbols (CLDR) of the codes whose symbol differs from the
// code itself, sorted by code. Every other well-formed code is its own symbol.
constexpr CurrencySymbol currencySymbols[] = {
    {"AFN", "؋"},   {"AMD", "֏"},   {"AOA", "Kz"},    {"ARS", "$"},    {"AUD", "$"},
    {"AZN", "₼"}, {"BAM", "KM"},  {"BBD", "$"},     {"BDT", "৳"},    {"BMD", "$"},
    {"BND", "$"},   {"BOB", "Bs"},  {"BRL", "R$"},    {"BSD", "$"},    {"BWP", "P"},
    {"BZD", "$"},   {"CAD", "$"},   {"CLP", "$"},     {"CNY", "¥"},    {"COP", "$"},
    {"CRC", "₡"},   {"CUC", "$"},   {"CUP", "$"},     {"CZK", "Kč"},   {"DKK", "kr"},
    {"DOP", "$"},   {"EGP", "E£"},  {"EUR", "€"},     {"FJD", "$"},    {"FKP", "£"},
    {"GBP", "£"},   {"GEL", "₾"}, {"GHS", "GH₵"},   {"GIP", "£"},    {"GNF", "FG"},
    {"GTQ", "Q"},   {"GYD", "$"},   {"HKD", "$"},     {"HNL", "L"},    {"HRK", "kn"},
    {"HUF", "Ft"},  {"IDR", "Rp"},  {"ILS", "₪"},     {"INR", "₹"},    {"ISK", "kr"},
    {"JMD", "$"},   {"JPY", "¥"},   {"KGS", "⃀"},   {"KHR", "៛"},    {"KMF", "CF"},
    {"KPW", "₩"},   {"KRW", "₩"},   {"KYD", "$"},     {"KZT", "₸"},    {"LAK", "₭"},
    {"LBP", "L£"},  {"LKR", "Rs"},  {"LRD", "$"},     {"MGA", "Ar"},   {"MMK", "K"},
    {"MNT", "₮"},   {"MUR", "Rs"},  {"MXN", "$"},     {"MYR", "RM"},   {"NAD", "$"},
    {"NGN", "₦"},   {"NIO", "C$"},  {"NOK", "kr"},    {"NPR", "Rs"},   {"NZD", "$"},
    {"PHP", "₱"},   {"PKR", "Rs"},  {"PLN", "zł"},    {"PYG", "₲"},    {"RON", "lei"},
    {"RUB", "₽"}, {"RWF", "RF"},  {"SBD", "$"},     {"SEK", "kr"},   {"SGD", "$"},
    {"SHP", "£"},   {"SRD", "$"},   {"SSP", "£"},     {"STN", "Db"},   {"SYP", "£"},
    {"THB", "฿"},   {"TOP", "T$"},  {"TRY", "₺"},     {"TTD", "$"},    {"TWD", "$"},
    {"UAH", "₴"},   {"USD", "$"},   {"UYU", "$"},     {"VND", "₫"},    {"XAF", "FCFA"},
    {"XCD", "$"},   {"XCG", "Cg."}, {"XOF", "F CFA"}, {"XPF", "CFPF"}, {"ZAR", "R"},
    {"ZMW", "ZK"},
};

// The explicit ASCII ranges make the answer independent of the C locale and reject the bytes of
// multi-byte characters.
bool isWellFormedCode(std::string_view code) {
    return code.size() == 3 && std::all_of(code.begin(), code.end(), [](char c) {
               return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
           });
}

// A symbol that ends in a letter or a point is set apart from the digits by a
// no-break space, as en-US does ("CHF 1,234", "kr 50"); "$", "€" and "R$" are not.
bool symbolNeedsSpace(std::string_view symbol) {
    if (symbol.empty()) return false;
    const char last = symbol.back();
    return (last >= 'A' && last <= 'Z') || (last >= 'a' && last <= 'z') || last == '.';
}

constexpr std::string_view noBreakSpace = "\u00A0";
constexpr std::string_view notANumberText = "\u2014";

// A non-negative decimal value as its integer and fraction digits.
struct DecimalText {
    std::string integer;
    std::string fraction;
};

// Shortest round-tripping digits of a finite, non-negative value.
DecimalText shortestDecimal(double value) {
    std::array<char, 64> buf{};
    // Without a precision, to_chars writes the fewest digits that read back to the same value. The
    // scientific form has one digit before the point, so digits and exponent can be split at the
    // 'e'.
    const auto res =
        std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::scientific);
    const std::string_view text(buf.data(), static_cast<std::size_t>(res.ptr - buf.data()));
    const std::size_t e = text.find('e');
    std::string digits;
    for (char c : text.substr(0, e)) {
        if (c != '.') digits += c;
    }
    int exponent = 0;
    const std::string_view expText = text.substr(e + 1);
    // from_chars accepts a minus sign but no plus sign, so a leading plus is stepped over.
    std::from_chars(expText.data() + (expText[0] == '+' ? 1 : 0), expText.data() + expText.size(),
                    exponent);
    DecimalText out;
    if (exponent >= 0) {
        // One digit stands before the point in scientific form, so the integer part has exponent +
        // 1 digits. 1234.5 is 1.2345e+03 and splits into "1234" and "5"; 1e+06 has a single digit
        // and is padded with six zeros.
        const auto intLen = static_cast<std::size_t>(exponent) + 1;
        if (digits.size() <= intLen) {
            out.integer = digits + std::string(intLen - digits.size(), '0');
        } else {
            out.integer = digits.substr(0, intLen);
            out.fraction = digits.substr(intLen);
        }
    } else {
        out.integer = "0";
        // The zeros between the point and the first digit number one less than the negative
        // exponent: 0.05 is 5e-02 and gets one zero, giving "05".
        out.fraction = std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    }
    return out;
}

// The exact binary value of a finite double of at least 1 in decimal. Such a
// double has at most 52 binary, hence 52 decimal, fraction digits, so 64 digits
// hold it exactly.
DecimalText exactDecimal(double value) {
    // The largest double has 309 integer digits; with the point and 64 fraction digits that makes
    // 374 characters, so the buffer holds any finite value.
    std::string buf(400, '\0');
    const auto res =
        std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::fixed, 64);
    buf.resize(static_cast<std::size_t>(res.ptr - buf.data()));
    const std::size_t dot = buf.find('.');
    DecimalText out;
    out.integer = buf.substr(0, dot);
    if (dot != std::string::npos) out.fraction = buf.substr(dot + 1);
    return out;
}

// Keeps `digits` fraction digits, rounding a remainder of one half or more up.
void roundHalfUp(DecimalText& d, std::size_t digits) {
    if (d.fraction.size() <= digits) {
        d.fraction.append(digits - d.fraction.size(), '0');
        return;
    }
    // The first dropped digit alone decides: 5 or more there already means at least one half,
    // whatever follows.
    const bool up = d.fraction[digits] >= '5';
    d.fraction.resize(digits);
    if (!up) return;
    // Carry through the fraction, then the integer digits.
    for (auto it = d.fraction.rbegin(); it != d.fraction.rend(); ++it) {
        if (*it != '9') {
            ++*it;
            return;
        }
        *it = '0';
    }
    for (auto it = d.integer.rbegin(); it != d.integer.rend(); ++it) {
        if (*it != '9') {
            ++*it;
            return;
        }
        *it = '0';
    }
    // Reached only when the carry has run through every remaining digit. 999.996 kept to two
    // digits turns into 000.00 and gains its leading 1 here, giving 1000.00.
    d.integer.insert(d.integer.begin(), '1');
}

void dropTrailingZeros(std::string& fraction) {
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
}

std::string groupThousands(const std::string& integer) {
    std::string out;
    out.reserve(integer.size() + integer.size() / 3);
    const std::size_t n = integer.size();
    for (std::size_t i = 0; i < n; ++i) {
        // A comma goes in wherever a multiple of three digits is still to come: in 1234567 before
        // the 2 (six left) and before the 5 (three left). The test on i keeps a comma off the
        // front of "123".
        if (i > 0 && (n - i) % 3 == 0) out += ',';
        out += integer[i];
    }
    return out;
}

// Math.round of JavaScript: the nearest integer, halves towards +infinity.
double roundHalfUpNumber(double x) {
    // Comparing the fraction avoids adding 0.5 first, a sum that is itself rounded:
    // 0.49999999999999994 + 0.5 gives 1. For -2.5 the floor is -3 and the fraction 0.5, so the
    // result is -2. NaN stays NaN, which trayTitleAt tests for afterwards.
    const double f = std::floor(x);
    return x - f >= 0.5 ? f + 1 : f;
}

// Sign, symbol and number; the full form puts a no-break space after a
// letter symbol ("CHF 1,234"), the compact form nothing ("CHF1.2k").
enum class Spacing { locale, tight };

std::string prefixed(std::string_view sign, std::string_view code, const std::string& number,
                     Spacing spacing = Spacing::locale) {
    const std::string symbol = currencySymbol(code);
    std::string out;
    // The 2 leaves room for the no-break space, which takes two bytes in UTF-8.
    out.reserve(sign.size() + symbol.size() + 2 + number.size());
    out.append(sign);
    out.append(symbol);
    if (spacing == Spacing::locale && symbolNeedsSpace(symbol)) out.append(noBreakSpace);
    out.append(number);
    return out;
}

}  // namespace

std::string currencySymbol(std::string_view code) {
    if (!isWellFormedCode(code)) return "$";
    std::string upper(code);
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    const auto* end = std::end(currencySymbols);
    // lower_bound yields the first entry not below the key, which may be a different code, so
    // equality is tested before the symbol is used. "chf" has no entry and comes back as "CHF".
    const auto* it = std::lower_bound(
        std::begin(currencySymbols), end, upper,
        [](const CurrencySymbol& entry, const std::string& key) { return entry.code < key; });
    if (it != end && it->code == upper) return std::string(it->symbol);
    return upper;
}

std::string formatMoney(double amount, std::string_view code) {
    if (!std::isfinite(amount)) return std::string(notANumberText);
    // fmod keeps the sign of the amount, hence the fabs. A fraction of at most 0.004 is cut off by
    // rounding to no digits, so 1234.003 gives "1,234".
    const std::size_t digits = std::fabs(std::fmod(amount, 1.0)) > 0.004 ? 2 : 0;
    // The shortest digits decide halves here, not the binary value: 1.005 is stored slightly below
    // that number, yet its fraction "005" rounds up to "01".
    DecimalText d = shortestDecimal(std::fabs(amount));
    roundHalfUp(d, digits);
    // Rounding can leave nothing but zeros: 99.999 becomes 100.00, and the emptied fraction then
    // drops the point as well.
    dropTrailingZeros(d.fraction);
    std::string number = groupThousands(d.integer);
    if (!d.fraction.empty()) number += '.' + d.fraction;
    return prefixed(std::signbit(amount) ? "-" : "", code, number);
}

std::string formatMoneyCompact(double amount, std::string_view code) {
    if (!std::isfinite(amount)) return std::string(notANumberText);
    const std::string_view sign = amount < 0 ? "-" : "";
    const double m = std::fabs(amount);
    double scaled = m;
    std::size_t digits = 0;
    std::string_view suffix;
    // The unrounded magnitude picks divisor, digits and suffix together: 12,340 becomes 12.3 and
    // "k", 123,456 becomes 123 and "k", 1,234,567 becomes 1.23 and "m".
    if (m >= 1'000'000) {
        scaled = m / 1'000'000, digits = 2, suffix = "m";
    } else if (m >= 100'000) {
        scaled = m / 1'000, digits = 0, suffix = "k";
    } else if (m >= 1'000) {
        scaled = m / 1'000, digits = 1, suffix = "k";
    } else {
        return prefixed(sign, code, numberText(roundHalfUpNumber(m)), Spacing::tight);
    }
    // Fixed-point notation stops at 1e21, where the number is written in its
    // shortest form instead (JavaScript's toFixed does the same).
    if (scaled >= 1e21)
        return prefixed(sign, code, numberText(scaled) + std::string(suffix), Spacing::tight);
    // Each branch that gets here has scaled to at least 1, as exactDecimal requires. The exact
    // binary value decides halves: 1,250 scales to exactly 1.25 and gives 1.3, while 1,150 scales
    // to a double just below 1.15 and gives 1.1.
    DecimalText d = exactDecimal(scaled);
    roundHalfUp(d, digits);
    std::string number = d.integer;
    // The fraction goes only when it is all zeros; otherwise it keeps its full width, unlike in
    // formatMoney. 2,000,000 gives "2m" and 1,500,000 gives "1.50m".
    if (d.fraction.find_first_not_of('0') != std::string::npos) number += '.' + d.fraction;
    number.append(suffix);
    return prefixed(sign, code, number, Spacing::tight);
}

std::string numberText(double value) {
    if (std::isnan(value)) return "NaN";
    // This also catches negative zero, which therefore prints without a sign.
    if (value == 0) return "0";
    if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
    std::string out = value < 0 ? "-" : "";
    std::array<char, 64> buf{};
    const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), std::fabs(value),
                                   std::chars_format::scientific);
    const std::string_view text(buf.data(), static_cast<std::size_t>(res.ptr - buf.data()));
    const std::size_t e = text.find('e');
    std::string digits;
    for (char c : text.substr(0, e)) {
        if (c != '.') digits += c;
    }
    int exponent = 0;
    const std::string_view expText = text.substr(e + 1);
    std::from_chars(expText.data() + (expText[0] == '+' ? 1 : 0), expText.data() + expText.size(),
                    exponent);
    // The layout rules of JavaScript's Number::toString with k digits and the
    // decimal point after position n.
    const int k = static_cast<int>(digits.size());
    const int n = exponent + 1;
    // Whole numbers: 6000 is 6e+03, so k = 1 and n = 4, and three zeros follow the digit.
    if (k <= n && n <= 21) {
        out += digits;
        out.append(static_cast<std::size_t>(n - k), '0');
    } else if (0 < n && n <= 21) {
        // The point falls inside the digits: 433.33 has k = 5 and n = 3, giving "433" and "33".
        out += digits.substr(0, static_cast<std::size_t>(n));
        out += '.';
        out += digits.substr(static_cast<std::size_t>(n));
    } else if (-6 < n && n <= 0) {
        // Small fractions: 0.05 has n = -1, so one zero stands between the point and the 5.
        out += "0.";
        out.append(static_cast<std::size_t>(-n), '0');
        out += digits;
    } else {
        // Exponent form for the rest, with n - 1 as the exponent: 1e-7 has n = -6, just outside
        // the branch above.
        out += digits[0];
        if (k > 1) {
            out += '.';
            out += digits.substr(1);
        }
        out += 'e';
        out += n - 1 >= 0 ? '+' : '-';
        out += std::to_string(std::abs(n - 1));
    }
    return out;
}

std::string trayTitle(const DataDocument& doc, TimeMs now) {
    return trayTitleAt(doc, totalMrr(doc.incomes, now));
}

std::string trayTitleAt(const DataDocument& doc, double mrr) {
    const std::string& code = doc.settings.currency;
    const std::string& mode = doc.settings.menubarDisplay;
    if (mode == "arr") return formatMoneyCompact(12 * mrr, code) + " ARR";
    if (mode == "icon") return currencySymbol(code);
    // Without a primary goal this mode falls through to the compact MRR, as does any mode string
    // not tested here.
    if (mode == "goal") {
        if (const Goal* goal = primaryGoal(doc)) {
            double percent = roundHalfUpNumber(goalProgress(*goal, mrr) * 100);
            // This has to come before the clamp, which would let NaN through and turn positive
            // infinity into 100.
            if (!std::isfinite(percent)) percent = 0;
            // Progress beyond the goal shows as 100. The lower limit has 16 digits, few enough for
            // numberText to write it without an exponent.
            percent = std::clamp(percent, -1e15, 100.0);
            return numberText(percent) + "% " + goal->emoji;
        }
    }
    return formatMoneyCompact(mrr, code);
}

}  // namespace brightfold
