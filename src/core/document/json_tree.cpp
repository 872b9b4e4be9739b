// The document and its records as Json trees, by the walk the text takes.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/document.hpp"
#include "core/document/record_write.hpp"
#include "core/document/shape.hpp"

namespace brightfold {
namespace {

// Builds a Json tree from the text writer's calls.
class JsonTreeWriter {
public:
    void beginObject() { open(Json::object()); }
    void endObject() { open_.pop_back(); }
    void beginArray() { open(Json::array()); }
    void endArray() { open_.pop_back(); }

    void key(std::string_view name) { key_ = name; }
    void text(std::string_view value) { put(std::string(value)); }
    void number(double value) { put(value); }
    void integer(std::int64_t value) { put(value); }
    void boolean(bool value) { put(value); }
    void null() { put(nullptr); }
    void value(const Json& value) { put(value); }

    Json take() { return std::move(root_); }

private:
    // The value at the writer's place: the root, the next entry of the open
    // list, or the open object's member under the last key.
    Json& put(Json value) {
        if (open_.empty()) return root_ = std::move(value);
        Json& into = *open_.back();
        if (into.is_array()) return into.emplace_back(std::move(value));
        auto& members = static_cast<Json::object_t::Container&>(into.get_ref<Json::object_t&>());
        return members.emplace_back(std::string(key_), std::move(value)).second;
    }

    // Values already in the tree do not move while one opened after them is
    // open: only the innermost open value grows.
    void open(Json value) { open_.push_back(&put(std::move(value))); }

    Json root_;
    std::vector<Json*> open_;
    std::string_view key_;
};

template <class Record>
Json recordJson(const Record& record) {
    JsonTreeWriter w;
    document_parts::FieldLists lists;
    document_parts::writeFresh(w, record, lists);
    return w.take();
}

}  // namespace

Json toJson(const RateChange& rate) { return recordJson(rate); }
Json toJson(const Income& income) { return recordJson(income); }
Json toJson(const Payment& payment) { return recordJson(payment); }
Json toJson(const Goal& goal) { return recordJson(goal); }
Json toJson(const HistoryEntry& entry) { return recordJson(entry); }
Json toJson(const Settings& settings) { return recordJson(settings); }

Json toJson(const DataDocument& doc) {
    JsonTreeWriter w;
    document_parts::FieldLists lists;
    document_parts::writeShape(w, doc, [&](JsonTreeWriter& to, const auto& record) {
        document_parts::writeFresh(to, record, lists);
    });
    return w.take();
}

}  // namespace brightfold
