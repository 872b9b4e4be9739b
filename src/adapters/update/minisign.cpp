/*
 * Turns minisign key and signature text into fixed-size fields, then checks Ed25519 signatures
 * with libsodium. Both parsers go through decodeBase64 and the line splitter, and refuse a wrong
 * length, prefix or algorithm mark. The verify functions first compare key ids, which also starts
 * libsodium, then check the content's signature where they are given content, and last the global
 * signature. Parsing proves nothing about origin: a trusted comment may be relied on only after a
 * verify function has succeeded.
 */
#include "adapters/update/minisign.hpp"

#include <sodium.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace brightfold::update {

namespace {

constexpr std::size_t kMaxKeyText = 1024;
constexpr std::size_t kMaxSignatureText = 4096;
constexpr std::size_t kMaxTrustedComment = 1024;

// The function-local static runs sodium_init once, even with several threads. sodium_init returns
// 1 when the library was already set up, so only a negative value is a failure.
bool sodiumReady() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

std::string_view trimLineEnd(std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
        line.remove_suffix(1);
    return line;
}

// Lines that are empty after trimming are dropped, so a final newline adds no part: "a\r\n\nb"
// gives "a" and "b". The views point into `text`, whose storage must outlive them.
std::vector<std::string_view> lines(std::string_view text) {
    std::vector<std::string_view> out;
    while (!text.empty()) {
        auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        line = trimLineEnd(line);
        if (!line.empty()) out.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return out;
}

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

Result<std::string> decodeBase64(std::string_view text) {
    if (!sodiumReady())
        return fail(ErrorKind::unavailable, "the signature library could not start");
    // Three bytes per four characters, plus three for an incomplete last group: 56 characters get
    // room for 45 bytes, of which a key line fills 42.
    std::string out(text.size() / 4 * 3 + 3, '\0');
    std::size_t length = 0;
    const char* end = nullptr;
    // Given an end pointer, libsodium stops at the first character it cannot use and can still
    // report success, so `end` must also have reached the end of the text; otherwise trailing junk
    // would be accepted.
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(),
                          text.size(), nullptr, &length, &end,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != text.data() + text.size()) {
        return fail(ErrorKind::malformed, "not Base64 text");
    }
    out.resize(length);
    return out;
}

Result<PublicKey> parsePublicKey(std::string_view text) {
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && space(text.front())) text.remove_prefix(1);
    while (!text.empty() && space(text.back())) text.remove_suffix(1);
    if (text.empty() || text.size() > kMaxKeyText)
        return fail(ErrorKind::verification, "The update key is missing or malformed.");
    std::string keyLine(text);
    // The Base64 of a whole key file decodes to its two lines; a bare key
    // line decodes straight to the 42 key bytes.
    auto decoded = decodeBase64(text);
    if (!decoded) return fail(ErrorKind::verification, "The update key is not Base64 text.");
    // Length tells the two forms apart: a bare key line holds 2 algorithm bytes, 8 of key id and
    // 32 of key, 42 in all. Any other length must be the two-line file, whose second line is
    // decoded in turn and measured again below.
    if (decoded.value().size() != 42) {
        auto fileLines = lines(decoded.value());
        if (fileLines.size() != 2 || !startsWith(fileLines[0], "untrusted comment:"))
            return fail(ErrorKind::verification, "The update key is not a minisign public key.");
        decoded = decodeBase64(fileLines[1]);
        if (!decoded)
            return fail(ErrorKind::verification, "The update key's key line is not Base64 text.");
    }
    const std::string& raw = decoded.value();
    if (raw.size() != 42 || raw[0] != 'E' || raw[1] != 'd')
        return fail(ErrorKind::verification, "The update key is not an Ed25519 minisign key.");
    PublicKey key;
    std::memcpy(key.keyId.data(), raw.data() + 2, 8);
    std::memcpy(key.key.data(), raw.data() + 10, 32);
    return key;
}

Result<Signature> parseSignature(std::string_view text) {
    if (text.size() > kMaxSignatureText)
        return fail(ErrorKind::verification, "The signature is too long.");
    // `parts` below holds views into this string, so it must live until the last field is copied
    // out.
    std::string file(text);
    if (!startsWith(trimLineEnd(text), "untrusted comment:")) {
        std::string compact;
        for (char c : text)
            if (c != '\n' && c != '\r' && c != ' ') compact += c;
        auto decoded = decodeBase64(compact);
        if (!decoded)
            return fail(ErrorKind::verification,
                        "The signature is neither a minisign signature nor its Base64 text.");
        file = std::move(decoded.value());
    }
    auto parts = lines(file);
    if (parts.size() != 4 || !startsWith(parts[0], "untrusted comment:") ||
        !startsWith(parts[2], "trusted comment: "))
        return fail(ErrorKind::verification, "The signature is not a minisign signature.");
    // 2 algorithm bytes, 8 of key id and 64 of signature make 74; the fixed-size copies below
    // depend on this check.
    auto sig = decodeBase64(parts[1]);
    if (!sig || sig.value().size() != 74)
        return fail(ErrorKind::verification, "The signature line is malformed.");
    auto global = decodeBase64(parts[3]);
    if (!global || global.value().size() != 64)
        return fail(ErrorKind::verification, "The signature's global signature is malformed.");
    Signature out;
    const std::string& raw = sig.value();
    if (raw[0] == 'E' && raw[1] == 'D') {
        out.prehashed = true;
    } else if (raw[0] == 'E' && raw[1] == 'd') {
        out.prehashed = false;
    } else {
        return fail(ErrorKind::verification, "The signature uses an unknown algorithm.");
    }
    std::memcpy(out.keyId.data(), raw.data() + 2, 8);
    std::memcpy(out.signature.data(), raw.data() + 10, 64);
    out.trustedComment = std::string(parts[2].substr(std::strlen("trusted comment: ")));
    if (out.trustedComment.size() > kMaxTrustedComment)
        return fail(ErrorKind::verification, "The trusted comment is too long.");
    std::memcpy(out.globalSignature.data(), global.value().data(), 64);
    return out;
}

namespace {

// The signed message is the 64 signature bytes followed by the comment text, so a comment moved to
// another signature no longer verifies. Callers run checkKeyId first, which starts libsodium.
Status checkGlobal(const Signature& s, const PublicKey& key) {
    std::vector<unsigned char> message(s.signature.begin(), s.signature.end());
    message.insert(message.end(), s.trustedComment.begin(), s.trustedComment.end());
    if (crypto_sign_verify_detached(s.globalSignature.data(), message.data(), message.size(),
                                    key.key.data()) != 0)
        return fail(ErrorKind::verification, "The signature's trusted comment does not verify.");
    return {};
}

Status checkKeyId(const Signature& s, const PublicKey& key) {
    if (!sodiumReady())
        return fail(ErrorKind::unavailable, "the signature library could not start");
    // Neither signature covers the key id. Comparing it only gives a clearer error for a wrong
    // key; the proof lies in the signature checks.
    if (s.keyId != key.keyId)
        return fail(ErrorKind::verification, "The signature was made with another key.");
    return {};
}

}  // namespace

Status verifyTrustedComment(const Signature& s, const PublicKey& key) {
    if (Status id = checkKeyId(s, key); !id) return id;
    return checkGlobal(s, key);
}

Status verifyBytes(std::string_view bytes, const Signature& s, const PublicKey& key) {
    if (Status id = checkKeyId(s, key); !id) return id;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    int rc = 0;
    if (s.prehashed) {
        unsigned char hash[crypto_generichash_BYTES_MAX];
        // The prehashed form signs the 64-byte BLAKE2b digest instead of the content. The digest
        // length is part of the hash, so a shorter one would match no signature.
        crypto_generichash(hash, sizeof hash, data, bytes.size(), nullptr, 0);
        rc = crypto_sign_verify_detached(s.signature.data(), hash, sizeof hash, key.key.data());
    } else {
        rc = crypto_sign_verify_detached(s.signature.data(), data, bytes.size(), key.key.data());
    }
    if (rc != 0) return fail(ErrorKind::verification, "The signature does not match the file.");
    return checkGlobal(s, key);
}

Status verifyFile(const std::string& path, const Signature& s, const PublicKey& key) {
    if (Status id = checkKeyId(s, key); !id) return id;
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) return fail(ErrorKind::storage, "The downloaded file cannot be read.");
    std::vector<unsigned char> buffer(1 << 16);
    if (!s.prehashed) {
        // The legacy form signs the whole file; it is only used for small files.
        std::string all;
        std::size_t n = 0;
        while ((n = std::fread(buffer.data(), 1, buffer.size(), file.get())) > 0)
            all.append(reinterpret_cast<const char*>(buffer.data()), n);
        // fread returns 0 both at the end of the file and on an error. Without this test a partly
        // read file would be reported as a bad signature.
        if (std::ferror(file.get()))
            return fail(ErrorKind::storage, "The downloaded file cannot be read.");
        return verifyBytes(all, s, key);
    }
    crypto_generichash_state state;
    // Hashing 65536 bytes at a time keeps memory use constant and gives the same digest that
    // verifyBytes computes in one call.
    crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES_MAX);
    std::size_t n = 0;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), file.get())) > 0)
        crypto_generichash_update(&state, buffer.data(), n);
    if (std::ferror(file.get()))
        return fail(ErrorKind::storage, "The downloaded file cannot be read.");
    unsigned char hash[crypto_generichash_BYTES_MAX];
    crypto_generichash_final(&state, hash, sizeof hash);
    if (crypto_sign_verify_detached(s.signature.data(), hash, sizeof hash, key.key.data()) != 0)
        return fail(ErrorKind::verification, "The signature does not match the file.");
    return checkGlobal(s, key);
}

}  // namespace brightfold::update
