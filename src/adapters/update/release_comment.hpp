// What a release's signature says it signs. The release script puts
// "brightfold <version> <file name>" in each signature's trusted comment,
// which the signature's global signature covers. The manifest's version and
// addresses are not signed, so an offer is taken only when the verified
// comment names the offered version and the file it is downloaded as:
// otherwise a mirror could offer an older signed package under a higher
// version number.
#pragma once

#include <string>
#include <string_view>

#include "adapters/update/minisign.hpp"
#include "core/result.hpp"

namespace brightfold::update {

// The trusted comment a release's file carries.
std::string releaseComment(std::string_view version, std::string_view fileName);

// The last part of an address's path (no query, no fragment).
std::string fileNameOf(std::string_view url);

// Verifies the signature's trusted comment against the key, then checks that
// it names `version` and the file at `url`. Needs nothing downloaded.
Status checkSignedRelease(const Signature& signature, const PublicKey& key,
                          std::string_view version, std::string_view url);

}  // namespace brightfold::update
