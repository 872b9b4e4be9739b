// JSON text written straight into a string, in the layout Json::dump gives
// (compact, or indented by a number of spaces), so that values written here
// and values of a Json tree written by the library read the same, byte for
// byte. Ill-formed UTF-8 in a text is replaced, as the library's "replace"
// error handler does.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.hpp"

namespace brightfold {

class JsonTextWriter {
public:
    // indent < 0: compact. `level`: how deep the first value written sits in
    // text around it (its lines are indented as if nested that deep).
    explicit JsonTextWriter(std::string& out, int indent = -1, int level = 0);
    ~JsonTextWriter();
    JsonTextWriter(const JsonTextWriter&) = delete;
    JsonTextWriter& operator=(const JsonTextWriter&) = delete;

    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    // The key of the next value inside an object.
    void key(std::string_view name);

    void text(std::string_view value);
    void number(double value);
    void integer(std::int64_t value);
    void boolean(bool value);
    void null();
    // Any Json value, as Json::dump writes it.
    void value(const Json& value);
    // A value already written as text in this writer's layout, at the depth
    // it is written at now.
    void raw(std::string_view text);

    // A text the writer notes instead of copying: it belongs before byte `at`
    // of the writer's own text.
    struct Borrowed {
        std::size_t at;
        std::string_view text;
    };
    // From now on kept values (below) are noted in `borrowed`, which must
    // outlive the writer's use, rather than copied.
    void borrowInto(std::vector<Borrowed>& borrowed) { borrowed_ = &borrowed; }
    // A value already written as text in this writer's layout, at the depth
    // it is written at now, and kept elsewhere: `separated` is that text with
    // the separator that was written before it, `separatorSize` bytes. Copied
    // as raw() does, or noted when the writer borrows: with its separator
    // when that is the one due here.
    void keptValue(std::string_view separated, std::size_t separatorSize);

    // The layout: the indent (< 0: compact) and how deep the next value sits.
    int indent() const { return indent_; }
    int depth() const { return depth_; }
    // Room for `more` bytes after what is written, and the room there is.
    void reserve(std::size_t more) { out_.reserve(out_.size() + more); }
    std::size_t room() const { return out_.capacity() - out_.size(); }
    // How much has been written into the writer's own text, and what was
    // written there since then.
    std::size_t size() const { return out_.size(); }
    std::string_view since(std::size_t at) const { return std::string_view(out_).substr(at); }

private:
    struct Scalar;
    void element();  // separator and line break before a value or key
    // What comes before a value or key: nothing (the outermost value, or a
    // value after its key), a line break (the first in a list or object) or a
    // comma and a line break, each line break with the indentation.
    enum class Separator { none, lineBreak, comma };
    Separator takePlace();  // the separator due, the place it is due at taken
    std::size_t sizeOf(Separator separator) const;
    void separate(Separator separator);  // writes it
    void close(char bracket);
    void quoted(std::string_view value);
    void scalar(const Json& value);

    std::string& out_;
    int indent_;
    int depth_;
    // Per open list or object: whether it holds nothing yet.
    std::vector<bool> empty_;
    bool afterKey_ = false;
    std::unique_ptr<Scalar> scalars_;  // the library's writer, for numbers and escaped texts
    std::vector<Borrowed>* borrowed_ = nullptr;
};

}  // namespace brightfold
