#pragma once
// Reading a REST reply body into a venue's records with the model's readers: the whole body is
// one value with only white space after it, and any failure is `Deserialization` carrying the
// reader's text, quoted, with its line and column where it has them.
#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tarvex/exchanges/exchange_error.hpp"
#include "tarvex/model/field_readers.hpp"
#include "tarvex/model/record.hpp"
#include "tarvex/model/text_reader.hpp"

namespace tarvex::exchanges {

// The `Deserialization` error of a reader's failure: its message quoted as a reply text (a
// reader may name a value it found), then its position.
model::ExchangeError reply_decode_error(model::JsonError error);

// `read` takes a model::TextReader& and returns a model::JsonResult<T>.
template <class T, class Read>
std::expected<T, model::ExchangeError> read_reply(std::string_view body, Read&& read) {
    model::TextReader in(body);
    model::JsonResult<T> value = read(in);
    if (value) {
        if (auto end = in.finish(); !end) value = std::unexpected(std::move(end.error()));
    }
    if (!value) return std::unexpected(reply_decode_error(std::move(value.error())));
    return std::move(*value);
}

template <class R>
std::expected<R, model::ExchangeError> read_reply_record(std::string_view body, const model::RecordSpec<R>& spec) {
    return read_reply<R>(body, [&](model::TextReader& in) { return model::read_record(in, spec); });
}

// A list of records, each read with `spec`.
template <class R>
model::JsonResult<std::vector<R>> read_record_list(model::TextReader& in, const model::RecordSpec<R>& spec) {
    return model::read_list<R>(in, [&](model::TextReader& row) { return model::read_record(row, spec); });
}

// The buffered reader of a field whose record is read from reply texts only.
template <class R>
model::JsonResult<void> text_path_only(model::BufferedValue&&, R&) {
    return std::unexpected(model::JsonError::custom("this record is read from text only"));
}
// The text reader of a field whose record is read from values already read whole only.
template <class R>
model::JsonResult<void> buffered_path_only(model::TextReader&, R&) {
    return std::unexpected(model::JsonError::custom("this record is read from buffered values only"));
}

// A text field of a record read from values already read whole, also under `alias` when one is
// given.
template <auto M>
constexpr model::FieldSpec<model::fields::record_of<M>> value_text_field(std::string_view key, model::Presence presence,
                                                                         std::string_view alias = {}) {
    return {key, presence, buffered_path_only<model::fields::record_of<M>>, model::fields::text<M>, alias};
}

// Each row converted in order by `convert` (a row -> std::expected<T, ExchangeError>); the first
// row that fails ends the reading with its error.
template <class T, class Rows, class Convert>
std::expected<std::vector<T>, model::ExchangeError> convert_rows(Rows&& rows, Convert&& convert) {
    std::vector<T> out;
    out.reserve(std::size(rows));
    for (auto&& row : rows) {
        auto item = convert(row);
        if (!item) return std::unexpected(std::move(item.error()));
        out.push_back(std::move(*item));
    }
    return out;
}

// The member of an object under `key`, the last one where the key repeats; none for a value that
// is not an object or has no such member.
const model::BufferedValue* find_member(const model::BufferedValue& object, std::string_view key);
inline model::BufferedValue* find_member(model::BufferedValue& object, std::string_view key) {
    return const_cast<model::BufferedValue*>(find_member(std::as_const(object), key));
}

// An array of exactly two texts, such as a book level of price and quantity; anything else fails
// with the reader's text for "an array of length 2".
model::JsonResult<std::pair<std::string, std::string>> read_text_pair(model::TextReader& in);

}  // namespace tarvex::exchanges
