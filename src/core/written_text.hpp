// The text a record was last written as, with the values it was written
// from. A save writes a record by first flattening its current values (every
// typed field, its unknown keys, the stored object's number and the layout)
// and reuses the text only when they are byte for byte the ones kept here;
// otherwise it writes the record afresh and keeps the new text. Nothing has
// to remember to clear it: a record whose values changed in any way no longer
// matches.
//
// It belongs to no record's value: copies carry it along (it still matches
// them) and it is filled in by writers of a const document, hence mutable in
// the records. Like the rest of a document it is used by one thread at a time.
#pragma once

#include <string>

namespace brightfold {

struct WrittenText {
    std::string values;  // the flattened values the text was made from
    std::string text;    // the record's text, from its '{' to its '}'
};

}  // namespace brightfold
