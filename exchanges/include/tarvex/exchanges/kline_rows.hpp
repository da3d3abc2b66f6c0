#pragma once
// Candle rows that a venue sends as lists of texts: the start time, open, high, low, close and
// volume, further texts ignored. The venues word the start-time failure each in their own way,
// so it comes in as a pattern whose "{}" takes the integer reader's reason.
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tarvex/exchanges/exchange_error.hpp"
#include "tarvex/model/buffered_value.hpp"
#include "tarvex/model/candle.hpp"
#include "tarvex/model/json_error.hpp"
#include "tarvex/model/text_reader.hpp"

namespace tarvex::exchanges {

using TextRow = std::vector<std::string>;

// A JSON array of arrays of JSON strings, on the text path and on the buffered path; anything
// else fails with the reader's invalid-type text ("a sequence", "a string").
model::JsonResult<std::vector<TextRow>> read_text_rows(model::TextReader& in);
model::JsonResult<std::vector<TextRow>> read_text_rows(model::BufferedValue&& value);

// One row, `Deserialization` at the first fault, tested in this order: fewer than six texts,
// "kline row too short"; the start time not a signed decimal integer, `start_failure` filled with
// the reason; a price or the volume not a number, "kline field not a number: {}"; then the checks
// of `model::Candle::create` as "invalid candle: {}".
std::expected<model::Candle, model::ExchangeError> parse_kline_row(std::span<const std::string> row,
                                                           std::string_view start_failure);

// Every row in the order given; the first failing row fails the whole list.
std::expected<std::vector<model::Candle>, model::ExchangeError> parse_kline_rows(std::span<const TextRow> rows,
                                                                         std::string_view start_failure);
// The same in the words of OKX and Bitget: "kline ts not an integer: {}".
std::expected<std::vector<model::Candle>, model::ExchangeError> parse_kline_rows(std::span<const TextRow> rows);

}  // namespace tarvex::exchanges
