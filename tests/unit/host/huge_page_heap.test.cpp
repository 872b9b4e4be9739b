#include "host/huge_page_heap.hpp"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace brightfold::host
