#pragma once
// Helpers shared by the model tests: holding a JSON text whole, and showing a result or its error.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "tarvex/model/buffered_value.hpp"
#include "tarvex/model/json_error.hpp"
#include "tarvex/model/text_reader.hpp"

namespace tarvex::model::testing {

// The whole text as a BufferedValue; the text must be well-formed.
inline BufferedValue buffer(std::string_view text) {
    TextReader in(text);
    auto value = in.read_buffered();
    EXPECT_TRUE(value.has_value()) << text;
    if (!value) return BufferedValue{};
    EXPECT_TRUE(in.finish().has_value()) << text;
    return std::move(*value);
}

// The shown form of a result (through `show`), or the display text of its error.
template <class T, class Show>
std::string shown(const JsonResult<T>& result, Show&& show) {
    return result ? show(*result) : result.error().display();
}

}  // namespace tarvex::model::testing

namespace tarvex::model::testing {

// A record's written fields inside braces: the canonical form in which tests show records.
template <class R>
std::string written(const R& record) {
    std::string out = "{";
    append_json_fields(out, record);
    out += '}';
    return out;
}

// The record read from a well-formed text on the buffered path, shown in its written form, or
// the error's display text.
template <class R>
std::string read_written(std::string_view text) {
    auto r = R::from_buffered(buffer(text));
    return r ? written(*r) : r.error().display();
}

}  // namespace tarvex::model::testing
