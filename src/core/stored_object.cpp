#include "core/stored_object.hpp"

#include <atomic>

namespace brightfold {
namespace {

std::uint64_t nextNumber() {
    static std::atomic<std::uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

}  // namespace

StoredObject::StoredObject(Json object) : object_(std::move(object)), number_(nextNumber()) {}

void StoredObject::erase(std::string_view key) {
    if (!object_.is_object()) return;
    auto it = object_.find(key);
    if (it == object_.end()) return;
    object_.erase(it);
    number_ = nextNumber();
}

}  // namespace brightfold
