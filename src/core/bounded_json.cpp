#include "core/bounded_json.hpp"

#include <string>

namespace brightfold {

int jsonNestingDepth(std::string_view text, int stopAt) {
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
            continue;
        }
        switch (c) {
            case '"': inString = true; break;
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
            default: break;
        }
    }
    return deepest;
}

namespace {

std::string sizeText(std::size_t bytes) {
    if (bytes >= kMiB && bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MB";
    return std::to_string(bytes) + " bytes";
}

}  // namespace

Result<Json> readBoundedJson(std::string_view text, JsonLimits limits) {
    if (text.size() > limits.maxBytes) return fail("the JSON is larger than " + sizeText(limits.maxBytes));
    if (jsonNestingDepth(text, limits.maxDepth) > limits.maxDepth)
        return fail("the JSON is nested deeper than " + std::to_string(limits.maxDepth) + " levels");
    try {
        return Json::parse(text.begin(), text.end());
    } catch (const Json::exception& e) {
        return fail(e.what());
    }
}

}  // namespace brightfold
