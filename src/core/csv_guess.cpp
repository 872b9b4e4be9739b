// The import's guess of what a bank file's columns hold: the header, the
// date, the amount and how it tells money in from money out, and the note,
// from the fields' contents first and the header's words (in the languages of
// bank exports) second.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "core/csv_import.hpp"
#include "core/format.hpp"
#include "core/format_utf8.hpp"
#include "core/text_encoding.hpp"

namespace brightfold {

namespace {

// The same limit serves guessWith and importLayoutKey, so both judge a column by at most its first
// 20 data rows, however long the file is.
constexpr std::size_t kSampleRows = 20;
// Bounds the second search in detectImportLayout, which tries first rows 0 to 10, eleven starts at
// most.
constexpr std::size_t kMaxTitleRows = 10;

using Words = std::initializer_list<std::string_view>;

// Header words, lower case. A word of up to three letters must stand alone;
// longer ones may be part of a longer word ("Buchungstag", "Habenbetrag").
const Words kBookingDateWords = {"booking",
                                 "buchung",
                                 "booked",
                                 "posted",
                                 "posting",
                                 "transaction date",
                                 "trans. date",
                                 "zaúčtování",
                                 "zauctovani",
                                 "könyvelés",
                                 "konyveles",
                                 "księgow",
                                 "ksiegow",
                                 "boekdatum",
                                 "boeking",
                                 "bokför",
                                 "bokfør",
                                 "bogfør",
                                 "kirjaus",
                                 "operazione",
                                 "operación",
                                 "opération",
                                 "transaktionsdatum",
                                 "transakce",
                                 "provedení",
                                 "completed"};
const Words kValueDateWords = {"value",          "valuta",    "wertstellung", "valeur", "valor",
                               "splatnost",      "értéknap",  "erteknap",     "waluty", "valør",
                               "valuteringsdag", "arvopäivä", "rentedatum",   "started"};
const Words kDateWords = {"date", "datum", "data",    "fecha", "dátum",
                          "dato", "päivä", "created", "time"};
const Words kMoneyInWords = {"credit",     "paid in",  "money in", "deposit",  "haben",
                             "gutschrift", "eingang",  "příjem",   "prijem",   "jóváírás",
                             "jovairas",   "incoming", "inflow",   "received", "bij"};
const Words kMoneyOutWords = {"debit",    "paid out", "money out", "withdrawal", "soll",
                              "ausgang",  "výdaj",    "vydaj",     "terhelés",   "terheles",
                              "outgoing", "outflow",  "af",        "belastung"};
// "value" and "valor" are among the value date words too. Such a header sets both flags, and the
// fields decide: a column of dates can become the date, a column of numbers the amount.
const Words kAmountWords = {"amount", "total",  "gross",   "net",     "price",   "sum",
                            "value",  "betrag", "bedrag",  "částka",  "castka",  "összeg",
                            "osszeg", "kwota",  "montant", "importe", "importo", "valor",
                            "beløb",  "belopp", "beløp",   "summa",   "määrä",   "maara",
                            "suma",   "iznos",  "znesek",  "umsatz",  "obrat"};
const Words kBalanceWords = {"balance",  "saldo",     "kontostand", "zůstatek",
                             "zustatek", "egyenleg",  "solde",      "running",
                             "saldi",    "available", "disponible"};
// A match keeps a column out of the amount choice in guessWith, however much its fields look like
// numbers: account and reference numbers would otherwise compete with the real amounts.
const Words kNameWords = {"payee",       "name",         "empfänger", "empfaenger",  "auftraggeber",
                          "beneficiary", "counterparty", "partner",   "protistrana", "reference",
                          "ref",         "iban",         "account",   "konto",       "id",
                          "number",      "nr",           "no",        "bic",         "swift",
                          "card"};
const Words kNoteWords = {
    "desc",         "note",      "memo",         "detail",     "item",    "verwendungszweck",
    "buchungstext", "text",      "zweck",        "popis",      "zpráva",  "zprava",
    "közlemény",    "kozlemeny", "omschrijving", "mededeling", "libellé", "libelle",
    "concepto",     "causale",   "descrição",    "tytuł",      "tytul",   "opis",
    "beschreibung", "narrative", "particulars",  "payee",      "name",    "merchant",
    "reference"};

// Credit/debit marks: money in, then money out.
constexpr std::array<std::array<std::string_view, 2>, 7> kMarkPairs = {{
    {"c", "d"},
    {"cr", "dr"},
    {"credit", "debit"},
    {"h", "s"},
    {"haben", "soll"},
    {"bij", "af"},
    {"crdt", "dbit"},
}};

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// Every byte of a multi-byte UTF-8 character is 0x80 or more, so accented letters count as part of
// a word. Digits and punctuation do not, so they end one.
bool isWordByte(char c) { return isAsciiLetter(c) || static_cast<unsigned char>(c) >= 0x80; }

// The field trimmed and in lower case, accented capitals too ("Částka").
std::string lowered(std::string_view field) {
    const std::string_view text = trimText(field);
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const Utf8Char c = decodeUtf8(text, i);
        // A byte that is not valid UTF-8 is copied as it stands and the loop moves on by one, so
        // text in another encoding neither stalls it nor loses bytes.
        if (!c.valid) {
            out += text[i++];
            continue;
        }
        appendUtf8(out, lowerLatinLetter(c.code));
        i += c.length;
    }
    return out;
}

// The text must already be lower case, as lowered returns it, because the comparison is byte for
// byte.
bool hasAny(std::string_view text, Words words) {
    return std::any_of(words.begin(), words.end(), [&](std::string_view w) {
        for (std::size_t p = text.find(w); p != std::string_view::npos; p = text.find(w, p + 1)) {
            // The size is in bytes, so an accented letter counts as two. A short word that fails
            // at one place is sought again further on: "no" is refused inside "note", where a "t"
            // follows it, but "note no" matches at its second "no".
            if (w.size() > 3) return true;
            const bool before = p == 0 || !isWordByte(text[p - 1]);
            const bool after = p + w.size() == text.size() || !isWordByte(text[p + w.size()]);
            if (before && after) return true;
        }
        return false;
    });
}

// What the header and the fields of one column say.
struct ColumnFacts {
    // The header's words.
    bool bookingDate = false, valueDate = false, dateWord = false;
    bool moneyIn = false, moneyOut = false, amountWord = false, balance = false, name = false,
         noteWord = false;
    // The sample's fields.
    std::size_t filled = 0, dates = 0, amounts = 0, negatives = 0, decimals = 0;
    std::size_t noteLike = 0, noteBytes = 0;  // fields that are text: neither dates nor amounts
    // Each mark is held once. An empty list with allMarks still true means that the column had no
    // filled field, so readers of allMarks must also check for that.
    std::vector<std::string> marks;           // lower case, while every filled field is a mark
    bool allMarks = true;
};

bool isMark(std::string_view lower) {
    return std::any_of(kMarkPairs.begin(), kMarkPairs.end(),
                       [&](const auto& pair) { return pair[0] == lower || pair[1] == lower; });
}

// Two digits after the last "." or ",": how bank amounts are written, and
// what account numbers and references are not.
bool hasCents(std::string_view field) {
    field = trimText(field);
    // The last separator is taken as the decimal one: "1.234,50" has two digits after the comma
    // and passes, "1.234" has three and does not. Counting stops at the first other character, so
    // "12.50 EUR" passes too.
    const std::size_t last = field.find_last_of(".,");
    if (last == std::string_view::npos) return false;
    std::size_t digits = 0;
    for (std::size_t i = last + 1; i < field.size() && field[i] >= '0' && field[i] <= '9'; ++i)
        ++digits;
    return digits == 2;
}

struct Sample {
    std::size_t first = 0;  // the first data row
    std::size_t end = 0;
    // Needs first <= end, since the subtraction is unsigned and would wrap round to a huge count.
    std::size_t size() const { return end - first; }
};

// Gathers the facts that guessWith scores and importLayoutKey names columns by. Without a header
// the word flags all stay false and headerRow is not read.
std::vector<ColumnFacts> columnFacts(const CsvTable& rows, std::size_t headerRow, bool hasHeader,
                                     Sample sample) {
    std::size_t width = hasHeader ? rows[headerRow].size() : 0;
    // Rows may differ in length. Taking the widest of the header and the sample keeps facts[c] in
    // range in both loops below, and a column missing from a short row simply counts as not filled
    // there.
    for (std::size_t r = sample.first; r < sample.end; ++r) width = std::max(width, rows[r].size());
    std::vector<ColumnFacts> facts(width);
    if (hasHeader) {
        const CsvTable::Row header = rows[headerRow];
        for (std::size_t c = 0; c < header.size(); ++c) {
            const std::string h = lowered(header[c]);
            ColumnFacts& f = facts[c];
            f.bookingDate = hasAny(h, kBookingDateWords);
            f.valueDate = hasAny(h, kValueDateWords);
            f.dateWord = hasAny(h, kDateWords);
            // Each side is cleared when the other matches as well, so no column can be both the
            // money in and the money out column.
            const bool in = hasAny(h, kMoneyInWords);
            const bool out = hasAny(h, kMoneyOutWords);
            // "Debit/Credit": one column of signed amounts (or of marks).
            f.moneyIn = in && !out;
            f.moneyOut = out && !in;
            f.amountWord = hasAny(h, kAmountWords) || (in && out);
            f.balance = hasAny(h, kBalanceWords);
            f.name = hasAny(h, kNameWords);
            f.noteWord = hasAny(h, kNoteWords);
        }
    }
    for (std::size_t r = sample.first; r < sample.end; ++r) {
        const CsvTable::Row row = rows[r];
        for (std::size_t c = 0; c < row.size(); ++c) {
            const std::string_view field = trimText(row[c]);
            if (field.empty()) continue;
            ColumnFacts& f = facts[c];
            ++f.filled;
            const bool date = parseCsvDate(field).has_value();
            f.dates += date;
            // isImportAmount refuses whatever parseCsvDate reads, so a field counts as a date, an
            // amount or text, and never as two of them.
            if (isImportAmount(field)) {
                ++f.amounts;
                f.negatives += parseCsvAmount(field) < 0;
                f.decimals += hasCents(field);
            } else if (!date) {
                ++f.noteLike;
                f.noteBytes += field.size();
            }
            // One field that is no mark settles the column for good: the flag is never set again
            // and the marks found so far are dropped.
            if (f.allMarks) {
                std::string lower = lowered(field);
                if (!isMark(lower)) {
                    f.allMarks = false;
                    f.marks.clear();
                } else if (std::find(f.marks.begin(), f.marks.end(), lower) == f.marks.end()) {
                    f.marks.push_back(std::move(lower));
                }
            }
        }
    }
    return facts;
}

// The mark of money in of a column of marks, as the file writes it.
std::string inMarkOf(const CsvTable& rows, Sample sample, std::size_t column,
                     const std::vector<std::string>& marks) {
    // The first pair in table order with either of its marks in the column wins. Seeing one side
    // is enough, since a sample may hold nothing but money out.
    for (const auto& pair : kMarkPairs) {
        if (std::find(marks.begin(), marks.end(), pair[0]) == marks.end() &&
            std::find(marks.begin(), marks.end(), pair[1]) == marks.end())
            continue;
        for (std::size_t r = sample.first; r < sample.end; ++r) {
            const std::string_view field =
                trimText(rows[r].size() > column ? rows[r][column] : std::string_view());
            // Returned as the file has it, trimmed but not lowered: "Haben" stays "Haben".
            if (lowered(field) == pair[0]) return std::string(field);
        }
        // Only money out in the sample: the mark of money in in the same case.
        std::string mark(pair[0]);
        const std::string_view seen =
            trimText(rows[sample.first].size() > column ? rows[sample.first][column] : "");
        // One capital at the front of the first data row's field turns the whole mark to capitals:
        // "DBIT" gives "CRDT", but "Soll" gives "HABEN". That still matches a later "Haben",
        // because sameMark in the import ignores ASCII case. The arithmetic relies on the table's
        // marks being lower case ASCII letters.
        if (!seen.empty() && seen.front() >= 'A' && seen.front() <= 'Z')
            for (char& c : mark) c = static_cast<char>(c - 'a' + 'A');
        return mark;
    }
    return {};
}

// Makes one complete guess under a fixed assumption about the header. The order matters: the date
// is chosen first, the amount columns must differ from it, and the note takes what is left.
// firstRow must be a row of the table, or the sample's size would wrap.
ImportColumns guessWith(const CsvTable& rows, std::size_t firstRow, bool hasHeader) {
    ImportColumns guess;
    guess.hasHeader = hasHeader;
    const Sample sample{firstRow + (hasHeader ? 1 : 0),
                        std::min(rows.size(), firstRow + (hasHeader ? 1 : 0) + kSampleRows)};
    if (sample.size() == 0) return guess;
    const std::vector<ColumnFacts> facts = columnFacts(rows, firstRow, hasHeader, sample);
    const std::size_t n = sample.size();
    const int width = static_cast<int>(facts.size());
    const auto at = [&](int c) -> const ColumnFacts& { return facts[static_cast<std::size_t>(c)]; };

    // The best column by `score`; 0 is no candidate, ties go to the first.
    const auto best = [&](auto score) {
        // Starting from 0 with a strict comparison gives both rules: a score of 0 never wins, and
        // a later column must score higher than an earlier one. Without a candidate the result is
        // -1.
        int column = -1, top = 0;
        for (int c = 0; c < width; ++c) {
            const int s = score(c, at(c));
            if (s > top) column = c, top = s;
        }
        return column;
    };

    guess.date = best([&](int, const ColumnFacts& f) {
        // At least half of the sample must be filled and seven in ten of the filled fields must be
        // dates. With 20 rows, 10 filled fields of which 7 are dates just pass.
        if (f.filled * 2 < n || f.dates * 10 < f.filled * 7) return 0;
        if (f.bookingDate) return 4;
        // Tested before the plain date words, because "value date" matches both. A value date thus
        // ranks below even an unnamed date column, yet is still taken when it is the one date
        // there is.
        if (f.valueDate) return 1;
        return f.dateWord ? 3 : 2;
    });

    // Amount columns: most filled fields amounts (a few slips aside).
    const auto amountLike = [&](const ColumnFacts& f) {
        return f.filled > 0 && f.amounts * 10 >= f.filled * 7;
    };
    const int moneyIn = best([&](int c, const ColumnFacts& f) {
        return c != guess.date && f.moneyIn && !f.balance && amountLike(f) ? 1 : 0;
    });
    const int moneyOut = best([&](int c, const ColumnFacts& f) {
        return c != guess.date && f.moneyOut && !f.balance && amountLike(f) ? 1 : 0;
    });
    // Both flags come from header words, so a file read without a header never gets this mode.
    if (moneyIn >= 0 && moneyOut >= 0) {
        guess.amounts = AmountsMode::inColumn;
        guess.amount = moneyIn;
        guess.moneyOut = moneyOut;
    } else {
        guess.amount = best([&](int c, const ColumnFacts& f) {
            // A money out column that has no money in partner is refused as well, so its figures
            // are not offered as money in.
            if (c == guess.date || !amountLike(f) || f.balance || f.moneyOut || f.name) return 0;
            const bool named = f.amountWord || f.moneyIn;
            // In a sample of 20 rows, an unnamed column with 3 amounts is dropped (15 < 20) and
            // one with 4 stays.
            if (!named && f.filled * 5 < n) return 0;  // a few stray numbers
            // The 8 for a name outweighs everything else: a named column scores at least 9, an
            // unnamed one at most 1 + 2 + 1 = 4. Among unnamed columns, one written with cents
            // scores 4 when well filled and beats a column of whole numbers at 2.
            return 1 + (named ? 8 : 0) + (f.decimals * 2 >= f.amounts ? 2 : 0) +
                   (f.filled * 2 >= n ? 1 : 0);
        });
        // Unsigned amounts beside a column of credit/debit marks.
        if (guess.amount >= 0 && at(guess.amount).negatives == 0) {
            // A single negative amount in the sample rules this search out, as the sign then
            // already tells the direction. The marks must fill at least half of the sample.
            const int marks = best([&](int c, const ColumnFacts& f) {
                return c != guess.date && c != guess.amount && f.allMarks && !f.marks.empty() &&
                               f.filled * 2 >= n
                           ? 1
                           : 0;
            });
            if (marks >= 0) {
                guess.amounts = AmountsMode::indicator;
                guess.indicator = marks;
                guess.inMark =
                    inMarkOf(rows, sample, static_cast<std::size_t>(marks), at(marks).marks);
            }
        }
    }

    const auto taken = [&](int c) {
        return c == guess.date || c == guess.amount || c == guess.moneyOut || c == guess.indicator;
    };
    // The note: a column named for it, else the one with the most text
    // ("HOFER DANKT 0431" over the currency beside it).
    guess.note = best([&](int c, const ColumnFacts& f) {
        if (taken(c) || f.noteLike == 0) return 0;
        // The cap keeps the scores within int and in two bands. An unnamed column reaches
        // 1,000,001 at most, while a named one has at least one byte of text and so starts at
        // 1,000,002.
        const int text = static_cast<int>(std::min<std::size_t>(f.noteBytes, 1'000'000));
        if (f.noteWord) return 1'000'001 + text;
        // Without a name the column needs text in more than half of the sample, 11 rows of 20, so
        // that a rare remark does not become the note.
        return f.noteLike * 2 > n ? 1 + text : 0;
    });
    return guess;
}

bool dateAndAmount(const ImportColumns& c) { return c.date >= 0 && c.amount >= 0; }

std::string_view fieldOf(CsvTable::Row row, int column) {
    return column >= 0 && static_cast<std::size_t>(column) < row.size()
               ? row[static_cast<std::size_t>(column)]
               : std::string_view();
}

// Words that make a first row a header though its columns read as nothing.
bool hasHeaderWords(CsvTable::Row row) {
    return std::any_of(row.begin(), row.end(), [](std::string_view field) {
        const std::string h = lowered(field);
        return hasAny(h, kDateWords) || hasAny(h, kAmountWords) || hasAny(h, kNoteWords) ||
               hasAny(h, kBookingDateWords);
    });
}

// Reads the table both with and without a header and picks the reading that the first row
// supports.
ImportColumns guessFrom(const CsvTable& rows, std::size_t firstRow) {
    if (firstRow >= rows.size()) return {};
    ImportColumns asData = guessWith(rows, firstRow, false);
    // With a single row left, a header would leave no data to judge, so the row is taken as data.
    if (rows.size() - firstRow == 1) return asData;
    ImportColumns asHeader = guessWith(rows, firstRow, true);
    const CsvTable::Row first = rows[firstRow];
    // The header reading wins when it finds both columns and the first row holds neither a date
    // nor an amount in them. "Date;Amount" passes, while "01/02/2025;12.50" is itself a payment
    // and falls through to the data reading.
    if (dateAndAmount(asHeader) && !parseCsvDate(fieldOf(first, asHeader.date)) &&
        !isImportAmount(fieldOf(first, asHeader.amount)))
        return asHeader;
    if (dateAndAmount(asData)) return asData;
    // Neither reading is usable by itself here. The words of the first row settle just whether it
    // is a header, and the guess goes back with whatever columns were found.
    return hasHeaderWords(first) ? asHeader : asData;
}

}  // namespace

// Takes row 0 as the first row of the table, so title lines must be gone already;
// detectImportLayout is the way in for a file that may have them.
ImportColumns guessImportColumns(const CsvTable& rows) { return guessFrom(rows, 0); }

// Builds a text that files of the same layout share. With a header it is the trimmed header fields
// joined by the separator; without one it is the kind of each column, such as "no header:
// date;text;amount". An empty result means no key.
std::string importLayoutKey(const CsvTable& rows, const ImportColumns& guess, char separator) {
    constexpr std::size_t kMaxKey = 1000;
    if (rows.empty()) return {};
    std::string key = guess.hasHeader ? "" : "no header: ";
    // Testing for an empty key would not do: after an empty first header field the key is still
    // empty, and the separator before the second field would be lost.
    bool first = true;
    const auto add = [&](std::string_view part) {
        if (!first) key += separator;
        first = false;
        key.append(part);
    };
    if (guess.hasHeader) {
        for (std::string_view field : rows.front()) {
            add(trimText(field));
            // A key that grows too long is given up, not cut, since two long headers that differ
            // late would share the cut text.
            if (key.size() > kMaxKey) return {};
        }
        return key;
    }
    const Sample sample{0, std::min(rows.size(), kSampleRows)};
    // Kinds are tested in a fixed order with a plain majority of the filled fields, a looser test
    // than the one guessWith uses. Changing the order, the limits or the words changes the keys of
    // files without a header.
    for (const ColumnFacts& f : columnFacts(rows, 0, false, sample)) {
        if (f.filled == 0)
            add("empty");
        else if (f.dates * 2 > f.filled)
            add("date");
        else if (f.amounts * 2 > f.filled)
            add("amount");
        else if (f.allMarks)
            add("mark");
        else
            add("text");
        if (key.size() > kMaxKey) return {};
    }
    return key;
}

// Finds how many title lines come first and what the columns after them hold. The count from
// countTitleRows is tried first, other starts only when it yields no date and amount.
ImportLayout detectImportLayout(const CsvTable& rows) {
    const std::size_t titles = countTitleRows(rows);
    ImportLayout layout{titles, guessFrom(rows, titles)};
    if (dateAndAmount(layout.columns)) return layout;
    // Title lines that countTitleRows cannot tell from a short file's rows.
    for (std::size_t k = 0; k <= kMaxTitleRows && k + 1 < rows.size(); ++k) {
        if (k == titles) continue;
        ImportColumns columns = guessFrom(rows, k);
        // The smallest start that gives a date and an amount wins. The loop leaves at least two
        // rows to each try.
        if (dateAndAmount(columns)) return {k, std::move(columns)};
    }
    // Nothing gave both columns, so the first attempt goes back, incomplete as it is; callers must
    // check the columns before using them.
    return layout;
}

}  // namespace brightfold
