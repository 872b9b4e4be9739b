// Minisign signatures, checked with libsodium.
//
// A public key is the Base64 text of a minisign public key file (its comment
// line and its key line), 152 characters for the usual comment. A signature
// is the text of a .minisig file, given as is or Base64-encoded as the update
// manifest carries it. Both the prehashed form (Ed25519 over the file's
// BLAKE2b-512 hash, algorithm "ED") and the legacy form (Ed25519 over the
// file itself, "Ed") are accepted; the trusted comment's global signature and
// the key id must match as well.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace brightfold::update {

struct PublicKey {
    std::array<std::uint8_t, 8> keyId{};
    std::array<std::uint8_t, 32> key{};
};

struct Signature {
    bool prehashed = true;
    std::array<std::uint8_t, 8> keyId{};
    std::array<std::uint8_t, 64> signature{};
    std::string trustedComment;
    std::array<std::uint8_t, 64> globalSignature{};
};

// Reads the Base64 text of a public key file, or the bare key line.
Result<PublicKey> parsePublicKey(std::string_view text);
// Reads a signature file's text, or the Base64 of it.
Result<Signature> parseSignature(std::string_view text);

// Checks the file at `path` against the signature and key; the file is read
// in chunks and never opened for anything else.
Status verifyFile(const std::string& path, const Signature& signature, const PublicKey& key);
// The same over bytes in memory.
Status verifyBytes(std::string_view bytes, const Signature& signature, const PublicKey& key);
// Only the key id and the global signature over the trusted comment: what
// the comment says can be relied on before the file is there.
Status verifyTrustedComment(const Signature& signature, const PublicKey& key);

// Standard Base64 (with padding); nullopt-like failure for any other text.
Result<std::string> decodeBase64(std::string_view text);

}  // namespace brightfold::update
