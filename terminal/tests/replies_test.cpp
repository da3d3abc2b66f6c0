/*
 * Checks the JSON of two command replies, the indicator catalogue and the replay position. The
 * catalogue is too long to spell out, so its start and end are compared exactly, its rows are
 * counted and a few telling rows are searched for. Adding or changing a kind therefore usually
 * means updating the counts here as well.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "replies.hpp"

namespace tarvex::terminal {
namespace replies_test {

// Counts matches that do not overlap, since each search resumes after the previous match. The
// needle must not be empty: the position would then stay where it is and the loop would not end.
size_t occurrences(std::string_view text, std::string_view needle) {
    size_t count = 0;
    for (size_t at = text.find(needle); at != std::string_view::npos; at = text.find(needle, at + needle.size()))
        ++count;
    return count;
}

TEST(CatalogueReply, ListsEveryKindRowThenProfilesThenBarTypes) {
    const std::string reply = write_catalogue_reply();
    EXPECT_TRUE(reply.starts_with(
        R"({"indicators":[{"kind":"AbandonedBaby","params":[],"needs_reference":false},)"
        R"({"kind":"Abcd","params":[],"needs_reference":false},)"))
        << reply.substr(0, 200);
    // Each indicator row carries this field once, while profile and bar type rows lack it, so the
    // count is the number of indicator kinds.
    EXPECT_EQ(occurrences(reply, R"("needs_reference":)"), 499u);
    EXPECT_EQ(occurrences(reply, R"("needs_reference":true)"), 25u);
    // The two aliases are Bollinger and Macd, both searched for in full below.
    EXPECT_EQ(occurrences(reply, R"("alias_of")"), 2u);
    EXPECT_EQ(occurrences(reply, R"("params":[])"), 168u);
    // The rows cover an alias, a kind that needs a reference, a very small parameter written as
    // 2e-6 and a long parameter list. The last text spans two rows to fix the sort order:
    // AdVolumeLine precedes AdaptiveCci because capitals sort before small letters when compared
    // by byte.
    for (std::string_view row : {
             R"({"kind":"Bollinger","params":[20.0,2.0],"needs_reference":false,"alias_of":"BollingerBands"})",
             R"({"kind":"Macd","params":[12.0,26.0,9.0],"needs_reference":false,"alias_of":"MacdIndicator"})",
             R"({"kind":"Beta","params":[14.0],"needs_reference":true})",
             R"({"kind":"Garch11","params":[2e-6,0.1,0.88],"needs_reference":false})",
             R"({"kind":"Kst","params":[3.0,7.0,14.0,28.0,35.0,42.0,56.0,63.0,70.0],"needs_reference":false})",
             R"({"kind":"AdVolumeLine","params":[],"needs_reference":false},{"kind":"AdaptiveCci")",
         })
        EXPECT_NE(reply.find(row), std::string::npos) << row;
    // The tail fixes the order of the three lists and contains the profile and bar type lists
    // completely. Whole parameters keep a decimal, as in 14.0.
    EXPECT_TRUE(reply.ends_with(
        R"({"kind":"ZigZag","params":[0.02],"needs_reference":false},)"
        R"({"kind":"Zlema","params":[14.0],"needs_reference":false}],)"
        R"("profiles":[{"kind":"DayOfWeekProfile","params":[0.0]},)"
        R"({"kind":"IntradayVolatilityProfile","params":[24.0,0.0]},)"
        R"({"kind":"TimeOfDayReturnProfile","params":[24.0,0.0]},)"
        R"({"kind":"TpoProfile","params":[30.0,50.0]},)"
        R"({"kind":"VolumeByTimeProfile","params":[24.0,0.0]},)"
        R"({"kind":"VolumeProfile","params":[20.0,50.0]}],)"
        R"("bar_types":[{"kind":"DollarBars","params":[50000.0]},{"kind":"ImbalanceBars","params":[5.0]},)"
        R"({"kind":"KagiBars","params":[2.0]},{"kind":"PointAndFigureBars","params":[2.0,3.0]},)"
        R"({"kind":"RangeBars","params":[2.0]},{"kind":"RenkoBars","params":[2.0]},)"
        R"({"kind":"RunBars","params":[3.0]},{"kind":"ThreeLineBreakBars","params":[3.0]},)"
        R"({"kind":"TickBars","params":[2.0]},{"kind":"VolumeBars","params":[500.0]}]})"))
        << reply.substr(reply.size() - 300);
}

TEST(ReplayPositionReply, WritesCursorThenLength) {
    EXPECT_EQ(write_replay_position_reply(0, 0), R"({"cursor":0,"length":0})");
    // The largest 64-bit value must appear digit for digit; passing it through a double would
    // round it up to 18446744073709551616.
    EXPECT_EQ(write_replay_position_reply(5, 18446744073709551615ULL), R"({"cursor":5,"length":18446744073709551615})");
}

}  // namespace replies_test
}  // namespace tarvex::terminal
