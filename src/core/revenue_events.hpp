// Internal to the revenue engine: the MRR change events of a list of incomes,
// shared by the timeline and the yearly totals.
#pragma once

#include <memory>
#include <new>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/date_reader.hpp"
#include "core/document.hpp"

namespace brightfold::detail {

// Trivial, so that a buffer of events is not cleared before it is written.
struct MrrEvent {
    TimeMs t;
    double change;
};

// An allocator that leaves trivial elements uninitialized when a vector
// grows, for buffers that are written in full straight after.
template <class T>
struct UninitializedAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = UninitializedAllocator<U>;
    };
    UninitializedAllocator() = default;
    template <class U>
    UninitializedAllocator(const UninitializedAllocator<U>&) noexcept {}
    template <class U>
    void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

template <class T>
using Buffer = std::vector<T, UninitializedAllocator<T>>;

using MrrEvents = Buffer<MrrEvent>;

// +mrr at the start and -mrr at the (finite) end of every rate period of every
// active income, stably sorted by time (ties keep collection order). With
// `earliestStart`, also the earliest incomeStart of the active incomes there
// (+infinity when none has one).
MrrEvents mrrEvents(const std::vector<Income>& incomes, TimeMs* earliestStart = nullptr);

// Orders events by time (-0 as +0, NaN apart from numbers); equal times keep
// their order.
void sortByTime(MrrEvents& events);

}  // namespace brightfold::detail
