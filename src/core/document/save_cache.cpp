#include "core/document/save_cache.hpp"

#include <algorithm>
#include <cstring>
#include <optional>
#include <type_traits>
#include <vector>

namespace brightfold::document_parts {
namespace {

// Flattens what a record is written from into bytes: the layout, the stored
// object's number, the unknown keys, then every field of its table, in order
// (rates with their own stored objects and unknown keys). Two records of a
// type with the same bytes are written as the same text. The fields come from
// the record's table, as the writer's do, so none can be left out here.
//
// The bytes go to a buffer reused from record to record, so that finding a
// record unchanged is one comparison of two short runs of bytes. Its members
// are a few instructions each, called a dozen times per record in every
// save: they are forced inline, as they cost more as calls than as code.
class Flattened {
public:
    // Writes over `buffer` from its start, growing it as needed.
    explicit Flattened(std::string& buffer) : buffer_(buffer) {}

    std::string_view bytes() const { return {buffer_.data(), size_}; }

    [[gnu::always_inline]] void record(const StoredObject& stored, const Json& extra) {
        raw(stored.number());
        if (extra.is_object() && extra.empty()) {
            raw('\0');
        } else {
            raw('\1');
            text(extra.dump(-1, ' ', false, Json::error_handler_t::replace));
        }
    }

    template <class Field>
    [[gnu::always_inline]] void field(const Field&, const std::string& value, const std::string&) {
        text(value);
    }
    template <class Field, class T>
    [[gnu::always_inline]] void field(const Field&, const T& value, const T&) {
        raw(value);
    }
    template <class Field, class T>
    [[gnu::always_inline]] void field(const Field&, const std::optional<T>& value,
                                      const std::optional<T>&) {
        raw(value.has_value());
        if (value) put(*value);
    }
    template <class Field>
    void field(const Field&, const std::optional<std::vector<RateChange>>& rates,
               const std::optional<std::vector<RateChange>>&) {
        raw(rates.has_value());
        if (!rates) return;
        raw(rates->size());
        for (const RateChange& rate : *rates) {
            record(rate.stored, rate.extra);
            describe(*this, rate);
        }
    }

    template <class T>
    [[gnu::always_inline]] void raw(const T& value) {
        static_assert(std::is_trivially_copyable_v<T>);
        put(&value, sizeof value);
    }

private:
    [[gnu::always_inline]] void text(std::string_view value) {
        raw(value.size());
        put(value.data(), value.size());
    }

    [[gnu::always_inline]] void put(const std::string& value) { text(value); }
    template <class T>
    [[gnu::always_inline]] void put(const T& value) {
        raw(value);
    }

    // Short pieces, many per record: copied without std::string's appends,
    // which check and grow on every call.
    [[gnu::always_inline]] void put(const void* data, std::size_t size) {
        if (buffer_.size() - size_ < size)
            buffer_.resize(std::max(2 * buffer_.size(), size_ + size + 256));
        std::memcpy(buffer_.data() + size_, data, size);
        size_ += size;
    }

    std::string& buffer_;
    std::size_t size_ = 0;
};

}  // namespace

KeptBytes KeptBuffers::keep(std::string_view bytes) {
    constexpr std::size_t kLargestBuffer = std::size_t{4} << 20;
    if (!buffer_ || buffer_->capacity() - buffer_->size() < bytes.size()) {
        buffer_ = std::make_shared<std::string>();
        buffer_->reserve(std::max(next_, bytes.size()));
        next_ = std::min(next_ * 2, kLargestBuffer);
    }
    const std::size_t at = buffer_->size();
    buffer_->append(bytes);
    return {buffer_, at, bytes.size()};
}

void KeptBuffers::giveBackRoom() {
    if (buffer_ && buffer_->capacity() - buffer_->size() > buffer_->size() / 4 + 4096)
        buffer_->shrink_to_fit();
}

template <class Record>
void SaveCache::writeKept(JsonTextWriter& w, const Record& record) {
    WrittenText& written = record.written;
    // The values of `record` written in the writer's layout.
    Flattened flattened(values_);
    flattened.raw(w.indent());
    flattened.raw(w.depth());
    flattened.record(record.stored, record.extra);
    describe(flattened, record);
    const std::string_view values = flattened.bytes();
    if (values == written.values()) {
        w.keptValue(written.separated(), written.separatorSize());
        return;
    }
    const std::size_t from = w.size();
    writeFresh(w, record, lists_);
    const std::string_view separated = w.since(from);  // the separator, then '{'
    written =
        WrittenText(keptValues_.keep(values), keptTexts_.keep(separated), separated.find('{'));
}

void SaveCache::write(JsonTextWriter& w, const Income& record) { writeKept(w, record); }
void SaveCache::write(JsonTextWriter& w, const Payment& record) { writeKept(w, record); }
void SaveCache::write(JsonTextWriter& w, const Goal& record) { writeKept(w, record); }
void SaveCache::write(JsonTextWriter& w, const HistoryEntry& record) { writeKept(w, record); }
void SaveCache::write(JsonTextWriter& w, const Settings& record) { writeKept(w, record); }

void SaveCache::giveBackRoom() {
    keptValues_.giveBackRoom();
    keptTexts_.giveBackRoom();
}

}  // namespace brightfold::document_parts
