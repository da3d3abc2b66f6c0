#pragma once
// Replies and messages whose values are far longer than any venue writes: whatever a reader makes
// of them, an error it gives quotes each value within the bound, so its text stays short.
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "tarvex/model/exchange_error.hpp"

namespace tarvex::exchanges::testing {

// The length of the long value put in, and the most an error text may hold with every value in it
// quoted within the bound (512 bytes and the ellipsis): room for the reader's own words and a
// quoted reply body besides.
inline constexpr size_t long_value_bytes = 1 << 20;
inline constexpr size_t short_error_bytes = 2048;

// One text for each JSON string of `text` that is a value (not a key), with that value replaced by
// `long_value_bytes` bytes of "X". `text` holds no escaped quote.
inline std::vector<std::string> with_each_value_long(std::string_view text) {
    std::vector<std::string> out;
    std::string long_value(long_value_bytes + 2, 'X');
    long_value.front() = long_value.back() = '"';
    for (size_t open = text.find('"'); open != std::string_view::npos;) {
        const size_t close = text.find('"', open + 1);
        if (close == std::string_view::npos) break;
        size_t after = close + 1;
        while (after < text.size() && text[after] == ' ') ++after;
        if (after >= text.size() || text[after] != ':')
            out.push_back(std::string(text.substr(0, open)) + long_value + std::string(text.substr(close + 1)));
        open = text.find('"', close + 1);
    }
    return out;
}

// The error text of a result, empty when it succeeded.
template <class T>
std::string error_text(const std::expected<T, model::ExchangeError>& result) {
    return result ? std::string() : result.error().to_string();
}

// `error_of` (a text -> the error text a reader gives it, empty when it reads) keeps every error
// short for each long-valued variant of `text`.
template <class ErrorOf>
void expect_short_errors(std::string_view text, const ErrorOf& error_of) {
    for (const std::string& variant : with_each_value_long(text)) {
        const std::string error = error_of(variant);
        EXPECT_LE(error.size(), short_error_bytes) << error.substr(0, 200);
    }
}

}  // namespace tarvex::exchanges::testing
