// Names typed in any script match whatever their case or compatible form.
#include "core/text_fold.hpp"

#include <gtest/gtest.h>

namespace brightfold {
namespace {

TEST(TextFold, FoldsCaseAndCompatibleFormsOfAnyScript) {
    const struct {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"Zo\xC3\xAB \xC3\x98lsen", "zo\xC3\xAB \xC3\xB8lsen", true},  // Zoë Ølsen / zoë ølsen
        {"ZO\xC3\x8B", "zoe\xCC\x88", true},  // precomposed / combining diaeresis
        {"\xEF\xBC\xA1\xEF\xBC\xA3\xEF\xBC\xAD\xEF\xBC\xA5", "acme", true},  // full-width ＡＣＭＥ
        {"Stra\xC3\x9F"
         "e",
         "STRASSE", true},  // ß folds to ss
        {"\xCE\xA3\xCE\x8A\xCE\xA3\xCE\xA5\xCE\xA6\xCE\x9F\xCE\xA3",
         "\xCF\x83\xCE\xAF\xCF\x83\xCF\x85\xCF\x86\xCE\xBF\xCF\x82", true},  // ΣΊΣΥΦΟΣ / σίσυφος
        {"  ACME studio\t", "acme studio", true},
        {"Zoe", "Zo\xC3\xAB", false},
        {"acme", "acme studio", false},
        {"\xFF"
         "acme",
         "acme", false},  // a bad byte never disappears
    };
    for (const auto& c : cases)
        EXPECT_EQ(foldedForMatch(c.a) == foldedForMatch(c.b), c.same) << c.a << " / " << c.b;
}

}  // namespace
}  // namespace brightfold
