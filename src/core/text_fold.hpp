// Text compared as people read it, in any script.
#pragma once

#include <string>
#include <string_view>

namespace brightfold {

// `utf8` with case and compatible forms folded (Unicode NFKC_Casefold: "Zoë",
// "ZOË" and "zoe\u0308" fold alike, as do full-width and ligature forms), and
// white space at either end trimmed. Invalid UTF-8 folds with each bad byte
// as U+FFFD, so it never matches valid text by accident.
std::string foldedForMatch(std::string_view utf8);

}  // namespace brightfold
