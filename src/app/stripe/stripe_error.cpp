/*
 * Joins code and message with a bar: 401 and "No key" give "401|No key".
 */
#include "app/stripe/stripe_error.hpp"

namespace brightfold {

std::string stripeReplyText(const Error& error) {
    return std::to_string(error.code) + "|" + error.message;
}

}  // namespace brightfold
