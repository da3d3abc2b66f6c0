/*
 * Helpers for reading replies: one turns a JSON error into an exchange error, one looks up a
 * member of a buffered object, and one reads a two-string array straight from the token reader.
 */
#include "tarvex/exchanges/reply_readers.hpp"

namespace tarvex::exchanges {

model::ExchangeError reply_decode_error(model::JsonError error) {
    error.message = quote_reply(error.message);
    return model::ExchangeError::deserialization(error.display());
}

// Scans every member, so it needs no sorted object, and the last of a repeated key wins, as it
// does after order_document.
const model::BufferedValue* find_member(const model::BufferedValue& object, std::string_view key) {
    if (object.kind() != model::BufferedValue::Kind::Object) return nullptr;
    const model::BufferedValue* found = nullptr;
    for (const auto& [name, value] : object.as_object())
        if (name == key) found = &value;
    return found;
}

model::JsonResult<std::pair<std::string, std::string>> read_text_pair(model::TextReader& in) {
    constexpr std::string_view expected = "an array of length 2";
    auto peek = in.peek_token();
    if (!peek) return std::unexpected(in.peek_error("EOF while parsing a value"));
    if (*peek != '[') return std::unexpected(in.peek_invalid_type(expected));
    if (auto entered = in.enter(); !entered) return std::unexpected(std::move(entered.error()));
    in.eat();
    // The lambda catches the early returns, so an error in an element still reaches close_list
    // below instead of skipping it.
    auto body = [&]() -> model::JsonResult<std::pair<std::string, std::string>> {
        std::pair<std::string, std::string> pair;
        bool first = true;
        for (uint64_t index = 0; index < 2; ++index) {
            auto more = in.next_element(first);
            if (!more) return std::unexpected(std::move(more.error()));
            // The index equals the number of elements already read: an array holding one string
            // fails here with length 1.
            if (!*more) return std::unexpected(model::JsonError::custom(model::msg::invalid_length(index, expected)));
            auto text = in.read_string();
            if (!text) return std::unexpected(std::move(text.error()));
            (index == 0 ? pair.first : pair.second) = std::move(*text);
        }
        return pair;
    }();
    return in.close_list(std::move(body));
}

}  // namespace tarvex::exchanges
