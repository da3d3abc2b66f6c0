// A venue that writes a level no book can hold or a trade no market can have: the REST book refuses
// it, the general stream reader and the one-pass scan alike skip its message (the stream loses
// that message alone), and a whole book keeps no empty level. A thin market's empty slot, a side
// of price 0 and size 0, is no level and no fault.
#include "upbit/fixture.hpp"

namespace tarvex::exchanges::upbit {
namespace upbit_impossible_levels_test {

using model::Event;
using model::Side;
using namespace testing;

std::string unit(std::string_view bid_price, std::string_view bid_size, std::string_view ask_price, std::string_view ask_size) {
    return R"({"ask_price":)" + std::string(ask_price) + R"(,"bid_price":)" + std::string(bid_price) + R"(,"ask_size":)" +
           std::string(ask_size) + R"(,"bid_size":)" + std::string(bid_size) + "}";
}

std::string book_message(std::string_view units) {
    return R"({"type":"orderbook","code":"KRW-BTC","timestamp":1676965262225,"orderbook_units":[)" + std::string(units) +
           R"(],"stream_type":"REALTIME"})";
}

std::string book_reply(std::string_view units) {
    return R"([{"market":"KRW-BTC","timestamp":1676965262225,"orderbook_units":[)" + std::string(units) + "]}]";
}

std::string trade_message_of(std::string_view price, std::string_view volume) {
    return R"({"type":"trade","code":"KRW-BTC","trade_timestamp":1676965262139,"trade_price":)" + std::string(price) +
           R"(,"trade_volume":)" + std::string(volume) + R"(,"ask_bid":"ASK","stream_type":"REALTIME"})";
}

std::string written(const std::optional<Event>& event) {
    std::string text;
    if (event) model::append_json(text, *event);
    return text;
}

// What one poll gives after the venue pushed `texts`.
std::vector<Event> polled(const std::vector<std::string>& texts) {
    ScriptedUpbit venue;
    EXPECT_TRUE(venue.adapter->subscribe_order_book(btc_krw));
    for (const std::string& text : texts)
        venue.streams->connections.at(0)->incoming.emplace_back(std::optional<std::string>(text));
    return venue.adapter->poll_events();
}

// Units holding a level no book can hold, on either side, with the text that refuses them.
const std::pair<std::string, std::string_view> impossible_units[] = {
    {unit("0", "1", "101", "1"), "depth price not positive"},
    {unit("-100", "1", "101", "1"), "depth price not positive"},
    {unit("100", "1", R"("0.0")", "1"), "depth price not positive"},
    {unit("100", "-0.5", "101", "1"), "depth quantity negative"},
    {unit("100", "1", "101", R"("-2")"), "depth quantity negative"},
    // A side of price 0 is an empty slot only when its size is 0 too.
    {unit("99", "2", "0", "0.5"), "depth price not positive"},
    {unit("0", "-1", "101", "1"), "depth price not positive"},
    {unit("99", "2", "-0.1", "0"), "depth price not positive"},
    {unit("99", "2", "0", R"("-0.5")"), "depth price not positive"},
};

TEST(UpbitImpossibleLevels, ALevelNoBookCanHoldRefusesTheSnapshotAndSkipsTheMessage) {
    const std::string good = unit("99", "1", "102", "1");
    for (const auto& [bad, text] : impossible_units) {
        const std::string units = good + "," + bad;
        ScriptedUpbit venue;
        venue.reply(book_reply(units));
        EXPECT_EQ(venue.adapter->order_book(btc_krw, 15),
                  std::unexpected(model::ExchangeError::deserialization(std::string(text))))
            << bad;
        EXPECT_EQ(upbit_decode_message(book_message(units)), std::nullopt) << bad;
        EXPECT_EQ(upbit_scan_hot_message(book_message(units)), std::nullopt) << bad;
    }
    // The skipped message is lost alone; the book after it still arrives.
    const auto events = polled({book_message(std::string(impossible_units[0].first)), book_message(good)});
    EXPECT_EQ(events, (std::vector<Event>{Event{model::OrderBookSnapshot{
                          btc_krw, 0, {{dec("99"), dec("1")}}, {{dec("102"), dec("1")}}, 1676965262225}}}));
}

TEST(UpbitImpossibleLevels, AWholeBookKeepsNoLevelOfZeroSize) {
    // The far units of a thin book: a side of zero size is no level.
    const std::string units = unit("100", "0.5", "101", "0") + "," + unit("99", R"("0.000")", "102", "2") + "," +
                              unit("98", "-0", "103", "3") + "," + unit("97", "1", "104", R"("-0")");
    const std::vector<model::BookLevel> bids{{dec("100"), dec("0.5")}, {dec("97"), dec("1")}};
    const std::vector<model::BookLevel> asks{{dec("102"), dec("2")}, {dec("103"), dec("3")}};
    ScriptedUpbit venue;
    venue.reply(book_reply(units));
    EXPECT_EQ(venue.adapter->order_book(btc_krw, 15), (model::OrderBookSnapshot{btc_krw, 0, bids, asks, 1676965262225}));
    const Event book{model::OrderBookSnapshot{btc_krw, 0, bids, asks, 1676965262225}};
    EXPECT_EQ(upbit_decode_message(book_message(units)), book);
    // The one-pass scan gives the same book wherever it takes the text.
    const std::string scanned_units = unit("100", "0.5", "101", "0") + "," + unit("99", R"("0.000")", "102", "2") + "," +
                                      unit("98", "0", "103", "3") + "," + unit("97", "1", "104", R"("-0")");
    const auto scanned = upbit_scan_hot_message(book_message(scanned_units));
    ASSERT_TRUE(scanned);
    EXPECT_EQ(written(scanned), written(upbit_decode_message(book_message(scanned_units))));
    EXPECT_EQ(*scanned, book);
}

// Before: a book with one empty slot side gave no event at all, so a thin market's book was never
// shown, and its REST book was refused.
TEST(UpbitEmptySlots, TheEmptySideOfASlotIsDroppedAndTheRestKeptByEveryReader) {
    const std::string full = unit("100", "1", "101", "1");
    const std::pair<std::string, Event> cases[] = {
        {full + "," + unit("99", "2", "0", "0"),
         Event{model::OrderBookSnapshot{btc_krw, 0, {{dec("100"), dec("1")}, {dec("99"), dec("2")}}, {{dec("101"), dec("1")}},
                                        1676965262225}}},
        {full + "," + unit(R"("0.0")", R"("0")", "102", "3"),
         Event{model::OrderBookSnapshot{btc_krw, 0, {{dec("100"), dec("1")}}, {{dec("101"), dec("1")}, {dec("102"), dec("3")}},
                                        1676965262225}}},
        {full + "," + unit("0", "0.0", R"("0.000")", "0") + "," + unit("0", "0", "0", "0"),
         Event{model::OrderBookSnapshot{btc_krw, 0, {{dec("100"), dec("1")}}, {{dec("101"), dec("1")}}, 1676965262225}}},
        {unit("0", "0", "0", "0"), Event{model::OrderBookSnapshot{btc_krw, 0, {}, {}, 1676965262225}}},
    };
    for (const auto& [units, book] : cases) {
        SCOPED_TRACE(units);
        EXPECT_EQ(upbit_decode_message(book_message(units)), book);
        EXPECT_EQ(upbit_scan_hot_message(book_message(units)), book);
        ScriptedUpbit venue;
        venue.reply(book_reply(units));
        EXPECT_EQ(venue.adapter->order_book(btc_krw, 15), std::get<model::OrderBookSnapshot>(book.value));
        EXPECT_EQ(polled({book_message(units)}), std::vector<Event>{book});
    }
    // A side of price 0 with a size, or with a negative value, stays refused (impossible_units).
}

TEST(UpbitImpossibleLevels, ATradeNoMarketCanHaveSkipsTheMessageInBothReaders) {
    for (const auto& [price, volume] : std::initializer_list<std::pair<std::string_view, std::string_view>>{
             {"0", "1"}, {"-100", "1"}, {R"("0.0")", "1"}, {"100", "0"}, {"100", "-0"}, {"100", R"("-0.5")"}, {"100", "0.0"}}) {
        const std::string text = trade_message_of(price, volume);
        EXPECT_EQ(upbit_decode_message(text), std::nullopt) << text;
        EXPECT_EQ(upbit_scan_hot_message(text), std::nullopt) << text;
    }
    const auto events = polled({trade_message_of("0", "1"), trade_message_of("31883000", "0.5")});
    EXPECT_EQ(events, (std::vector<Event>{Event{model::TradePrint{btc_krw, dec("31883000"), dec("0.5"), Side::Sell, 1676965262139}}}));
}

}  // namespace upbit_impossible_levels_test
}  // namespace tarvex::exchanges::upbit
