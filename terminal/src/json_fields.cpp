// The field writers that frames, replies and exported events share.
#include <algorithm>

#include "tarvex/model/json_writer.hpp"
#include "tarvex/terminal/frame_writer.hpp"

namespace tarvex::terminal {

using model::append_json_string;

// Writes the comma due from the previous member, then the key and its colon. The caller must
// append exactly one value before the next call, since nothing here checks that a value followed.
void JsonSink::key(std::string_view key) {
    // The writers' own keys need no escaping: ,"key": goes in with one append.
    char text[64];
    char* o = text;
    if (!first_) *o++ = ',';
    first_ = false;
    // The comma, two quotes and the colon take 4 of the 64 bytes, which leaves 60 for the key. A
    // key of 60 bytes fills the buffer exactly; one of 61 takes the slower path, where the buffer
    // holds at most the comma.
    if (key.size() > sizeof text - 4) {
        out_.append(text, static_cast<size_t>(o - text));
        model::append_json_key(out_, key);
        return;
    }
    *o++ = '"';
    o = std::copy(key.begin(), key.end(), o);
    *o++ = '"';
    *o++ = ':';
    // By length: the iterator form reads to g++ at -O3 as an overlapping copy.
    out_.append(text, static_cast<size_t>(o - text));
}

void write_str_field(JsonSink& object, std::string_view key, std::string_view value) {
    object.key(key);
    append_json_string(object.out(), value);
}

// An absent value is written as null and the member stays, so a reader can rely on the key being
// there.
void write_opt_str_field(JsonSink& object, std::string_view key, std::optional<std::string_view> value) {
    object.key(key);
    if (value) append_json_string(object.out(), *value);
    else object.out() += "null";
}

void write_bool_field(JsonSink& object, std::string_view key, bool value) {
    object.key(key);
    object.out() += value ? "true" : "false";
}

// Infinities and NaN have no JSON form and come out as null, so a reader has to accept null even
// for this non-optional field.
void write_f64_field(JsonSink& object, std::string_view key, double value) {
    object.key(key);
    append_number_or_null(object.out(), value);
}

void write_opt_f64_field(JsonSink& object, std::string_view key, std::optional<double> value) {
    object.key(key);
    if (value) append_number_or_null(object.out(), *value);
    else object.out() += "null";
}

// A value that is not finite becomes null in its place instead of being skipped, so the element
// positions still match those of the input.
void write_f64_list_field(JsonSink& object, std::string_view key, std::span<const double> values) {
    object.key(key);
    std::string& out = object.out();
    out += '[';
    for (size_t i = 0; i < values.size(); ++i) {
        if (i != 0) out += ',';
        append_number_or_null(out, values[i]);
    }
    out += ']';
}

void write_timestamp_field(JsonSink& object, int64_t timestamp) { write_i64_field(object, "timestamp", timestamp); }

void write_i64_field(JsonSink& object, std::string_view key, int64_t value) {
    object.key(key);
    model::append_json_integer(object.out(), value);
}

void write_u64_field(JsonSink& object, std::string_view key, uint64_t value) {
    object.key(key);
    model::append_json_integer(object.out(), value);
}

// The decimal goes to its own writer and is not turned into a double on the way, unlike the prices
// in panel frames.
void write_decimal_field(JsonSink& object, std::string_view key, const model::Decimal& value) {
    object.key(key);
    model::append_json_decimal(object.out(), value);
}

void write_opt_decimal_field(JsonSink& object, std::string_view key, const std::optional<model::Decimal>& value) {
    object.key(key);
    if (value) model::append_json_decimal(object.out(), *value);
    else object.out() += "null";
}

void write_decimal_levels_field(JsonSink& object, std::string_view key, std::span<const model::BookLevel> levels) {
    object.key(key);
    std::string& out = object.out();
    out += '[';
    for (size_t i = 0; i < levels.size(); ++i) {
        if (i != 0) out += ',';
        // A new sink for each level, so that "price" starts every object without a comma. The
        // comma between levels comes from the index test above.
        JsonSink level(out);
        out += '{';
        write_decimal_field(level, "price", levels[i].price);
        write_decimal_field(level, "quantity", levels[i].quantity);
        out += '}';
    }
    out += ']';
}

void write_symbol_field(JsonSink& object, const model::Symbol& symbol) {
    object.key("symbol");
    std::string& out = object.out();
    // The inner sink shares the string but not the comma state. The outer object still knows that
    // "symbol" was written and puts a comma before its next member.
    JsonSink inner(out);
    out += '{';
    write_str_field(inner, "base", symbol.base);
    write_str_field(inner, "quote", symbol.quote);
    out += '}';
}

// Each row becomes an object with "kind" and "params", and a kind without parameters gets an empty
// list.
void write_kind_params_list_field(JsonSink& object, std::string_view key, std::span<const KindParams> rows) {
    object.key(key);
    std::string& out = object.out();
    out += '[';
    for (size_t i = 0; i < rows.size(); ++i) {
        if (i != 0) out += ',';
        JsonSink row(out);
        out += '{';
        write_str_field(row, "kind", rows[i].kind);
        write_f64_list_field(row, "params", rows[i].params);
        out += '}';
    }
    out += ']';
}

// Writes a bare object with no key, so it serves both as a list element and, after a call to
// key(), as the value of a member.
void write_candle(std::string& out, const model::Candle& candle) {
    JsonSink object(out);
    out += '{';
    write_f64_field(object, "open", candle.open);
    write_f64_field(object, "high", candle.high);
    write_f64_field(object, "low", candle.low);
    write_f64_field(object, "close", candle.close);
    write_f64_field(object, "volume", candle.volume);
    write_timestamp_field(object, candle.timestamp);
    out += '}';
}

}  // namespace tarvex::terminal
