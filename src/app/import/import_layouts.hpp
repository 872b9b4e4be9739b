// The choices made for each bank file layout, remembered for the next import
// of a file laid out the same way. They are kept in the data document's
// settings under "importLayouts", an object from layout key (importLayoutKey)
// to the choices:
//
//   "importLayouts": {
//     "Datum;Popis;Částka;Typ": {"encoding": "windows-1250", "separator": "semicolon",
//       "hasHeader": true, "date": 0, "amount": 2, "note": 1, "amounts": "indicator",
//       "moneyOut": -1, "indicator": 3, "inMark": "C"}
//   }
//
// Remembering changes only the entry of its layout (keys it does not know
// stay), moves it last, and lets go of the oldest entries beyond the limit;
// a stored "importLayouts" that is not an object is left as it is.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "app/import/import_file.hpp"
#include "core/csv_import.hpp"
#include "core/document.hpp"
#include "core/json.hpp"
#include "core/text_encoding.hpp"

namespace brightfold {

inline constexpr const char* kImportLayoutsKey = "importLayouts";
inline constexpr std::size_t kRememberedLayouts = 50;

struct RememberedLayout {
    TextEncoding encoding = TextEncoding::utf8;
    char separator = ',';
    ImportColumns columns;
};

// The stored layouts (null when there are none), to hand to the worker.
Json rememberedLayouts(const Settings& settings);

// The choices stored for `key`; nullopt when there are none or they cannot
// be read as choices.
std::optional<RememberedLayout> rememberedLayout(const Json& layouts, const std::string& key);

// The file as the choices remembered for its layout read it: in their
// encoding and separator, starting from their columns. The file as it is
// when nothing is remembered or the choices no longer fit it.
ImportFile withRememberedLayout(ImportFile file, const Json& layouts);

// Stores the choices for `key` in the settings. Nothing happens for an empty
// key or a stored value that is not an object.
void rememberLayout(Settings& settings, const std::string& key, const RememberedLayout& layout);

}  // namespace brightfold
