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
