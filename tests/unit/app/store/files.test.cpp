// Writing pieces of a text to a file one after the other.
#include "app/store/files.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/temp_dir.hpp"

namespace brightfold {
namespace {

using testing::readAll;
using testing::TempDir;

TEST(Files, PiecesAreWrittenInOrderAcrossManyCalls) {
    // More pieces than one call takes, empty ones among them.
    std::vector<std::string> texts;
    std::string expected;
    for (int i = 0; i < 5000; ++i) {
        texts.push_back(i % 7 == 0 ? std::string() : std::to_string(i) + ",");
        expected += texts.back();
    }
    std::vector<std::string_view> pieces(texts.begin(), texts.end());
    TempDir dir;
    ASSERT_TRUE(replaceFileDurably(posixFileSystem(), dir.file("out.json"), pieces));
    EXPECT_EQ(readAll(dir.file("out.json")), expected);
    ASSERT_TRUE(replaceFileDurably(posixFileSystem(), dir.file("out.json"),
                                   std::vector<std::string_view>{}));
    EXPECT_EQ(readAll(dir.file("out.json")), "");
}

TEST(Files, PiecesThatDoNotFitAreAnError) {
    const int fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    if (fd < 0) GTEST_SKIP() << "no /dev/full here";
    const std::vector<std::string_view> pieces{"{", "\"a\": 1", "}"};
    Status written = posixFileSystem().writeAll(fd, pieces);
    ::close(fd);
    ASSERT_FALSE(written);
    EXPECT_NE(written.error().find("cannot write"), std::string::npos) << written.error();
}

}  // namespace
}  // namespace brightfold
