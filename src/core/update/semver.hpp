// Semantic versions: MAJOR.MINOR.PATCH with an optional pre-release and build
// part, ordered by semantic-version precedence (the build part is ignored).
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brightfold::update {

struct Version {
    std::uint64_t major = 0, minor = 0, patch = 0;
    std::vector<std::string> prerelease;  // dot-separated identifiers
};

// Reads "1.2.3", "1.2.3-beta.2", "1.2.3+build.7" (a leading "v" is allowed);
// nullopt for anything else.
std::optional<Version> parseVersion(std::string_view text);

// Precedence order: -1, 0 or 1.
int compareVersions(const Version& a, const Version& b);

}  // namespace brightfold::update
