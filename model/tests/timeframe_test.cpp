/*
 * Checks how a timeframe text turns into milliseconds and which message each rejected text gives.
 * Both tests run a table through parse_timeframe, one for accepted texts and one for failures. The
 * failures also fix the order of the checks: outer white space is ignored, then the unit is
 * judged, then the count, then its sign, and last whether the product fits in int64_t.
 */
#include <gtest/gtest.h>

#include "tarvex/model/timeframe.hpp"

namespace tarvex::model {
namespace timeframe_test {

TEST(Timeframe, ReadsCountsAndUnits) {
    struct Case {
        const char* text;
        int64_t ms;
    };
    // The literal before "1s" is split because a hex escape would otherwise take the 1 as a
    // further digit. The last two cases are the largest counts that fit: one more day than
    // 106751991167 would pass the int64_t limit of 9223372036854775807.
    for (auto [text, ms] : {Case{"1m", 60000}, Case{"15s", 15000}, Case{"4h", 14400000}, Case{"1d", 86400000},
                            Case{"+2d", 172800000}, Case{"007m", 420000}, Case{" 4h\n", 14400000},
                            Case{"90m", 5400000}, Case{"5m\xE3\x80\x80", 300000}, Case{"\xC2\xA0" "1s", 1000},
                            Case{"9223372036854775s", 9223372036854775000}, Case{"106751991167d", 9223372036828800000}}) {
        auto r = parse_timeframe(text);
        // ASSERT leaves the test at the first failure, so the result is not dereferenced when it
        // holds an error.
        ASSERT_TRUE(r) << text << ": " << r.error().display();
        EXPECT_EQ(*r, ms) << text;
    }
}

TEST(Timeframe, FailureTexts) {
    struct Case {
        const char* text;
        const char* message;
    };
    // "0x" is blamed on its unit although its count is zero too. 9223372036854775808 does not fit
    // in int64_t and is a bad count, while 9223372036854776 fits but overflows once multiplied by
    // 1000. Messages quote the text untrimmed, with tabs and U+3000 escaped.
    for (auto [text, message] : {
             Case{"5\xE3\x80\x80m", "invalid timeframe: \"5\\u{3000}m\""},
             Case{"", "invalid timeframe: \"\""},
             Case{"   ", "invalid timeframe: \"   \""},
             Case{"5\xC2\xB5s", "invalid timeframe: \"5\xC2\xB5s\""},
             Case{"5M", "invalid timeframe unit \"M\" in \"5M\" (expected s, m, h or d)"},
             Case{"1w", "invalid timeframe unit \"w\" in \"1w\" (expected s, m, h or d)"},
             Case{" 5x ", "invalid timeframe unit \"x\" in \" 5x \" (expected s, m, h or d)"},
             Case{"0x", "invalid timeframe unit \"x\" in \"0x\" (expected s, m, h or d)"},
             Case{"m", "invalid timeframe count \"\" in \"m\" (expected a positive integer)"},
             Case{"1.5h", "invalid timeframe count \"1.5\" in \"1.5h\" (expected a positive integer)"},
             Case{"5 m", "invalid timeframe count \"5 \" in \"5 m\" (expected a positive integer)"},
             Case{"+m", "invalid timeframe count \"+\" in \"+m\" (expected a positive integer)"},
             Case{"-m", "invalid timeframe count \"-\" in \"-m\" (expected a positive integer)"},
             Case{"5\tm", "invalid timeframe count \"5\\t\" in \"5\\tm\" (expected a positive integer)"},
             Case{"9223372036854775808s",
                  "invalid timeframe count \"9223372036854775808\" in \"9223372036854775808s\" (expected a positive integer)"},
             Case{"0s", "invalid timeframe \"0s\": the count must be positive"},
             Case{"-3m", "invalid timeframe \"-3m\": the count must be positive"},
             Case{"-0m", "invalid timeframe \"-0m\": the count must be positive"},
             Case{"9223372036854776s", "invalid timeframe \"9223372036854776s\": duration overflows"},
             Case{"106751991168d", "invalid timeframe \"106751991168d\": duration overflows"},
         }) {
        auto r = parse_timeframe(text);
        ASSERT_FALSE(r) << text;
        EXPECT_EQ(r.error().index(), 0u);
        // The shared prefix is added here, so the table holds just the part that differs.
        EXPECT_EQ(r.error().display(), std::string("invalid config: ") + message) << text;
    }
}

}  // namespace timeframe_test
}  // namespace tarvex::model
