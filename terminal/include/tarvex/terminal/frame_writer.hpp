#pragma once
// The writer of every JSON text the terminal answers with: the frame, the replies and their
// fields. Output is compact, keys come in a fixed order, numbers take the frame form and values
// that JSON cannot carry (NaN, the infinities) become null.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tarvex/model/candle.hpp"
#include "tarvex/model/decimal.hpp"
#include "tarvex/model/order_book.hpp"
#include "tarvex/model/number_text.hpp"
#include "tarvex/model/symbol.hpp"

namespace tarvex::terminal {

struct PanelFrame;

// The frame form of a finite number (1e-6, 3.0, 1e+16, -0.0).
using model::append_frame_number;
// The frame form, or null when the value is not finite.
void append_number_or_null(std::string& out, double value);

// An open JSON object or list: remembers only whether the next member is the first, so that
// every later member is preceded by ",".
class JsonSink {
public:
    explicit JsonSink(std::string& out) : out_(out) {}

    std::string& out() { return out_; }
    // The "," before every member but the first.
    void next() {
        if (!first_) out_ += ',';
        first_ = false;
    }
    // next(), then the key and ":".
    void key(std::string_view key);

private:
    std::string& out_;
    bool first_ = true;
};

// Field writers: each appends one member (key, ":", value) to an open object.
void write_str_field(JsonSink& object, std::string_view key, std::string_view value);
void write_opt_str_field(JsonSink& object, std::string_view key, std::optional<std::string_view> value);
void write_bool_field(JsonSink& object, std::string_view key, bool value);
void write_f64_field(JsonSink& object, std::string_view key, double value);
void write_opt_f64_field(JsonSink& object, std::string_view key, std::optional<double> value);
void write_f64_list_field(JsonSink& object, std::string_view key, std::span<const double> values);
void write_timestamp_field(JsonSink& object, int64_t timestamp);
void write_i64_field(JsonSink& object, std::string_view key, int64_t value);
void write_u64_field(JsonSink& object, std::string_view key, uint64_t value);
void write_decimal_field(JsonSink& object, std::string_view key, const model::Decimal& value);
void write_opt_decimal_field(JsonSink& object, std::string_view key, const std::optional<model::Decimal>& value);
void write_decimal_levels_field(JsonSink& object, std::string_view key, std::span<const model::BookLevel> levels);
void write_symbol_field(JsonSink& object, const model::Symbol& symbol);

// One {"kind":..,"params":[..]} row of the ListIndicators reply lists.
struct KindParams {
    std::string_view kind;
    std::span<const double> params;
};
void write_kind_params_list_field(JsonSink& object, std::string_view key, std::span<const KindParams> rows);

// A candle object {"open","high","low","close","volume","timestamp"} at the current place (after
// a key or a list separator).
void write_candle(std::string& out, const model::Candle& candle);

// {"panels":[...]}: the panel objects in layout order; {"panels":[]} for an empty list.
std::string write_frame_text(std::span<const PanelFrame> frames);
// One panel object as the next element of the open "panels" list.
void write_panel_frame(const PanelFrame& frame, JsonSink& list);

}  // namespace tarvex::terminal
