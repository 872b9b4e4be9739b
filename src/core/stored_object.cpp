/*
 * Numbers stored objects from one process-wide counter and builds a lazily held one from its
 * source on first access.
 */
#include "core/stored_object.hpp"

#include <atomic>

namespace brightfold {
namespace {

std::uint64_t nextNumber() {
    static std::atomic<std::uint64_t> last{0};
    // The added 1 makes the first number 1, as 0 marks a new record's empty object.
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

}  // namespace

StoredObject::StoredObject(Json object) : object_(std::move(object)), number_(nextNumber()) {}

StoredObject::StoredObject(std::shared_ptr<const Source> source, const Source::Place& place)
    : source_(std::move(source)), place_(place), number_(nextNumber()) {}

void StoredObject::build() const {
    object_ = source_->object(place_);
    source_.reset();
}

void StoredObject::erase(std::string_view key) {
    // This call builds a pending object, so object_ can be searched directly below.
    const Json& object = this->object();
    if (!object.is_object()) return;
    auto it = object_.find(key);
    if (it == object_.end()) return;
    object_.erase(it);
    number_ = nextNumber();
}

}  // namespace brightfold
