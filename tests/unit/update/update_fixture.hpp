// Test support for the updater: a scratch folder, keys and signatures made by
// the real `minisign` tool, and tarballs written by Python's tarfile (which
// can also write the hostile entries a real tar refuses to create).
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace brightfold::update::testing {

// A file that cannot be opened reads as an empty string, not as an error, so a missing file shows
// up in the caller's next check.
inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void writeFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// The shell parses the command, so callers put paths in single quotes. The result is the raw
// status from std::system: compare it with 0 and do not read it as an exit code.
inline int run(const std::string& command) { return std::system(command.c_str()); }

inline std::string base64(const std::string& bytes) {
    static const char* table = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    // Three bytes make 24 bits, read as four 6-bit table indexes: "Man" is 0x4D616E, giving 19,
    // 22, 5, 46 and so "TWFu". The casts keep bytes of 0x80 and above from turning negative before
    // the shift.
    for (; i + 2 < bytes.size(); i += 3) {
        unsigned v = (unsigned char)bytes[i] << 16 | (unsigned char)bytes[i + 1] << 8 |
                     (unsigned char)bytes[i + 2];
        for (int k = 18; k >= 0; k -= 6) out += table[(v >> k) & 63];
    }
    // One or two bytes may be left over. They are padded with zero bits and the missing characters
    // become '=': "M" gives "TQ==", "Ma" gives "TWE=".
    if (i + 1 == bytes.size()) {
        unsigned v = (unsigned char)bytes[i] << 16;
        out += table[(v >> 18) & 63];
        out += table[(v >> 12) & 63];
        out += "==";
    } else if (i + 2 == bytes.size()) {
        unsigned v = (unsigned char)bytes[i] << 16 | (unsigned char)bytes[i + 1] << 8;
        out += table[(v >> 18) & 63];
        out += table[(v >> 12) & 63];
        out += table[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

class Scratch : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "bf-update-test-XXXXXX").string();
        // mkdtemp replaces the X's in the string itself, so `dir` is taken from `pattern` after
        // the call.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        std::error_code ec;
        // The error_code overload does not throw on a file system error, so a failed cleanup
        // cannot fail a test.
        std::filesystem::remove_all(dir, ec);
    }
    std::string path(const std::string& name) const { return dir + "/" + name; }

    // A key pair named `name` (no password); returns the Base64 of the
    // public key file, as the build setting holds it.
    std::string makeKey(const std::string& name) {
        // -W leaves the secret key without a password, so minisign never waits for input, and -f
        // lets a name be used again.
        EXPECT_EQ(run("minisign -G -f -W -p '" + path(name + ".pub") + "' -s '" +
                      path(name + ".sec") + "' >/dev/null 2>&1"),
                  0);
        return base64(readFile(path(name + ".pub")));
    }
    // Signs `file` with key `name`; returns the signature file's text.
    std::string sign(const std::string& file, const std::string& name, bool legacy = false,
                     const std::string& comment = "brightfold test") {
        const std::string sig = file + ".minisig";
        // Without this, a failed signing could return the signature left by an earlier call for
        // the same file.
        std::filesystem::remove(sig);
        // `comment` becomes the trusted comment, which the signature covers. It sits between
        // single quotes in the shell, so it must hold none itself.
        EXPECT_EQ(
            run(std::string("minisign -S ") + (legacy ? "-l " : "") + "-s '" + path(name + ".sec") +
                "' -m '" + file + "' -x '" + sig + "' -t '" + comment + "' >/dev/null 2>&1"),
            0);
        return readFile(sig);
    }

    // A gzip tarball at `archive` from (name, kind, content) entries: kind
    // "file", "exe", "dir" or "link" (content is the link's target).
    struct Entry {
        // The script also takes "hard" (content is the target), "fifo", "device" and "setid"; an
        // unknown kind becomes a plain file with mode 0644.
        std::string name, kind, content;
    };
    void makeTarball(const std::string& archive, const std::vector<Entry>& entries) {
        std::string script =
            "import io, sys, tarfile\n"
            "t = tarfile.open(sys.argv[1], 'w:gz')\n"
            "def add(name, kind, content):\n"
            "    i = tarfile.TarInfo(name)\n"
            "    if kind == 'dir':\n"
            "        i.type = tarfile.DIRTYPE; i.mode = 0o755; t.addfile(i); return\n"
            "    if kind == 'link':\n"
            "        i.type = tarfile.SYMTYPE; i.linkname = content; t.addfile(i); return\n"
            "    if kind == 'hard':\n"
            "        i.type = tarfile.LNKTYPE; i.linkname = content; t.addfile(i); return\n"
            "    if kind == 'fifo':\n"
            "        i.type = tarfile.FIFOTYPE; t.addfile(i); return\n"
            "    if kind == 'device':\n"
            "        i.type = tarfile.CHRTYPE; i.devmajor = 1; i.devminor = 3; t.addfile(i); "
            "return\n"
            "    data = content.encode()\n"
            "    i.size = len(data); i.mode = {'exe': 0o755, 'setid': 0o7755}.get(kind, 0o644)\n"
            "    t.addfile(i, io.BytesIO(data))\n";
        for (const Entry& e : entries)
            script +=
                "add(" + quote(e.name) + ", " + quote(e.kind) + ", " + quote(e.content) + ")\n";
        script += "t.close()\n";
        writeFile(path("make_tar.py"), script);
        // A failed assertion returns from this function only; the calling test goes on.
        ASSERT_EQ(run("python3 '" + path("make_tar.py") + "' '" + archive + "'"), 0);
    }
    // The smallest good application tarball of `version`.
    void makeAppTarball(const std::string& archive, const std::string& version) {
        makeTarball(archive, {{"bin", "dir", ""},
                              {"bin/brightfold", "exe", "#!/bin/sh\necho " + version + "\n"},
                              {"share/brightfold/VERSION", "file", version}});
    }

    std::string dir;

private:
    // Makes a single-quoted Python literal, so it's becomes 'it\'s'. A raw newline would end the
    // literal early, so it is written as the two characters \n.
    static std::string quote(const std::string& text) {
        std::string out = "'";
        for (char c : text) {
            if (c == '\\' || c == '\'') out += '\\';
            if (c == '\n') {
                out += "\\n";
                continue;
            }
            out += c;
        }
        return out + "'";
    }
};

}  // namespace brightfold::update::testing
