/*
 * Pins the exact wording of the error and description texts that the model's readers and errors
 * produce. The checks start with the small text builders, go on to the quoting of text from
 * outside and its length bound, and end with whole errors in their two forms. The later parts rest
 * on the earlier ones: an unknown name passes through the bound before it enters a message, and a
 * debug form quotes its text with the same escapes. The tests share no state and can run in any
 * order.
 */
#include <gtest/gtest.h>

#include <array>

#include "tarvex/model/json_error.hpp"
#include "tarvex/model/quoted.hpp"
#include "tarvex/model/terminal_error.hpp"

namespace tarvex::model {
namespace messages_test {

TEST(Messages, NameListForms) {
    const std::array<std::string_view, 1> one{"Spot"};
    const std::array<std::string_view, 2> two{"Buy", "Sell"};
    const std::array<std::string_view, 3> three{"Live", "Replay", "Synth"};
    // The joining words depend on the number of names: one stands alone, two are joined by "or",
    // and three become a comma list after "one of".
    EXPECT_EQ(msg::unknown_variant("x", one), "unknown variant `x`, expected `Spot`");
    EXPECT_EQ(msg::unknown_variant("x", two), "unknown variant `x`, expected `Buy` or `Sell`");
    EXPECT_EQ(msg::unknown_variant("x", three), "unknown variant `x`, expected one of `Live`, `Replay`, `Synth`");
    EXPECT_EQ(msg::unknown_field("k", two), "unknown field `k`, expected `Buy` or `Sell`");
    EXPECT_EQ(msg::elements_in_sequence(1), "1 element in sequence");
    EXPECT_EQ(msg::elements_in_sequence(0), "0 elements in sequence");
    // The second argument is a finished phrase, so a count and a struct description can both serve
    // as the expectation.
    EXPECT_EQ(msg::invalid_length(3, msg::elements_in_sequence(2)), "invalid length 3, expected 2 elements in sequence");
}

TEST(Messages, Descriptions) {
    EXPECT_EQ(describe::floating(1.0), "floating point `1.0`");
    EXPECT_EQ(describe::floating(1e3), "floating point `1000.0`");
    // The sign of negative zero survives, and whole values keep ".0" so that they can't be
    // mistaken for integers.
    EXPECT_EQ(describe::floating(-0.0), "floating point `-0.0`");
    EXPECT_EQ(describe::integer(int64_t{-1}), "integer `-1`");
    EXPECT_EQ(describe::text("7"), "string \"7\"");
    EXPECT_EQ(describe::boolean(false), "boolean `false`");
}

TEST(Quoted, EscapesInvisibleAndCombiningCharacters) {
    struct Case {
        // A std::string is needed here because one row holds a single NUL byte, at which a C
        // string would end.
        std::string text;
        const char* quoted_text;
    };
    for (const auto& [text, expected] : {
             Case{"plain 'x'", "\"plain 'x'\""},
             Case{"a\"b\\c", "\"a\\\"b\\\\c\""},
             Case{"\t\r\n", "\"\\t\\r\\n\""},
             Case{std::string("\0", 1), "\"\\0\""},
             Case{"\x01\x7f", "\"\\u{1}\\u{7f}\""},
             Case{"\xC2\xA0", "\"\\u{a0}\""},
             Case{"\xE3\x80\x80", "\"\\u{3000}\""},
             Case{"e\xCC\x81", "\"e\\u{301}\""},            // combining acute accent
             Case{"\xE2\x80\x8B", "\"\\u{200b}\""},         // zero width space (Cf)
             Case{"\xEE\x80\x80", "\"\\u{e000}\""},         // private use
             Case{"\xF0\x9F\x98\x80 \xC2\xB5", "\"\xF0\x9F\x98\x80 \xC2\xB5\""},
             Case{"\xE2\x80\xA8", "\"\\u{2028}\""},
         }) {
        EXPECT_EQ(model::quoted(text), expected);
    }
}

// Before: a text of a megabyte read where a number was expected gave an error of a megabyte.
TEST(Quoted, TextsFromOutsideAreQuotedWithinTheBound) {
    const std::string ellipsis = "\xE2\x80\xA6";
    const std::string fits(512, 'x');
    const std::string huge(1 << 20, 'X');
    // A two-byte character across the limit is left out whole.
    std::string straddling(511, 'a');
    // The text is now 511 + 2 + 4 = 517 bytes. A cut at byte 512 would fall between the two bytes
    // of the accented letter, so 511 bytes are kept.
    straddling += "\xC3\xA9tail";
    EXPECT_EQ(short_text(fits), fits);
    EXPECT_EQ(short_text(huge), std::string(512, 'X') + ellipsis);
    EXPECT_EQ(short_text(straddling), std::string(511, 'a') + ellipsis);
    // The bound is inclusive: exactly 512 bytes come back whole and without an ellipsis.
    EXPECT_EQ(quoted_short(fits), model::quoted(fits));
    // The ellipsis stands after the closing quote, which keeps it apart from an ellipsis that
    // belongs to the text itself.
    EXPECT_EQ(quoted_short(huge), "\"" + std::string(512, 'X') + "\"" + ellipsis);
    EXPECT_EQ(describe::text(huge), "string \"" + std::string(512, 'X') + "\"" + ellipsis);
    const std::array<std::string_view, 2> two{"Buy", "Sell"};
    EXPECT_EQ(msg::unknown_variant(huge, two), "unknown variant `" + std::string(512, 'X') + ellipsis + "`, expected `Buy` or `Sell`");
    // Sizes are in bytes: the fixed wording, 512 bytes of the name and 3 for the ellipsis in
    // UTF-8.
    EXPECT_EQ(msg::unknown_field(huge, two).size(), std::string("unknown field ``, expected `Buy` or `Sell`").size() + 512 + 3);
}

TEST(TerminalErrorText, DisplayAndDebugForms) {
    EXPECT_EQ(TerminalError::unknown_source(7).display(), "unknown source id: 7");
    EXPECT_EQ(TerminalError::config("x").display(), "invalid config: x");
    // With line and column both 0 the position is left out of the display form.
    EXPECT_EQ(TerminalError::json(JsonError{"bad", 0, 0}).display(), "json error: bad");
    EXPECT_EQ(TerminalError::json(JsonError{"bad", 2, 3}).display(), "json error: bad at line 2 column 3");
    EXPECT_EQ(TerminalError::exchange("rate limited").display(), "exchange error: rate limited");
    EXPECT_EQ(TerminalError::unknown_source(7).debug(), "UnknownSource(7)");
    EXPECT_EQ(TerminalError::command("a\"b").debug(), "Command(\"a\\\"b\")");
}

}  // namespace messages_test
}  // namespace tarvex::model
