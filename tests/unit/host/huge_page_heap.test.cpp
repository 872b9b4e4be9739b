#include "host/huge_page_heap.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace brightfold::host {
namespace {

TEST(HugePageHeap, RestartsOnlyWhereTheTunableGainsSomething) {
    constexpr const char* kMadvise = "always [madvise] never\n";
    const struct {
        const char* tunables;
        const char* mode;
        const char* libc;
        std::optional<std::string> restartWith;
        std::uint64_t fileBytes = kHugePageFileBytes;
    } cases[] = {
        {nullptr, kMadvise, "2.36", "glibc.malloc.hugetlb=1"},
        {"", kMadvise, "2.41", "glibc.malloc.hugetlb=1"},
        {"glibc.malloc.arena_max=2", kMadvise, "2.35", "glibc.malloc.arena_max=2:glibc.malloc.hugetlb=1"},
        {"glibc.malloc.hugetlb=0", kMadvise, "2.36", std::nullopt},  // the user's own choice
        {"glibc.malloc.hugetlb=1", kMadvise, "2.36", std::nullopt},  // the restarted process
        {nullptr, "[always] madvise never\n", "2.36", std::nullopt},
        {nullptr, "always madvise [never]\n", "2.36", std::nullopt},
        {nullptr, "", "2.36", std::nullopt},  // no transparent huge pages at all
        {nullptr, kMadvise, "2.34", std::nullopt},
        {nullptr, kMadvise, "3.0", "glibc.malloc.hugetlb=1"},
        {nullptr, kMadvise, "unknown", std::nullopt},
        {nullptr, kMadvise, "2.36", std::nullopt, kHugePageFileBytes - 1},  // not worth the restart
        {nullptr, kMadvise, "2.36", std::nullopt, 0},                       // no data file yet
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hugePageTunables(c.tunables, c.mode, c.libc, c.fileBytes), c.restartWith)
            << (c.tunables ? c.tunables : "(unset)") << " / " << c.mode << " / " << c.libc;
    }
}

// The restart, run for real: a child of this test process restarts as this
// program, running only the test below, which checks what it started with
// and what it leaves to the programs it starts.
constexpr const char* kChildMark = "BRIGHTFOLD_TEST_HUGE_PAGE_CHILD";

TEST(HugePageHeap, RestartsWithTheTunableAndGivesTheEnvironmentBack) {
    if (!hugePageTunablesHere(kHugePageFileBytes)) GTEST_SKIP() << "no restart on this system";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::setenv(kChildMark, "1", 1);
        ::unsetenv("GTEST_OUTPUT");  // the report is the parent's
        ::setenv("GLIBC_TUNABLES", "glibc.malloc.arena_max=4", 1);
        std::string self = "huge_page_heap_child";
        std::string filter = "--gtest_filter=HugePageHeap.StartedAgain";
        char* argv[] = {self.data(), filter.data(), nullptr};
        startWithHugePageHeap(argv, kHugePageFileBytes);
        ::_exit(3);  // not restarted
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// The flags of the mapping that holds `p`, from /proc/self/smaps.
std::string mappingFlags(const void* p) {
    std::ifstream smaps("/proc/self/smaps");
    const auto at = reinterpret_cast<std::uintptr_t>(p);
    bool inside = false;
    for (std::string line; std::getline(smaps, line);) {
        unsigned long from = 0, to = 0;
        if (std::sscanf(line.c_str(), "%lx-%lx ", &from, &to) == 2 && line.find(' ') < line.find(':')) {
            inside = from <= at && at < to;
        } else if (inside && line.rfind("VmFlags:", 0) == 0) {
            return line;
        }
    }
    return {};
}

TEST(HugePageHeap, StartedAgain) {
    if (std::getenv(kChildMark) == nullptr) GTEST_SKIP() << "run by the test above";
    // The allocator asks for huge pages for a block of its own...
    void* block = std::malloc(16u << 20);
    EXPECT_NE(mappingFlags(block).find(" hg"), std::string::npos) << mappingFlags(block);
    std::free(block);
    // ...and, once main has called this again, the environment is the caller's.
    char* argv[] = {nullptr};
    startWithHugePageHeap(argv, kHugePageFileBytes);
    EXPECT_STREQ(std::getenv("GLIBC_TUNABLES"), "glibc.malloc.arena_max=4");
    EXPECT_EQ(std::getenv("BRIGHTFOLD_EARLIER_GLIBC_TUNABLES"), nullptr);
}

}  // namespace
}  // namespace brightfold::host
