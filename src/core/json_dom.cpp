#include "core/json_dom.hpp"

#include <unordered_map>

namespace brightfold {

Result<simdjson::dom::element> parseDom(simdjson::dom::document& into, std::string_view text,
                                        bool padded, JsonLimits limits) {
    if (text.size() > limits.maxBytes) return fail("too large");
    // simdjson counts the document itself as a level: a limit one above ours
    // refuses exactly what nests deeper than maxDepth.
    simdjson::dom::parser parser(text.size());
    if (parser.allocate(text.size(), static_cast<std::size_t>(limits.maxDepth) + 1) !=
        simdjson::SUCCESS)
        return fail("no memory");
    simdjson::dom::element root;
    if (parser
            .parse_into_document(into, reinterpret_cast<const std::uint8_t*>(text.data()),
                                 text.size(), !padded)
            .get(root) != simdjson::SUCCESS)
        return fail("not JSON");
    return root;
}

Result<simdjson::dom::element> parseDomInPlace(simdjson::dom::document& into, std::string& text,
                                               JsonLimits limits) {
    if (text.size() > limits.maxBytes) return fail("too large");
    const std::size_t size = text.size();
    text.resize(size + simdjson::SIMDJSON_PADDING, ' ');
    Result<simdjson::dom::element> root =
        parseDom(into, std::string_view(text.data(), size), true, limits);
    text.resize(size);
    return root;
}

namespace {

// Builds the Json of a parsed simdjson value, each list and object sized
// once. Gives the same values nlohmann's parser gives for the same text:
// whole numbers are unsigned unless negative, a repeated key keeps its first
// place and its last value.
class TreeBuilder {
public:
    void build(simdjson::dom::element e, Json& out) {
        using Type = simdjson::dom::element_type;
        switch (e.type()) {
            case Type::ARRAY: {
                simdjson::dom::array list = e.get_array().value_unsafe();
                out = Json::array();
                auto& items = out.get_ref<Json::array_t&>();
                items.reserve(list.size());
                for (simdjson::dom::element item : list) build(item, items.emplace_back());
                break;
            }
            case Type::OBJECT:
                buildObject(e.get_object().value_unsafe(), out);
                break;
            case Type::STRING:
                out = std::string(e.get_string().value_unsafe());
                break;
            case Type::INT64: {
                const std::int64_t v = e.get_int64().value_unsafe();
                if (v >= 0)
                    out = static_cast<std::uint64_t>(v);
                else
                    out = v;
                break;
            }
            case Type::UINT64:
                out = e.get_uint64().value_unsafe();
                break;
            case Type::DOUBLE:
                out = e.get_double().value_unsafe();
                break;
            case Type::BOOL:
                out = e.get_bool().value_unsafe();
                break;
            case Type::NULL_VALUE:
                out = nullptr;
                break;
        }
    }

private:
    // Objects with more keys than this find repeated keys through a hash map.
    static constexpr std::size_t kLinearKeys = 16;

    void buildObject(simdjson::dom::object object, Json& out) {
        out = Json::object();
        // The object's storage is a vector of pairs kept in insertion order.
        auto& members = static_cast<Json::object_t::Container&>(out.get_ref<Json::object_t&>());
        members.reserve(object.size());
        std::unordered_map<std::string_view, std::size_t> index;
        for (simdjson::dom::key_value_pair field : object) {
            std::size_t at = members.size();
            if (members.size() <= kLinearKeys) {
                for (std::size_t i = 0; i < members.size(); ++i) {
                    if (members[i].first == field.key) {
                        at = i;
                        break;
                    }
                }
            } else {
                if (index.empty()) {
                    for (std::size_t i = 0; i < members.size(); ++i)
                        index.emplace(members[i].first, i);
                }
                auto [it, added] = index.emplace(field.key, members.size());
                if (!added) at = it->second;
            }
            if (at == members.size()) {
                members.emplace_back(std::string(field.key), Json());
            }
            build(field.value, members[at].second);
        }
    }
};

}  // namespace

Json jsonOf(simdjson::dom::element value) {
    Json out;
    TreeBuilder().build(value, out);
    return out;
}

}  // namespace brightfold
