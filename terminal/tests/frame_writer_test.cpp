/*
 * Compares the JSON text of frames and fields with exact strings, so key order, number form and
 * commas are all pinned. Several cases build one frame struct, wrap it through one_panel and
 * compare the whole text; the last one writes fields one at a time through a JsonSink. Two kinds
 * of absence are kept apart: some optional members lose their key, others are written as null, as
 * are numbers that are not finite.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tarvex/terminal/frame_writer.hpp"
#include "tarvex/terminal/panel.hpp"

namespace tarvex::terminal {
namespace frame_writer_test {

// Takes the frame by value and moves it into a list of one, so a test can pass a specific frame
// type, then change its own copy and write it again.
std::string one_panel(PanelFrame::Variant frame) {
    std::vector<PanelFrame> frames;
    frames.push_back(PanelFrame{std::move(frame)});
    return write_frame_text(frames);
}

TEST(FrameWriterTest, NoPanelsIsAnEmptyList) { EXPECT_EQ(write_frame_text({}), R"x({"panels":[]})x"); }

TEST(FrameWriterTest, EscapesLabelsAndWritesEveryOtherByteAsItIs) {
    ProfileFrame frame;
    frame.symbol = "A/B";
    frame.profiles.push_back({"q\"b\\n\nt\tc\x01\x7f\xc3\xa9", {}, std::nullopt, std::nullopt});
    EXPECT_EQ(one_panel(frame), "{\"panels\":[{\"panel\":\"profile\",\"symbol\":\"A/B\",\"profiles\":[{\"label\":"
                                "\"q\\\"b\\\\n\\nt\\tc\\u0001\x7f\xc3\xa9\",\"bins\":[]}]}]}");
}

TEST(FrameWriterTest, ProfileBoundsAreLeftOutWhenAbsent) {
    ProfileFrame frame;
    frame.symbol = "A/B";
    // NaN in bins must become null to keep its place, while a missing price range drops both keys.
    frame.profiles.push_back({"VolumeProfile(2,2)", {1.0, NAN}, 10.0, 12.5});
    frame.profiles.push_back({"DayOfWeekProfile(0)", {0.5}, std::nullopt, std::nullopt});
    EXPECT_EQ(one_panel(frame),
              R"x({"panels":[{"panel":"profile","symbol":"A/B","profiles":[)x"
              R"x({"label":"VolumeProfile(2,2)","bins":[1.0,null],"price_low":10.0,"price_high":12.5},)x"
              R"x({"label":"DayOfWeekProfile(0)","bins":[0.5]}]}]})x");
}

TEST(FrameWriterTest, ChartWithoutFormingCandleLeavesTheKeyOut) {
    ChartFrame chart;
    chart.symbol = "BTC/USDT";
    chart.last = 101.5;
    chart.series = {100.0, 101.5};
    chart.bars = {model::Candle{1, 2, 0.5, 1.5, 10, -60000}};
    // The three rows cover a value with no fields, a value that is absent and written as null, and
    // an infinite field, whose name stays with a null value.
    chart.indicators.push_back({"Sma(2)", 100.75, {}, {100.75}});
    chart.indicators.push_back({"Macd", std::nullopt, {}, {}});
    chart.indicators.push_back({"Bands", 1.0, {{"upper", INFINITY}, {"lower", 0.25}}, {1.0}});
    EXPECT_EQ(one_panel(chart),
              R"x({"panels":[{"panel":"chart","symbol":"BTC/USDT","last":101.5,"series":[100.0,101.5],)x"
              R"x("bars":[{"open":1.0,"high":2.0,"low":0.5,"close":1.5,"volume":10.0,"timestamp":-60000}],)x"
              R"x("indicators":[{"name":"Sma(2)","value":100.75,"fields":[],"series":[100.75]},)x"
              R"x({"name":"Macd","value":null,"fields":[],"series":[]},)x"
              R"x({"name":"Bands","value":1.0,"fields":[{"name":"upper","value":null},{"name":"lower","value":0.25}],)x"
              R"x("series":[1.0]}]}]})x");
    // The same chart is written again, so only the added forming key and the emptied indicator
    // list differ from the text above.
    chart.forming = model::Candle{3, 3, 3, 3, 0, 60000};
    chart.indicators.clear();
    EXPECT_EQ(one_panel(chart),
              R"x({"panels":[{"panel":"chart","symbol":"BTC/USDT","last":101.5,"series":[100.0,101.5],)x"
              R"x("bars":[{"open":1.0,"high":2.0,"low":0.5,"close":1.5,"volume":10.0,"timestamp":-60000}],)x"
              R"x("forming":{"open":3.0,"high":3.0,"low":3.0,"close":3.0,"volume":0.0,"timestamp":60000},)x"
              R"x("indicators":[]}]})x");
}

TEST(FrameWriterTest, BarsCarryVolumeOnlyWhenTheKindHasOne) {
    BarsFrame frame;
    frame.symbol = "A/B";
    // The volume comes first in the struct but last in the text, after direction, and its key is
    // dropped when it is absent.
    BarStreamRow renko{"RenkoBars(2)", {indicators::Bar{std::nullopt, 100, 102, 100, 102, 1}}};
    BarStreamRow volume{"VolumeBars(500)", {indicators::Bar{600.0, 1, 2, 0.5, 0.75, -1}}};
    frame.streams = {renko, volume};
    EXPECT_EQ(one_panel(frame),
              R"x({"panels":[{"panel":"bars","symbol":"A/B","streams":[)x"
              R"x({"label":"RenkoBars(2)","bars":[{"open":100.0,"high":102.0,"low":100.0,"close":102.0,"direction":1}]},)x"
              R"x({"label":"VolumeBars(500)","bars":[{"open":1.0,"high":2.0,"low":0.5,"close":0.75,"direction":-1,)x"
              R"x("volume":600.0}]}]}]})x");
}

TEST(FrameWriterTest, WatchlistWritesSourceIdsInFull) {
    WatchlistFrame frame;
    // 4294967295 is the largest uint32_t; a signed 32-bit conversion would print -1.
    frame.rows.push_back({4294967295u, "ETH/USDT", 110, 109.5, 110.5, 7, 10});
    EXPECT_EQ(one_panel(frame), R"x({"panels":[{"panel":"watchlist","rows":[{"source":4294967295,"symbol":"ETH/USDT",)x"
                                R"x("last":110.0,"bid":109.5,"ask":110.5,"volume":7.0,"change":10.0}]}]})x");
}

TEST(FrameWriterTest, PanelsAreSeparatedInLayoutOrder) {
    std::vector<PanelFrame> frames;
    BookFrame book;
    book.symbol = "A/B";
    // No asks and no spread are set: the side becomes an empty list and the spread null.
    book.bids = {{99.5, 2}};
    frames.push_back({book});
    TapeFrame tape;
    tape.symbol = "A/B";
    tape.prints = {{100, 0.5, "sell", -5}};
    frames.push_back({tape});
    frames.push_back({FootprintFrame{"A/B", {{100, 1, 0}}}});
    EXPECT_EQ(write_frame_text(frames),
              R"x({"panels":[{"panel":"book","symbol":"A/B","bids":[{"price":99.5,"quantity":2.0}],"asks":[],)x"
              R"x("spread":null},{"panel":"tape","symbol":"A/B","prints":[{"price":100.0,"quantity":0.5,)x"
              R"x("side":"sell","timestamp":-5}]},{"panel":"footprint","symbol":"A/B","levels":[)x"
              R"x({"price":100.0,"buy":1.0,"sell":0.0}]}]})x");
}

TEST(FieldWritersTest, ReplyAndEventFields) {
    std::string out;
    JsonSink object(out);
    // The braces are appended by hand to the string the sink writes to, so they must surround the
    // field calls; the commas between fields come from those calls.
    out += '{';
    write_u64_field(object, "cursor", 5);
    write_opt_str_field(object, "alias_of", std::nullopt);
    // A Decimal is written as a quoted string with its trailing zero kept, 1.50 and not 1.5,
    // whereas params are doubles and print as bare numbers such as 20.0.
    write_opt_decimal_field(object, "price", *model::Decimal::parse("1.50"));
    write_opt_decimal_field(object, "average_price", std::nullopt);
    write_symbol_field(object, model::Symbol{"BTC", "US\"D"});
    const double params[] = {20, 2.5};
    const KindParams rows[] = {{"VolumeProfile", params}};
    write_kind_params_list_field(object, "profiles", rows);
    const model::BookLevel levels[] = {{*model::Decimal::parse("1.0"), *model::Decimal::parse("2")}};
    write_decimal_levels_field(object, "bids", levels);
    out += '}';
    EXPECT_EQ(out, R"x({"cursor":5,"alias_of":null,"price":"1.50","average_price":null,)x"
                   R"x("symbol":{"base":"BTC","quote":"US\"D"},"profiles":[{"kind":"VolumeProfile","params":[20.0,2.5]}],)x"
                   R"x("bids":[{"price":"1.0","quantity":"2"}]})x");
}

}  // namespace frame_writer_test
}  // namespace tarvex::terminal
