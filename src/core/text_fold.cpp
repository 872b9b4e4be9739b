/*
 * Folds text for comparison in ICU's UTF-16 form, then returns it as UTF-8.
 */
#include "core/text_fold.hpp"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

namespace brightfold {

std::string foldedForMatch(std::string_view utf8) {
    icu::UnicodeString text = icu::UnicodeString::fromUTF8(
        icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* fold = icu::Normalizer2::getNFKCCasefoldInstance(status);
    if (U_SUCCESS(status)) {
        icu::UnicodeString folded = fold->normalize(text, status);
        // Should ICU report a failure, the unfolded text stays and is still trimmed; the caller
        // gets no error.
        if (U_SUCCESS(status)) text = folded;
    }
    text.trim();
    std::string out;
    text.toUTF8String(out);
    return out;
}

}  // namespace brightfold
