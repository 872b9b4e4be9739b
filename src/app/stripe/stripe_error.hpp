// The relay's error text "status|message" read as a typed error.
#pragma once

#include <string>

namespace brightfold {

struct StripeError {
    int status = 0;       // the HTTP status, 0 when unknown
    std::string message;  // the part after the first "|", or the whole text

    // A text with "|" after its first character splits there; the part before
    // it is the status when it is a decimal number, else 0. A text without
    // such a "|" is all message, with status 0.
    static StripeError fromText(const std::string& text);
};

}  // namespace brightfold
