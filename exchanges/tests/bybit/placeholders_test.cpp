// A book row of price and size both zero stands for no level: every book reader passes over it
// and keeps the other rows of its message, the one-pass reading and the general one alike, while
// a row no book can hold still costs its message.
#include "bybit/fixture.hpp"

namespace tarvex::exchanges::bybit {
namespace bybit_placeholders_test {

using model::Event;
using namespace testing;

TEST(BybitPlaceholders, ABookRowOfPriceAndSizeZeroIsPassedOverInBothReadings) {
    const model::BookLevel bid{dec("16493.50"), dec("0.006")};
    const model::BookLevel ask{dec("16611.00"), dec("0.029")};
    const model::BookLevel gone{dec("16612.00"), dec("0")};
    struct Case {
        std::string_view type;
        std::string_view rows;
        Event event;
    };
    const Case cases[] = {
        {"snapshot", R"("b":[["0","0"],["16493.50","0.006"]],"a":[["16611.00","0.029"],["0.00","0.000"]])",
         Event{model::OrderBookSnapshot{btc_usdt, 18521290, {bid}, {ask}, 1672304484978}}},
        {"delta", R"("b":[["16493.50","0.006"],["-0","0"]],"a":[["0","-0"],["16611.00","0.029"],["16612.00","0"]])",
         Event{model::BookDelta{btc_usdt, 18521290, 18521290, {bid}, {ask, gone}, 1672304484978}}},
        // A message of nothing but placeholders still moves the book on, changing no level.
        {"delta", R"("b":[["0","0"]],"a":[])", Event{model::BookDelta{btc_usdt, 18521290, 18521290, {}, {}, 1672304484978}}},
    };
    const SymbolMap symbols = symbol_map({{"BTCUSDT", btc_usdt}});
    for (const Case& c : cases) {
        for (const bool ts_first : {false, true}) {
            const std::string text = book_stream_message(c.type, 18521290, c.rows, ts_first);
            SCOPED_TRACE(text);
            // The reading the message takes: the one-pass scan for the usual form only.
            EXPECT_EQ(bybit_scan_hot_message(text, symbols).has_value(), !ts_first);
            ScriptedBybit venue;
            ASSERT_TRUE(venue.adapter->subscribe_order_book(btc_usdt));
            venue.streams->connections.at(0)->incoming.push_back(std::optional<std::string>(text));
            EXPECT_EQ(venue.adapter->poll_events(), std::vector<Event>{c.event});
        }
    }
}

TEST(BybitPlaceholders, TheRestBookPassesOverAPlaceholderRow) {
    ScriptedBybit venue;
    venue.ok(R"({"s":"BTCUSDT","a":[["0","0"],["16638.64","0.008479"]],"b":[["16638.27","0.305749"],["0.0","-0"]],"ts":5,"u":6})");
    EXPECT_EQ(venue.adapter->order_book(btc_usdt, 50),
              (model::OrderBookSnapshot{btc_usdt, 6, {{dec("16638.27"), dec("0.305749")}}, {{dec("16638.64"), dec("0.008479")}}, 5}));
}

// Next to a placeholder: a zero price with a size, or a negative value on either side, is no
// level any book holds, and loses the whole message in every reader.
TEST(BybitPlaceholders, RowsNoBookCanHoldStayRefused) {
    const std::pair<std::string_view, std::string_view> rows[] = {
        {R"([["0","1"]])", "depth price not positive"},
        {R"([["-1","0"]])", "depth price not positive"},
        {R"([["0","-1"]])", "depth price not positive"},
        {R"([["1","-1"]])", "depth quantity negative"},
    };
    const SymbolMap symbols = symbol_map({{"BTCUSDT", btc_usdt}});
    for (const auto& [row, error] : rows) {
        SCOPED_TRACE(row);
        const model::ExchangeError refused = model::ExchangeError::deserialization(std::string(error));
        for (std::string_view type : {"snapshot", "delta"}) {
            const std::string text = book_stream_message(type, 18521290, R"("b":[["16493.50","0.006"]],"a":)" + std::string(row));
            EXPECT_FALSE(bybit_scan_hot_message(text, symbols));
            EXPECT_EQ(failure_of(bybit_decode_message(text, symbols)), refused);
        }
        ScriptedBybit venue;
        venue.ok(R"({"u":1,"b":[["16638.27","0.3"]],"a":)" + std::string(row) + "}");
        EXPECT_EQ(failure_of(venue.adapter->order_book(btc_usdt, 50)), refused);
    }
}

}  // namespace bybit_placeholders_test
}  // namespace tarvex::exchanges::bybit
