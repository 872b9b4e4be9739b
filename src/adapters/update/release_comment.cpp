/*
 * Builds the comment a release should carry and compares it, as exact text, with the one in the
 * signature once that has been verified.
 */
#include "adapters/update/release_comment.hpp"

namespace brightfold::update {

std::string releaseComment(std::string_view version, std::string_view fileName) {
    return "brightfold " + std::string(version) + " " + std::string(fileName);
}

std::string fileNameOf(std::string_view url) {
    // The query goes first because it may contain slashes: "dl/app.tar.gz?from=a/b" gives
    // "app.tar.gz". An address ending in a slash gives an empty name.
    url = url.substr(0, url.find_first_of("?#"));
    const auto slash = url.rfind('/');
    return std::string(slash == std::string_view::npos ? url : url.substr(slash + 1));
}

Status checkSignedRelease(const Signature& signature, const PublicKey& key,
                          std::string_view version, std::string_view url) {
    if (Status trusted = verifyTrustedComment(signature, key); !trusted) return trusted;
    const std::string expected = releaseComment(version, fileNameOf(url));
    if (signature.trustedComment != expected)
        return fail(ErrorKind::verification,
                    "The update's signature is for another release: it is signed as \"" +
                        signature.trustedComment + "\", but offered as \"" + expected + "\".");
    return {};
}

}  // namespace brightfold::update
