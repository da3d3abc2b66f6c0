#pragma once
// Records read from a JSON value that a venue's reply envelope hands over whole ("result",
// "data"). The object and array forms, defaults and messages are the record reader's; an array
// with more elements than the record has fields fails once its fields have read, with "invalid
// length {}, expected fewer elements in array". Failures carry no position: the value has none.
#include <string>
#include <utility>
#include <vector>

#include "tarvex/exchanges/exchange_error.hpp"
#include "tarvex/model/buffered_value.hpp"
#include "tarvex/model/field_readers.hpp"
#include "tarvex/model/json_error.hpp"
#include "tarvex/model/record.hpp"

namespace tarvex::exchanges {

template <class R>
model::JsonResult<R> read_value_record(model::BufferedValue&& value, const model::RecordSpec<R>& spec) {
    size_t surplus_from = 0;
    if (value.kind() == model::BufferedValue::Kind::List && value.as_list().size() > spec.fields.size()) {
        surplus_from = value.as_list().size();
        value.as_list().resize(spec.fields.size());
    }
    auto record = model::read_record(std::move(value), spec);
    if (record && surplus_from != 0)
        return std::unexpected(
            model::JsonError::custom(model::msg::invalid_length(surplus_from, "fewer elements in array")));
    return record;
}

// A JSON array of records, each read with `spec`; anything else fails as "a sequence".
template <class R>
model::JsonResult<std::vector<R>> read_value_records(model::BufferedValue&& value, const model::RecordSpec<R>& spec) {
    return model::read_list<R>(std::move(value),
                               [&](model::BufferedValue&& row) { return read_value_record(std::move(row), spec); });
}

// The reply's result as a record, or `Deserialization` carrying the reader's text.
template <class R>
std::expected<R, model::ExchangeError> read_value_reply(model::BufferedValue&& value, const model::RecordSpec<R>& spec) {
    auto record = read_value_record(std::move(value), spec);
    if (!record) return std::unexpected(model::ExchangeError::deserialization(record.error().display()));
    return std::move(*record);
}

// The buffered reader of a field holding a list of records of `Spec`, for a record's field table.
template <auto M, const auto& Spec>
model::JsonResult<void> value_records_field(model::BufferedValue&& value, model::fields::record_of<M>& record) {
    return model::assign(record.*M, read_value_records(std::move(value), Spec));
}

// An array of exactly two texts, such as a book level of price and quantity: fewer fail as an
// invalid length, expected "an array of length 2", more with "fewer elements in array".
model::JsonResult<std::pair<std::string, std::string>> read_text_pair(model::BufferedValue&& value);

// The buffered reader of a field holding a list of such pairs (the levels of a book side).
template <auto M>
model::JsonResult<void> value_text_pairs_field(model::BufferedValue&& value, model::fields::record_of<M>& record) {
    return model::assign(record.*M, model::read_list<std::pair<std::string, std::string>>(
                                        std::move(value), [](model::BufferedValue&& pair) {
                                            return read_text_pair(std::move(pair));
                                        }));
}

}  // namespace tarvex::exchanges
