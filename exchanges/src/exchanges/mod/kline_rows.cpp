/*
 * Reads rows of texts and turns them into candles. Reading comes first, from a text reader or a
 * buffered value, and gives plain string rows; parsing then takes a start and five numbers from
 * each row. The first row that fails ends the parse with its error. Callers can word the start
 * error through a pattern in which "{}" stands for the reason.
 */
#include "tarvex/exchanges/kline_rows.hpp"

#include <utility>

#include "tarvex/exchanges/number_texts.hpp"
#include "tarvex/model/buffered_reader.hpp"
#include "tarvex/model/record.hpp"

namespace tarvex::exchanges {
namespace {

constexpr size_t kline_texts = 6;

// Only the first "{}" is replaced: "bad: {}" with the reason "empty" gives "bad: empty". A pattern
// without one is returned as it is and the reason is dropped.
std::string fill_reason(std::string_view pattern, std::string_view reason) {
    const size_t at = pattern.find("{}");
    if (at == std::string_view::npos) return std::string(pattern);
    std::string out;
    out.reserve(pattern.size() + reason.size());
    out.append(pattern.substr(0, at)).append(reason).append(pattern.substr(at + 2));
    return out;
}

}  // namespace

model::JsonResult<std::vector<TextRow>> read_text_rows(model::TextReader& in) {
    return model::read_list<TextRow>(in, [](model::TextReader& row) {
        return model::read_list<std::string>(row, [](model::TextReader& text) { return text.read_string(); });
    });
}

// Consumes the value: rows and texts are moved on into the readers rather than copied here.
model::JsonResult<std::vector<TextRow>> read_text_rows(model::BufferedValue&& value) {
    return model::read_list<TextRow>(std::move(value), [](model::BufferedValue&& row) {
        return model::read_list<std::string>(std::move(row), [](model::BufferedValue&& text) {
            return model::buffered::read_string(std::move(text));
        });
    });
}

std::expected<model::Candle, model::ExchangeError> parse_kline_row(std::span<const std::string> row,
                                                           std::string_view start_failure) {
    // Columns past the sixth are ignored, so a longer row is accepted.
    if (row.size() < kline_texts) return std::unexpected(model::ExchangeError::deserialization("kline row too short"));
    auto start = parse_i64_text(row[0]);
    if (!start) return std::unexpected(model::ExchangeError::deserialization(fill_reason(start_failure, start.error())));
    double values[kline_texts - 1];
    for (size_t i = 1; i < kline_texts; ++i) {
        // This accepts "nan" and "inf" too, so a rule on the values themselves has to come from
        // Candle::create below. Texts 1 to 5 fill values 0 to 4.
        auto number = parse_f64_text(row[i]);
        if (!number)
            return std::unexpected(
                model::ExchangeError::deserialization(fill_reason("kline field not a number: {}", number.error())));
        values[i - 1] = *number;
    }
    // The numbers go in row order, while the start, first in the row, is the last argument.
    auto candle = model::Candle::create(values[0], values[1], values[2], values[3], values[4], *start);
    if (!candle) return std::unexpected(model::ExchangeError::deserialization(candle.error().display()));
    return *candle;
}

std::expected<std::vector<model::Candle>, model::ExchangeError> parse_kline_rows(std::span<const TextRow> rows,
                                                                         std::string_view start_failure) {
    std::vector<model::Candle> candles;
    candles.reserve(rows.size());
    for (const TextRow& row : rows) {
        auto candle = parse_kline_row(row, start_failure);
        // There is no partial result: candles parsed before the bad row are discarded.
        if (!candle) return std::unexpected(std::move(candle.error()));
        candles.push_back(*candle);
    }
    return candles;
}

std::expected<std::vector<model::Candle>, model::ExchangeError> parse_kline_rows(std::span<const TextRow> rows) {
    return parse_kline_rows(rows, "kline ts not an integer: {}");
}

}  // namespace tarvex::exchanges
