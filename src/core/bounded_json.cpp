#include "core/bounded_json.hpp"

#include <simdjson.h>

#include <string>

#include "core/json_dom.hpp"

namespace brightfold {

int jsonNestingDepth(std::string_view text, int stopAt) {
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        switch (c) {
            case '"':
                inString = true;
                break;
            case '[':
            case '{':
                if (++depth > deepest) {
                    deepest = depth;
                    if (deepest > stopAt) return deepest;
                }
                break;
            case ']':
            case '}':
                if (depth > 0) --depth;
                break;
            default:
                break;
        }
    }
    return deepest;
}

namespace {

std::string sizeText(std::size_t bytes) {
    if (bytes >= kMiB && bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MB";
    return std::to_string(bytes) + " bytes";
}

// The reader that names every refusal: the nesting count, then nlohmann's
// parser with its message and position. It also accepts a leading byte order
// mark, which the fast reader refuses.
Result<Json> readWithMessages(std::string_view text, JsonLimits limits) {
    if (jsonNestingDepth(text, limits.maxDepth) > limits.maxDepth)
        return fail("the JSON is nested deeper than " + std::to_string(limits.maxDepth) +
                    " levels");
    try {
        return Json::parse(text.begin(), text.end());
    } catch (const Json::exception& e) {
        return fail(e.what());
    }
}

// The Json of a parse; when the fast reader refused the text, what the reader
// that names every refusal says of it.
Result<Json> treeOf(const Result<simdjson::dom::element>& root, std::string_view text,
                    JsonLimits limits) {
    if (!root) return readWithMessages(text, limits);
    return jsonOf(root.value());
}

}  // namespace

Result<Json> readBoundedJson(std::string_view text, JsonLimits limits) {
    if (text.size() > limits.maxBytes)
        return fail("the JSON is larger than " + sizeText(limits.maxBytes));
    simdjson::dom::document parsed;
    return treeOf(parseDom(parsed, text, false, limits), text, limits);
}

Result<Json> readBoundedJsonInPlace(std::string& text, JsonLimits limits) {
    if (text.size() > limits.maxBytes)
        return fail("the JSON is larger than " + sizeText(limits.maxBytes));
    simdjson::dom::document parsed;
    return treeOf(parseDomInPlace(parsed, text, limits), text, limits);
}

}  // namespace brightfold
