/*
 * Decides whether the process should exec itself again with glibc's huge-page tunable set, and
 * does so. The decision is made from plain values, gathered from this system by a thin wrapper,
 * and the start-up function acts on it. The environment carries the state across the exec: the
 * kEarlier variable marks the second run and holds the value to put back, so that run never
 * restarts again.
 */
#include "host/huge_page_heap.hpp"

#include <gnu/libc-version.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace brightfold::host {
namespace {

constexpr const char* kTunables = "GLIBC_TUNABLES";
constexpr std::string_view kHugePages = "glibc.malloc.hugetlb";
// GLIBC_TUNABLES as it was before the restart ("" when unset), for the
// started process to put back.
constexpr const char* kEarlier = "BRIGHTFOLD_EARLIER_GLIBC_TUNABLES";

// Compares the parts as numbers, so "2.4" is older than 2.35. A version that does not parse counts
// as too old.
bool atLeast(std::string_view version, int major, int minor) {
    int a = 0, b = 0;
    if (std::sscanf(std::string(version).c_str(), "%d.%d", &a, &b) != 2) return false;
    return a > major || (a == major && b >= minor);
}

}  // namespace

std::optional<std::string> hugePageTunables(const char* tunables, std::string_view hugePageMode,
                                            std::string_view libcVersion, std::uint64_t dataFileBytes) {
    if (dataFileBytes < kHugePageFileBytes) return std::nullopt;
    // The kernel lists every mode and brackets the active one, as in "always [madvise] never", so
    // the brackets must be part of the search.
    if (hugePageMode.find("[madvise]") == std::string_view::npos) return std::nullopt;
    if (!atLeast(libcVersion, 2, 35)) return std::nullopt;
    const std::string earlier = tunables != nullptr ? tunables : "";
    if (earlier.find(kHugePages) != std::string::npos) return std::nullopt;
    // Tunables are separated by colons, so the user's own settings stay in front of the added one.
    return (earlier.empty() ? "" : earlier + ":") + std::string(kHugePages) + "=1";
}

std::uint64_t fileBytes(const std::string& path) {
    std::error_code error;
    const std::uintmax_t bytes = std::filesystem::file_size(path, error);
    // On failure file_size returns the largest value, which would pass for a huge file.
    return error ? 0 : bytes;
}

std::optional<std::string> hugePageTunablesHere(std::uint64_t dataFileBytes) {
    if (kOwnAllocator) return std::nullopt;
    std::ifstream modeFile("/sys/kernel/mm/transparent_hugepage/enabled");
    // If the file cannot be opened the text is empty, which leads to no restart.
    const std::string mode((std::istreambuf_iterator<char>(modeFile)), std::istreambuf_iterator<char>());
    return hugePageTunables(std::getenv(kTunables), mode, gnu_get_libc_version(), dataFileBytes);
}

void startWithHugePageHeap(char** argv, std::uint64_t dataFileBytes) {
    if (const char* earlier = std::getenv(kEarlier)) {
        // The restarted process: its allocator has read the tunable.
        if (*earlier != '\0') {
            ::setenv(kTunables, earlier, 1);
        } else {
            ::unsetenv(kTunables);
        }
        ::unsetenv(kEarlier);
        return;
    }
    const auto restartWith = hugePageTunablesHere(dataFileBytes);
    if (!restartWith) return;
    const char* tunables = std::getenv(kTunables);
    const bool wasSet = tunables != nullptr;
    // Copied before the variable is overwritten, because setenv may invalidate the pointer getenv
    // returned.
    const std::string earlier = wasSet ? tunables : "";
    ::setenv(kEarlier, earlier.c_str(), 1);
    ::setenv(kTunables, restartWith->c_str(), 1);
    ::execv("/proc/self/exe", argv);
    // Not restarted: go on as started, with the environment as it was.
    ::unsetenv(kEarlier);
    if (wasSet) {
        ::setenv(kTunables, earlier.c_str(), 1);
    } else {
        ::unsetenv(kTunables);
    }
}

}  // namespace brightfold::host
