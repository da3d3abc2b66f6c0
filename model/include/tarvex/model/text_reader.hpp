#pragma once
// The text path: a scanner over one whole JSON text with the reading rules shared by every reader
// (token checks, messages, positions, the nesting limit). Record, list and union readers are
// built on it in record.hpp.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tarvex/model/buffered_value.hpp"
#include "tarvex/model/decimal.hpp"
#include "tarvex/model/json_error.hpp"
#include "tarvex/model/kept_value.hpp"

namespace tarvex::model {

class TextReader {
public:
    static constexpr int nesting_limit = 128;

    explicit TextReader(std::string_view text) : text_(text) {}

    // --- tokens -----------------------------------------------------------------------------
    // Skips whitespace and returns the next byte without consuming it; none at the end.
    std::optional<unsigned char> peek_token();
    std::optional<unsigned char> peek() const {
        if (pos_ < text_.size()) return static_cast<unsigned char>(text_[pos_]);
        return std::nullopt;
    }
    void eat() { ++pos_; }
    size_t offset() const { return pos_; }
    std::string_view text() const { return text_; }

    // --- positioned errors --------------------------------------------------------------------
    // The point after the last consumed byte.
    JsonError error(std::string message) const;
    // The point after the next byte (the offending byte that was peeked but not consumed).
    JsonError peek_error(std::string message) const;
    // Attaches the point after the last consumed byte to an error that has no position yet.
    JsonError fix(JsonError error) const;

    // --- nesting ---------------------------------------------------------------------------
    // Called with the opening bracket or brace peeked, before it is consumed.
    JsonResult<void> enter();
    void leave() { ++depth_; }

    // --- scalar readers (each positions its own failures) ------------------------------------
    JsonResult<std::string> read_string(std::string_view expected = "a string");
    JsonResult<bool> read_bool();
    JsonResult<uint64_t> read_u64(std::string_view expected = "u64");
    JsonResult<int64_t> read_i64();
    JsonResult<uint32_t> read_u32();
    JsonResult<uint16_t> read_u16();
    JsonResult<uint64_t> read_usize();
    JsonResult<double> read_f64();
    JsonResult<Decimal> read_decimal();
    // Reads literal null (returns true) when it comes next; otherwise leaves the input alone.
    JsonResult<bool> read_null_if_present();
    // Reads the literal null or fails with the invalid-type message and "unit".
    JsonResult<void> read_unit();

    // Any JSON value held whole (counts against the nesting limit).
    JsonResult<BufferedValue> read_buffered();
    // The same value holding only what `keep` names; everything else is checked as
    // read_buffered checks it (same failures, same points, the nesting limit counted) and let go.
    JsonResult<BufferedValue> read_kept(const KeptValue& keep);
    // Skips one well-formed value without recursion and without the nesting counter.
    JsonResult<void> skip_value();

    // After the top-level value: only whitespace may follow.
    JsonResult<void> finish();

    // --- structure --------------------------------------------------------------------------
    // The invalid-type failure for the value that comes next (consuming a scalar to describe it).
    JsonError peek_invalid_type(std::string_view expected);

    // Within a list (after its opening bracket): advances to the next element. Returns false at
    // the closing bracket (not consumed).
    JsonResult<bool> next_element(bool& first);
    // Within an object (after its opening brace): reads the next key. Returns none at the closing
    // brace (not consumed). The colon is read by object_colon.
    JsonResult<std::optional<std::string>> next_key(bool& first);
    JsonResult<void> object_colon();
    // Closing a list or object that was read completely; also called after a failure inside
    // it, so that an error without a position takes the point after what this consumed.
    JsonResult<void> end_list();
    JsonResult<void> end_object();
    // Completes a list or object read: leaves the nesting level, closes it, and positions errors.
    template <class T>
    JsonResult<T> close_list(JsonResult<T> body) {
        leave();
        auto closed = end_list();
        return finish_close(std::move(body), std::move(closed));
    }
    template <class T>
    JsonResult<T> close_object(JsonResult<T> body) {
        leave();
        auto closed = end_object();
        return finish_close(std::move(body), std::move(closed));
    }

    // Parses the text that starts after an opening quote (already consumed).
    JsonResult<void> parse_string_body(std::string& out);

private:
    template <class T>
    JsonResult<T> finish_close(JsonResult<T> body, JsonResult<void> closed) {
        if (!body) return std::unexpected(fix(std::move(body.error())));
        if (!closed) return std::unexpected(fix(std::move(closed.error())));
        return body;
    }

    struct Number {
        enum class Kind : uint8_t { Unsigned, Negative, Float } kind;
        uint64_t u = 0;
        int64_t i = 0;
        double f = 0;
    };
    JsonResult<Number> parse_number(bool positive);  // after the optional minus sign
    JsonResult<void> parse_ident(std::string_view rest);
    JsonResult<void> skip_string_body();
    JsonResult<void> skip_number();
    JsonResult<uint16_t> hex_escape();
    template <class T>
    JsonResult<T> read_integer(std::string_view expected, T min_value, uint64_t max_value);

    std::string_view text_;
    size_t pos_ = 0;
    int depth_ = nesting_limit;
    // Buffering writes each value in place. The elements of an open list or object gather in
    // the scratch of its nesting level, which deeper levels never touch, so each container is
    // allocated once at its final size.
    JsonResult<void> read_buffered_into(BufferedValue& out, size_t level);
    JsonResult<void> read_kept_into(BufferedValue& out, size_t level, const KeptValue* keep);
    // Reads one value as read_buffered_into would, holding nothing.
    JsonResult<void> pass_value();
    // A list whose opening bracket is next, each element read by `read_item(element, level + 1)`:
    // the whole and the filtered readings gather and settle lists the same way.
    template <class ReadItem>
    JsonResult<void> read_list_into(BufferedValue& out, size_t level, ReadItem read_item);
    std::string passed_text_;  // the texts passed over, one at a time
    static constexpr size_t long_container = 256;
    template <class Container>
    static void settle(Container& container, Container& gathered, size_t base);
    template <class Container>
    Container* settle_long(Container& container, Container& gathered, size_t base, bool object);
    // From just after an element: how many more the open list (or object) holds before it
    // closes; none where the text breaks off or is malformed first. The position is kept.
    std::optional<size_t> count_rest(bool object);
    struct LevelScratch {
        std::vector<BufferedValue> values;
        std::vector<BufferedMember> members;
    };
    std::deque<LevelScratch> scratch_;  // one per nesting level reached so far
};

template <class ReadItem>
JsonResult<void> TextReader::read_list_into(BufferedValue& out, size_t level, ReadItem read_item) {
    if (auto e = enter(); !e) return e;
    eat();
    while (scratch_.size() <= level) scratch_.emplace_back();  // a deque: grows without moving
    auto body = [&]() -> JsonResult<void> {
        auto& items = scratch_[level].values;
        const size_t base = items.size();
        BufferedList* list = nullptr;  // once it is known to be long, read straight into it
        bool first = true;
        for (;;) {
            auto more = next_element(first);
            if (!more) return std::unexpected(std::move(more.error()));
            if (!*more) break;
            if (list != nullptr) {
                if (auto item = read_item(list->emplace_back(), level + 1); !item) return item;
                continue;
            }
            if (auto item = read_item(items.emplace_back(), level + 1); !item) return item;
            if (items.size() - base == long_container) list = settle_long(out.value.emplace<6>(), items, base, false);
        }
        if (list == nullptr) settle(out.value.emplace<6>(), items, base);
        return {};
    }();
    if (!body) scratch_[level].values.clear();
    return close_list(std::move(body));
}

}  // namespace tarvex::model
