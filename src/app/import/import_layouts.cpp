/*
 * Carries import choices between the settings' JSON and an opened file. On the way in, an entry is
 * checked field by field, the file is read again if its encoding or separator differs, and the
 * stored columns replace the guess only if they fit the rows. On the way out, the entry is
 * rewritten at the end of the object, so position records how recently a layout was used. That
 * order is what decides which entries go first when there are too many.
 */
#include "app/import/import_layouts.hpp"

#include <algorithm>
#include <iterator>

#include "core/csv_dialect.hpp"

namespace brightfold {

namespace {

constexpr std::size_t kMaxMark = 40;  // as the dialog offers marks

// A column index from stored JSON, where -1 passes as "nothing chosen". The range is checked on
// the wide value before narrowing to int, so 100001 gives nullopt and not a wrapped index.
std::optional<int> column(const Json& entry, const char* key) {
    const auto it = entry.find(key);
    if (it == entry.end() || !it->is_number_integer()) return std::nullopt;
    const auto value = it->get<long long>();
    if (value < -1 || value > 100000) return std::nullopt;
    return static_cast<int>(value);
}

std::optional<std::string> text(const Json& entry, const char* key) {
    const auto it = entry.find(key);
    if (it == entry.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

// The widest of the first 20 rows, so one short row at the top doesn't make a layout look unfit.
// The cap keeps the cast within int.
int widthOf(const CsvTable& rows) {
    std::size_t width = 0;
    for (std::size_t r = 0; r < std::min<std::size_t>(rows.size(), 20); ++r)
        width = std::max(width, rows[r].size());
    return static_cast<int>(std::min<std::size_t>(width, 100000));
}

}  // namespace

Json rememberedLayouts(const Settings& settings) {
    const auto it = settings.extra.find(kImportLayoutsKey);
    return it != settings.extra.end() && it->is_object() ? *it : Json();
}

std::optional<RememberedLayout> rememberedLayout(const Json& layouts, const std::string& key) {
    if (key.empty() || !layouts.is_object()) return std::nullopt;
    const auto it = layouts.find(key);
    if (it == layouts.end() || !it->is_object()) return std::nullopt;
    const Json& entry = *it;
    RememberedLayout out;
    const auto encoding = text(entry, "encoding");
    const auto separator = text(entry, "separator");
    const auto amounts = text(entry, "amounts");
    if (!encoding || !separator || !amounts) return std::nullopt;
    const auto e = encodingFromLabel(*encoding);
    const auto s = separatorFromLabel(*separator);
    const auto m = amountsModeFromLabel(*amounts);
    const auto date = column(entry, "date"), amount = column(entry, "amount"),
               note = column(entry, "note");
    const auto moneyOut = column(entry, "moneyOut"), indicator = column(entry, "indicator");
    const auto header = entry.find("hasHeader");
    // All or nothing: one missing or unreadable field drops the whole entry, so stored and default
    // choices are never mixed. Only inMark may be absent, and is then empty.
    if (!e || !s || !m || !date || !amount || !note || !moneyOut || !indicator ||
        header == entry.end() || !header->is_boolean())
        return std::nullopt;
    out.encoding = *e;
    out.separator = *s;
    out.columns = {*date, *amount,   *note,      header->get<bool>(),
                   *m,    *moneyOut, *indicator, text(entry, "inMark").value_or("")};
    return out;
}

ImportFile withRememberedLayout(ImportFile file, const Json& layouts) {
    const auto layout = rememberedLayout(layouts, file.layoutKey);
    if (!layout || !columnsComplete(layout->columns)) return file;
    ImportFile read;
    if (layout->encoding != file.encoding || layout->separator != file.separator) {
        auto other = rereadImportFile(file, layout->encoding, layout->separator);
        if (!other) return file;
        read = std::move(other).value();
    } else {
        read = std::move(file);
    }
    const ImportColumns& c = layout->columns;
    const int width = widthOf(read.rows);
    // With 3 columns, indexes 0 to 2 fit and 3 doesn't; -1 passes, as it is below any width. The
    // guess and the remembered flag are set only after all five pass.
    for (int index : {c.date, c.amount, c.note, c.moneyOut, c.indicator})
        if (index >= width) return read;  // a layout of the same name with fewer columns
    read.guess = c;
    read.remembered = true;
    return read;
}

void rememberLayout(Settings& settings, const std::string& key, const RememberedLayout& layout) {
    if (key.empty()) return;
    if (!settings.extra.is_object()) return;
    Json& layouts = settings.extra[kImportLayoutsKey];
    if (layouts.is_null()) layouts = Json::object();
    if (!layouts.is_object()) return;
    Json entry = Json::object();
    // Starts from a copy of the stored entry, which keeps its unknown keys and gives the
    // comparison below something to match.
    if (const auto it = layouts.find(key); it != layouts.end() && it->is_object()) entry = *it;
    const ImportColumns& c = layout.columns;
    entry["encoding"] = std::string(encodingLabel(layout.encoding));
    entry["separator"] = std::string(separatorLabel(layout.separator));
    entry["hasHeader"] = c.hasHeader;
    entry["date"] = c.date;
    entry["amount"] = c.amount;
    entry["note"] = c.note;
    entry["amounts"] = std::string(amountsModeLabel(c.amounts));
    entry["moneyOut"] = c.moneyOut;
    entry["indicator"] = c.indicator;
    // The length is in bytes; a longer mark is stored as empty, not cut short.
    entry["inMark"] = c.inMark.size() <= kMaxMark ? c.inMark : std::string();
    // An equal entry that isn't last still has to move, so both conditions are needed.
    if (const auto it = layouts.find(key);
        it != layouts.end() && *it == entry && std::prev(layouts.end()).key() == key)
        return;  // nothing new: the settings stay as stored
    // Assigning to an existing key would keep its place, so it is erased first: saving A in A, B,
    // C gives B, C, A. This relies on Json keeping insertion order. With 50 entries stored, a new
    // key makes 51 and the first one goes.
    layouts.erase(key);
    layouts[key] = std::move(entry);
    while (layouts.size() > kRememberedLayouts) layouts.erase(layouts.begin());
}

}  // namespace brightfold
