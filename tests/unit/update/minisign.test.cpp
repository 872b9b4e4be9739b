/*
 * Signs files with generated keys and checks that the verifier accepts the intact result and
 * refuses each altered one. Signature and key text pass through parseSignature and parsePublicKey
 * first, and only parsed values reach verifyFile or verifyBytes. Acceptance and tampering are
 * tested for both signature forms, legacy and prehashed. The malformed inputs have to fail in the
 * parsers already, before a file is read.
 */
#include "adapters/update/minisign.hpp"

#include "update_fixture.hpp"

namespace brightfold::update {
namespace {

using testing::base64;
using testing::readFile;
using testing::writeFile;

class MinisignTest : public testing::Scratch {
protected:
    void SetUp() override {
        // GoogleTest calls only the overriding SetUp, so the base class has to be set up from
        // here, before its folder is used for the key and the file.
        Scratch::SetUp();
        keyText = makeKey("release");
        file = path("brightfold.tar.gz");
        writeFile(file, std::string(200000, 'x') + "the application");
    }
    // Runs the whole path from text to verdict. Whichever stage fails, its message is returned, so
    // a test can tell the reasons apart by the error text.
    Status check(const std::string& signatureText, const std::string& key) {
        auto k = parsePublicKey(key);
        if (!k) return fail(k.error());
        auto s = parseSignature(signatureText);
        if (!s) return fail(s.error());
        return verifyFile(file, s.value(), k.value());
    }
    std::string keyText, file;
};

TEST_F(MinisignTest, AcceptsBothFormsMadeByMinisign) {
    for (bool legacy : {false, true}) {
        const std::string sig = sign(file, "release", legacy);
        auto parsed = parseSignature(sig);
        ASSERT_TRUE(parsed) << parsed.error();
        // The prehashed form signs a hash of the file, the legacy form the file's bytes
        // themselves, so the verifier must know which one it has.
        EXPECT_EQ(parsed.value().prehashed, !legacy);
        EXPECT_EQ(parsed.value().trustedComment, "brightfold test");
        // As the file's text and as the manifest carries it (Base64).
        EXPECT_TRUE(check(sig, keyText)) << check(sig, keyText).error();
        EXPECT_TRUE(check(base64(sig), keyText));
        // The bare key line is accepted as well.
        const std::string pub = readFile(path("release.pub"));
        // The first line of the .pub file is a comment. Cutting after the first line break leaves
        // the key line alone.
        EXPECT_TRUE(check(sig, pub.substr(pub.find('\n') + 1)));
        EXPECT_TRUE(verifyBytes(readFile(file), parsed.value(), parsePublicKey(keyText).value()));
    }
}

TEST_F(MinisignTest, RefusesTamperedFilesAndSignatures) {
    for (bool legacy : {false, true}) {
        SCOPED_TRACE(legacy ? "legacy" : "prehashed");
        const std::string sig = sign(file, "release", legacy);

        // A flipped byte in the file.
        std::string bytes = readFile(file);
        // XOR with 1 is certain to change the byte: an "x" (0x78) becomes a "y" (0x79). The length
        // stays the same, so only the content can give the change away.
        bytes[1000] ^= 0x01;
        writeFile(path("flipped"), bytes);
        auto key = parsePublicKey(keyText).value();
        EXPECT_FALSE(verifyFile(path("flipped"), parseSignature(sig).value(), key));

        // Signed with another key (its own key id): refused for the id.
        makeKey("other");
        const std::string otherSig = sign(file, "other", legacy);
        Status other = check(otherSig, keyText);
        EXPECT_FALSE(other);
        // The text matters as well: a foreign key must be reported as such and not as a damaged
        // file.
        EXPECT_NE(other.error().find("another key"), std::string::npos);

        // The right signature bytes under a wrong key id.
        auto wrongId = parseSignature(sig).value();
        // XOR with 0xff changes the id whatever its value, while the signature bytes stay correct.
        // The id must therefore be compared even when the signature itself would match.
        wrongId.keyId[0] ^= 0xff;
        EXPECT_FALSE(verifyFile(file, wrongId, key));

        // A changed trusted comment breaks the global signature.
        std::string tampered = sig;
        // Only the comment changes; the file and its own signature still fit together. The refusal
        // can thus come only from the second signature, which also covers the trusted comment.
        tampered.replace(tampered.find("brightfold test"), 15, "brightfold 9.9.9");
        Status comment = check(tampered, keyText);
        EXPECT_FALSE(comment);
        EXPECT_NE(comment.error().find("trusted comment"), std::string::npos);
    }
}

TEST_F(MinisignTest, RefusesMalformedKeysAndSignatures) {
    const std::string sig = sign(file, "release");
    // These fail at different depths: no text, no Base64, a comment without a key line, a key that
    // is too short, a wrong first line, a cut-off key and an oversized input.
    const std::string keys[] = {
        "",
        "not base64 at all!",
        base64("untrusted comment: x\n"),
        base64("untrusted comment: x\nRWQ=\n"),
        base64("hello\nworld\n"),
        keyText.substr(0, 100),
        std::string(5000, 'A'),
    };
    for (const auto& key : keys) EXPECT_FALSE(parsePublicKey(key)) << key;

    std::string lines[4];
    std::istringstream in(sig);
    // Splits the signature into its four lines: comment, signature, trusted comment, global
    // signature. getline drops the line breaks, so the cases below add them again, and each of
    // those built from the lines spoils one part and keeps the others valid.
    for (auto& line : lines) std::getline(in, line);
    const std::string signatures[] = {
        "",
        "garbage",
        lines[0] + "\n" + lines[1] + "\n",                                // no trusted comment
        lines[0] + "\nAAAA\n" + lines[2] + "\n" + lines[3] + "\n",        // short signature line
        lines[0] + "\n" + lines[1] + "\n" + lines[2] + "\n" + "AAAA\n",   // short global signature
        lines[0] + "\n" + lines[1] + "\ncomment: x\n" + lines[3] + "\n",  // not a trusted comment
        std::string(10000, 'A'),
    };
    for (const auto& s : signatures) EXPECT_FALSE(parseSignature(s)) << s;
}

}  // namespace
}  // namespace brightfold::update
