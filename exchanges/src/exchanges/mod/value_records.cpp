/*
 * Reads a buffered JSON list of exactly two texts into a pair of strings, returning the first
 * error it meets.
 */
#include "tarvex/exchanges/value_records.hpp"

#include "tarvex/model/buffered_reader.hpp"

namespace tarvex::exchanges {

// Consumes `value`: its elements are moved from, even when a later step fails.
model::JsonResult<std::pair<std::string, std::string>> read_text_pair(model::BufferedValue&& value) {
    constexpr std::string_view expected = "an array of length 2";
    if (value.kind() != model::BufferedValue::Kind::List) return std::unexpected(model::buffered::invalid_type(value, expected));
    model::BufferedList& list = value.as_list();
    if (list.size() < 2) return std::unexpected(model::JsonError::custom(model::msg::invalid_length(list.size(), expected)));
    auto first = model::buffered::read_string(std::move(list[0]));
    if (!first) return std::unexpected(std::move(first.error()));
    auto second = model::buffered::read_string(std::move(list[1]));
    if (!second) return std::unexpected(std::move(second.error()));
    // Checked last, so in a list of three a bad first or second element is reported before the
    // excess length.
    if (list.size() > 2)
        return std::unexpected(model::JsonError::custom(model::msg::invalid_length(list.size(), "fewer elements in array")));
    return std::pair{std::move(*first), std::move(*second)};
}

}  // namespace tarvex::exchanges
