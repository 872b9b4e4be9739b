// The one way outside JSON comes in: a size and nesting limit checked before
// anything is built, then nlohmann's parser. Deep nesting never reaches the
// recursive parts of the JSON library (copy, compare, dump), so hostile or
// damaged input gives a clear error instead of a stack overflow.
//
// Each entry point has its own size limit below; the depth limit is the same
// everywhere and far below what overflows a thread's stack (each level costs
// the library a few hundred bytes of stack, even with sanitizers; the smallest
// stack that reads JSON here is a worker thread's 8 MB default).
#pragma once

#include <cstddef>
#include <string_view>

#include "core/json.hpp"
#include "core/result.hpp"

namespace brightfold {

struct JsonLimits {
    std::size_t maxBytes = 0;
    int maxDepth = 128;  // arrays and objects inside one another
};

inline constexpr std::size_t kMiB = std::size_t{1} << 20;

// brightfold.json and a backup of it.
inline constexpr JsonLimits kDataFileJsonLimits{64 * kMiB, 128};
// One request from a page over either bridge transport.
inline constexpr JsonLimits kBridgeJsonLimits{32 * kMiB, 128};
// One response from the Stripe API (a page of at most 100 objects).
inline constexpr JsonLimits kStripeJsonLimits{16 * kMiB, 128};
// A release manifest from the update server.
inline constexpr JsonLimits kUpdateManifestJsonLimits{1 * kMiB, 32};

// Parses `text` as one JSON value within `limits`. The error names the limit
// that was passed ("nested deeper than 128 levels", "larger than 16 MB") or the
// parser's own message with its position.
Result<Json> readBoundedJson(std::string_view text, JsonLimits limits);
// The same, reading `text` where it is instead of a padded copy of it: it is
// lengthened while it is read and has its contents back afterwards.
Result<Json> readBoundedJsonInPlace(std::string& text, JsonLimits limits);

// The deepest nesting of arrays and objects in `text`, counting only brackets
// outside strings; stops counting once `stopAt` is passed. Text that is not
// JSON gives a figure too (the parser rejects it afterwards).
int jsonNestingDepth(std::string_view text, int stopAt);

}  // namespace brightfold
