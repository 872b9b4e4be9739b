// Fetching over HTTPS with libcurl, with a size cap. Plain http is refused
// except to 127.0.0.1 (tests); redirects may only lead to https.
//
// An error is the reason alone ("Couldn't resolve host name", "the server
// answered 404"); the caller says what could not be fetched. Its kind tells
// a refused address, no answer (network), an error status (the code) and a
// file that could not be written (storage) apart.
#pragma once

#include <cstddef>
#include <string>

#include "core/result.hpp"

namespace brightfold::update {

struct FetchLimits {
    std::size_t maxBytes = 0;
    long connectTimeoutSeconds = 15;
    long timeoutSeconds = 300;
};

// The body of a 200 answer, at most limits.maxBytes long.
Result<std::string> fetchText(const std::string& url, const FetchLimits& limits);

// Writes the body of a 200 answer to `path` (created, mode 0600); a body
// longer than limits.maxBytes, an error status or a cut-off transfer is an
// error and leaves no file behind.
Status fetchToFile(const std::string& url, const std::string& path, const FetchLimits& limits);

}  // namespace brightfold::update
