/*
 * Appends JSON piece by piece to a caller's string, adding commas, line breaks and indentation on
 * the way. Every key or value first claims its place through takePlace, which reads and updates
 * the shared state: afterKey_ and the empty_ stack, one entry per open container. Strings that
 * need no escaping are copied directly; numbers and the other strings go through nlohmann's
 * serializer into the same string. Begin and end calls must pair up, and inside an object each
 * value must follow a key call.
 */
#include "core/json_text.hpp"

#include <simdjson.h>

#include <cstring>

namespace brightfold {

// Binds the library's serializer to the writer's own string, so what it dumps lands right behind
// the text already there.
struct JsonTextWriter::Scalar {
    explicit Scalar(std::string& out)
        : writer(nlohmann::detail::output_adapter<char, std::string>(out), ' ',
                 Json::error_handler_t::replace) {}
    nlohmann::detail::serializer<Json> writer;
};

// depth_ starts at `level` while empty_ starts without entries, so the first value gets no
// separator and only the lines inside it show the outer depth.
JsonTextWriter::JsonTextWriter(std::string& out, int indent, int level)
    : out_(out), indent_(indent), depth_(level) {}

// Defined here because unique_ptr needs the complete Scalar type to delete it.
JsonTextWriter::~JsonTextWriter() = default;

namespace {

// A separator, a line break and up to 256 spaces of indentation, appended in
// one go.
constexpr std::size_t kMaxSpaces = 256;
const std::string kBreak = ",\n" + std::string(kMaxSpaces, ' ');

// Whether one of the 8 bytes of `word` is below 0x20, a quote, a backslash
// or not ASCII.
constexpr bool needsCare(std::uint64_t word) {
    constexpr std::uint64_t ones = 0x0101010101010101u;
    constexpr std::uint64_t highs = 0x8080808080808080u;
    // XOR with a repeated character turns matching bytes into zero, and subtracting 1 from a zero
    // byte sets its high bit. A borrow may also flag a neighbouring byte; that costs only time, as
    // quoted() then decides byte by byte.
    const auto hasZero = [](std::uint64_t v) { return (v - ones) & ~v & highs; };
    return ((word - 0x20 * ones) | hasZero(word ^ ('"' * ones)) | hasZero(word ^ ('\\' * ones)) |
            word) &
           highs;
}

}  // namespace

void JsonTextWriter::element() { separate(takePlace()); }

// Changes the state it reads, so it must run exactly once per key or value. afterKey_ is tested
// first because key() has already taken the member's place.
JsonTextWriter::Separator JsonTextWriter::takePlace() {
    if (afterKey_) {
        afterKey_ = false;
        return Separator::none;
    }
    if (empty_.empty()) return Separator::none;  // the outermost value
    const bool first = empty_.back();
    empty_.back() = false;
    return first ? Separator::lineBreak : Separator::comma;
}

// Must equal the number of bytes separate() appends, as keptValue compares it with a kept
// separator's length. With indent 2 at depth 3, a comma separator takes 1 + 1 + 6 = 8 bytes and a
// first line break 7; compact gives 1 and 0.
std::size_t JsonTextWriter::sizeOf(Separator separator) const {
    if (separator == Separator::none) return 0;
    const std::size_t comma = separator == Separator::comma ? 1 : 0;
    return indent_ < 0 ? comma : comma + 1 + static_cast<std::size_t>(depth_ * indent_);
}

void JsonTextWriter::separate(Separator separator) {
    if (separator == Separator::none) return;
    const bool first = separator == Separator::lineBreak;
    if (indent_ < 0) {
        if (!first) out_ += ',';
        return;
    }
    const auto spaces = static_cast<std::size_t>(depth_ * indent_);
    if (spaces <= kMaxSpaces) {
        // A first item starts at offset 1 to skip the comma: with 4 spaces it copies 5 bytes, a
        // later item 6 from offset 0.
        out_.append(kBreak, first ? 1 : 0, (first ? 1 : 2) + spaces);
    } else {
        if (!first) out_ += ',';
        out_ += '\n';
        out_.append(spaces, ' ');
    }
}

void JsonTextWriter::beginObject() {
    element();
    out_ += '{';
    empty_.push_back(true);
    ++depth_;
}

void JsonTextWriter::beginArray() {
    element();
    out_ += '[';
    empty_.push_back(true);
    ++depth_;
}

void JsonTextWriter::close(char bracket) {
    // Lowered first so that the closing bracket lines up with the line that opened the container.
    // An empty container gets no line break and stays [] or {}.
    --depth_;
    if (!empty_.back() && indent_ >= 0) {
        out_ += '\n';
        out_.append(static_cast<std::size_t>(depth_ * indent_), ' ');
    }
    empty_.pop_back();
    out_ += bracket;
}

void JsonTextWriter::endObject() { close('}'); }
void JsonTextWriter::endArray() { close(']'); }

void JsonTextWriter::key(std::string_view name) {
    element();
    quoted(name);
    out_ += indent_ >= 0 ? ": " : ":";
    afterKey_ = true;
}

void JsonTextWriter::quoted(std::string_view value) {
    // Most texts need no escape: copied as they are once they are known to
    // be well-formed UTF-8. The others go through the library's writer.
    bool plain = true;
    bool ascii = true;
    std::size_t i = 0;
    for (; i + 8 <= value.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, value.data() + i, 8);
        // i stays at the start of the flagged word, so the loop below rechecks it and carries on
        // to the end of the text.
        if (needsCare(word)) break;
    }
    for (; i < value.size(); ++i) {
        // Where char is signed, bytes from 0x80 up would be negative without the cast and pass for
        // control characters.
        const auto c = static_cast<unsigned char>(value[i]);
        if (c < 0x20 || c == '"' || c == '\\') {
            plain = false;
            break;
        }
        if (c >= 0x80) ascii = false;
    }
    if (plain && (ascii || simdjson::validate_utf8(value.data(), value.size()))) {
        out_ += '"';
        out_ += value;
        out_ += '"';
        return;
    }
    scalar(Json(std::string(value)));
}

void JsonTextWriter::scalar(const Json& value) {
    if (!scalars_) scalars_ = std::make_unique<Scalar>(out_);
    scalars_->writer.dump(value, false, false, 0, 0);
}

void JsonTextWriter::text(std::string_view value) {
    element();
    quoted(value);
}

// The library writes NaN and the infinities as null, since JSON has no form for them.
void JsonTextWriter::number(double value) {
    element();
    scalar(Json(value));
}

void JsonTextWriter::integer(std::int64_t value) {
    element();
    scalar(Json(value));
}

void JsonTextWriter::boolean(bool value) {
    element();
    out_ += value ? "true" : "false";
}

void JsonTextWriter::null() {
    element();
    out_ += "null";
}

void JsonTextWriter::raw(std::string_view text) {
    element();
    out_ += text;
}

void JsonTextWriter::keptValue(std::string_view separated, std::size_t separatorSize) {
    // raw() writes the separator due here itself, so the kept one is cut off.
    if (!borrowed_) return raw(separated.substr(separatorSize));
    const Separator due = takePlace();
    std::string_view noted = separated;
    // In one layout and at one depth, separators of one length are the same
    // bytes: the kept one is not read (nor is the text: the file takes it
    // from where it is).
    if (sizeOf(due) != separatorSize) {
        separate(due);
        noted.remove_prefix(separatorSize);
    }
    // A text that goes on from where the one noted before ends joins it.
    if (!borrowed_->empty()) {
        Borrowed& last = borrowed_->back();
        // Joining needs both that nothing was written to out_ in between and that the two texts
        // touch in memory. Keeping both items of a compact [1,2] notes "1", then ",2", which merge
        // into the single entry "1,2".
        if (last.at == out_.size() && last.text.data() + last.text.size() == noted.data()) {
            last.text = std::string_view(last.text.data(), last.text.size() + noted.size());
            return;
        }
    }
    borrowed_->push_back({out_.size(), noted});
}

void JsonTextWriter::value(const Json& value) {
    switch (value.type()) {
        case Json::value_t::object:
            beginObject();
            for (auto it = value.begin(); it != value.end(); ++it) {
                key(it.key());
                this->value(it.value());
            }
            endObject();
            break;
        case Json::value_t::array:
            beginArray();
            for (const Json& item : value) this->value(item);
            endArray();
            break;
        case Json::value_t::string:
            text(value.get_ref<const std::string&>());
            break;
        case Json::value_t::null:
            null();
            break;
        case Json::value_t::boolean:
            boolean(value.get<bool>());
            break;
        default:
            // Numbers are passed on as stored, so signed, unsigned and floating values each keep
            // their own form.
            element();
            scalar(value);
            break;
    }
}

}  // namespace brightfold
