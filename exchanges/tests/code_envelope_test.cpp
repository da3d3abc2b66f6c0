// The {"code","msg","data"} envelope: its defaults, both record forms, and its refusals with the
// reader's position.
#include <gtest/gtest.h>

#include "support/printers.hpp"
#include "tarvex/exchanges/code_envelope.hpp"

namespace tarvex::exchanges {
namespace code_envelope_test {

TEST(CodeEnvelope, ReadsTheThreeMembersInEitherForm) {
    // The members come out of order, and the "code" nested inside the unknown member must not be
    // taken for the envelope's own; the absent msg reads as an empty text.
    auto object = read_code_envelope(R"({"data":[1],"extra":{"code":1},"code":"0"})");
    ASSERT_TRUE(object);
    EXPECT_EQ(object->code, "0");
    EXPECT_EQ(object->msg, "");
    EXPECT_EQ(object->data, model::BufferedValue::list({model::BufferedValue::unsigned_integer(1)}));
    // In the array form position decides: code first, then msg, then data, which reads as null
    // when the array ends before it.
    auto array = read_code_envelope(R"(["51000","Parameter error"])");
    ASSERT_TRUE(array);
    EXPECT_EQ(array->msg, "Parameter error");
    EXPECT_TRUE(array->data.is_null());
}

TEST(CodeEnvelope, RefusesWhatDoesNotRead) {
    // The column shows when each refusal falls: at the digit 0 in column 9, but only at the
    // closing brace in column 11 for an absent code.
    const std::pair<std::string_view, std::string_view> refused[] = {
        {R"({"code":0})", "invalid type: integer `0`, expected a string at line 1 column 9"},
        {R"({"msg":"x"})", "missing field `code` at line 1 column 11"},
        {"[[[", "invalid type: sequence, expected a string at line 1 column 1"},
    };
    for (const auto& [body, text] : refused)
        EXPECT_EQ(read_code_envelope(body), std::unexpected(model::ExchangeError::deserialization(std::string(text)))) << body;
}

}  // namespace code_envelope_test
}  // namespace tarvex::exchanges
