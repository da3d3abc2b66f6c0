// The one-pass reading of spot trades and futures book updates gives the general reader's
// events, and leaves every text outside the venue's usual form to it.
#include "gate/fixture.hpp"

namespace tarvex::exchanges::gate {
namespace gate_stream_scan_test {

using namespace testing;

const SymbolMap& symbols() {
    static const SymbolMap map = symbol_map({{"BTC_USDT", btc_usdt}});
    return map;
}

std::string written(const std::vector<model::Event>& events) {
    std::string text;
    for (const model::Event& event : events) model::append_json(text, event);
    return text;
}

TEST(GateStreamScan, TheHotMessagesReadAsTheGeneralReaderReadsThem) {
    const std::string spaced = R"( { "channel" : "spot.trades" , "event" : "update" , "result" : { "currency_pair" : "ETH_USDT" ,)"
                               R"( "price" : "1.50" , "amount" : "2" , "side" : "buy" , "create_time_ms" : 17 } } )";
    for (std::string_view text :
         std::vector<std::string_view>{spot_trade_message, spot_trade_ms_message, futures_book_message, spaced}) {
        auto scanned = gate_scan_hot_message(text, symbols());
        ASSERT_TRUE(scanned) << text;
        auto general = gate_decode_message(text, symbols(), {});
        ASSERT_TRUE(general);
        // Decimals at their scale alike.
        EXPECT_EQ(written({*scanned}), written(*general)) << text;
    }
}

TEST(GateStreamScan, EverythingElseGoesToTheGeneralReader) {
    for (std::string_view text : std::vector<std::string_view>{
             spot_ticker_message, spot_book_message, futures_trades_message,
             // the result before its channel, a repeated key, a nested value, a side it does not know
             R"({"event":"update","result":{"currency_pair":"BTC_USDT","price":"1","amount":"1","side":"buy"},"channel":"spot.trades"})",
             R"({"event":"update","channel":"spot.trades","result":{"currency_pair":"BTC_USDT","price":"1","price":"2","amount":"1","side":"buy"}})",
             R"({"event":"update","channel":"spot.trades","result":{"currency_pair":"BTC_USDT","price":"1","amount":"1","side":"buy","x":{}}})",
             R"({"event":"update","channel":"spot.trades","result":{"currency_pair":"BTC_USDT","price":"1","amount":"1","side":"BUY"}})",
             R"({"event":"subscribe","channel":"spot.trades","result":{"status":"success"}})",
             R"({"event":"update","channel":"futures.order_book_update","result":{"s":"BTC_USDT","U":-1,"u":2,"b":[],"a":[]}})",
             R"({"event":"update","channel":"futures.order_book_update","result":{"s":"BTC_USDT","b":[{"p":"1","s":1.5}],"a":[]}})",
             R"({"event":"update","channel":"futures.order_book_update","result":{"s":"BTC_USDT","b":[{"p":1,"s":1}],"a":[]}})",
             R"({"event":"update","channel":"futures.order_book_update","result":{"U":1,"u":2}})", "[]", "",
             R"({"event":"update","channel":"spot.trades","result":{"currency_pair":"BTC_USDT","price":"1","amount":"1","side":"buy"}} x)"}) {
        EXPECT_FALSE(gate_scan_hot_message(text, symbols())) << text;
    }
}

// A futures level's size reads one way in the REST book, the general reader and the scan: a
// text or an integer, -0 among them (a zero size); a negative size is a level no book can hold,
// and any other form is no size. Neither is a level: the REST book and the stream's update are
// refused (before, the stream passed the row over). A zero size removes a level in a delta and
// is no level in a snapshot.
TEST(GateStreamScan, EveryReaderTakesAFuturesSizeByOneRule) {
    struct Case {
        std::string_view size;
        std::optional<std::string_view> quantity;  // none: no level
    };
    const Case cases[] = {{"95", "95"},  {"-5", {}},      {"-0", "0"},   {"0", "0"},   {"\"-5\"", {}}, {"\"-5.5\"", {}},
                          {"\"-0\"", "0"}, {"\"7\"", "7"}, {"1.5", {}}, {"true", {}}, {"\"x\"", {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        const std::string level = R"({"p":"54672.1","s":)" + std::string(c.size) + "}";
        const std::string message =
            R"({"event":"update","channel":"futures.order_book_update","result":{"s":"BTC_USDT","U":1,"u":2,"t":3,"b":[)" +
            level + R"(],"a":[]}})";
        auto general = gate_decode_message(message, symbols(), {});
        ScriptedGate venue(model::MarketKind::UsdMFutures);
        venue.reply(R"({"id":1,"bids":[)" + level + R"(],"asks":[]})");
        auto book = venue.adapter->order_book(btc_usdt, 1);
        if (!c.quantity) {
            EXPECT_FALSE(general);
            EXPECT_FALSE(book);
            EXPECT_FALSE(gate_scan_hot_message(message, symbols()));
            continue;
        }
        ASSERT_TRUE(general);
        ASSERT_EQ(general->size(), 1u);
        const auto& bids = std::get<model::BookDelta>(general->front().value).bids;
        const model::BookLevel expected{dec("54672.1"), dec(*c.quantity)};
        EXPECT_EQ(bids, std::vector<model::BookLevel>{expected});
        ASSERT_TRUE(book) << book.error().to_string();
        EXPECT_EQ(book->bids, expected.quantity.is_zero() ? std::vector<model::BookLevel>{}
                                                          : std::vector<model::BookLevel>{expected});
        if (auto scanned = gate_scan_hot_message(message, symbols())) {
            EXPECT_EQ(written({*scanned}), written(*general));
        }
    }
}

}  // namespace gate_stream_scan_test
}  // namespace tarvex::exchanges::gate
