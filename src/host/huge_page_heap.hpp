// The heap on huge pages. The document, its parse and each save's text are
// tens of megabytes, first touched as they are made; where the kernel gives
// transparent huge pages only to memory that asks for them ("madvise"), a
// first touch costs a fault per 4 KB page, which is most of the time a large
// file takes to open and save. glibc's malloc asks for them when its
// `glibc.malloc.hugetlb` tunable is 1, and tunables are read only when a
// process starts, so the process starts itself again once with it set.
// A restart costs start-up time (the program's libraries are mapped and
// started twice: some 150 ms on a desktop), so it is done only for a data
// file large enough to gain more than that when it is read and saved.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace brightfold::host {

// The smallest data file worth a restart.
inline constexpr std::uint64_t kHugePageFileBytes = 8u << 20;

// Sanitizer builds bring an allocator of their own, which the tunable does
// not reach: they never restart.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kOwnAllocator = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
inline constexpr bool kOwnAllocator = true;
#else
inline constexpr bool kOwnAllocator = false;
#endif
#else
inline constexpr bool kOwnAllocator = false;
#endif

// The GLIBC_TUNABLES value to restart with, or none when a restart would
// gain nothing: the data file is smaller than kHugePageFileBytes, huge pages
// are given to all memory already ("always") or to none ("never"), the C
// library is older than the tunable (2.35), or the tunable is set already
// (the user's own choice, or this is the restart). `tunables` is the
// variable's value, null when unset; `hugePageMode` the text of
// /sys/kernel/mm/transparent_hugepage/enabled.
std::optional<std::string> hugePageTunables(const char* tunables, std::string_view hugePageMode,
                                            std::string_view libcVersion, std::uint64_t dataFileBytes);

// The GLIBC_TUNABLES value this process would restart with for a data file
// of `dataFileBytes` (hugePageTunables with this system's values).
std::optional<std::string> hugePageTunablesHere(std::uint64_t dataFileBytes);

// The size of the file at `path`, 0 when there is none.
std::uint64_t fileBytes(const std::string& path);

// Call early in main, before any thread starts, with the size of the data
// file the program will read (fileBytes). Starts the program again in this
// process (same id, arguments and environment) when hugePageTunables says
// so, and returns only if it does not. In the started process it gives
// GLIBC_TUNABLES back its earlier value, so that programs this one starts
// run as they would have. Without effect when kOwnAllocator.
void startWithHugePageHeap(char** argv, std::uint64_t dataFileBytes);

}  // namespace brightfold::host
