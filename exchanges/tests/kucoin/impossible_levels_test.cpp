// Trades and book levels that cannot exist, in every reader: a trade whose price or size is not
// above zero, a level whose price is not above zero or whose size is negative. Each reader
// refuses them as it refuses what does not read, the one-pass scan leaves them to the general
// reader, and a zero size still removes a level from a book and is no level of a snapshot.
#include "kucoin/fixture.hpp"

namespace tarvex::exchanges::kucoin {
namespace kucoin_impossible_levels_test {

using model::BookLevel;
using model::MarketKind;
using namespace testing;

const SymbolMap& impossible_symbols() {
    static const SymbolMap map = symbol_map({{"BTC-USDT", btc_usdt}, {"XBTUSDTM", btc_usdt}});
    return map;
}

std::string impossible_message(std::string_view topic, std::string_view data) {
    return R"({"type":"message","topic":")" + std::string(topic) + R"(","data":)" + std::string(data) + "}";
}

std::string match(std::string_view price, std::string_view size) {
    return impossible_message("/market/match:BTC-USDT", R"({"sequence":"1545896669145","type":"match","symbol":"BTC-USDT","side":"buy","price":")" +
                                                            std::string(price) + R"(","size":")" + std::string(size) +
                                                            R"(","time":"1545913818099033203"})");
}
std::string execution(std::string_view price, std::string_view size) {
    return impossible_message("/contractMarket/execution:XBTUSDTM", R"({"symbol":"XBTUSDTM","sequence":1697,"side":"sell","size":)" +
                                                                        std::string(size) + R"(,"price":")" + std::string(price) +
                                                                        R"(","ts":1731898619520123456})");
}
std::string level2(std::string_view bids) {
    return impossible_message("/market/level2:BTC-USDT", R"({"changes":{"asks":[],"bids":)" + std::string(bids) +
                                                             R"(},"sequenceEnd":14103847,"sequenceStart":14103844,"symbol":"BTC-USDT","time":1663747970273})");
}
std::string contract_change(std::string_view change) {
    return impossible_message("/contractMarket/level2:XBTUSDTM", R"({"sequence":18,"change":")" + std::string(change) +
                                                                     R"(","timestamp":1551770400000})");
}

// Before: a trade of price 0 or size 0 and a level of negative size were delivered as read.
TEST(KucoinImpossibleLevels, TradesThatCannotHaveHappenedFailTheirMessage) {
    const std::pair<std::string, std::string_view> cases[] = {
        {match("0", "0.01"), "trade price not positive"},
        {match("-0.082", "0.01"), "trade price not positive"},
        {match("0.082", "0"), "trade quantity not positive"},
        {match("0.082", "-0.00"), "trade quantity not positive"},
        {match("0.082", "-1"), "trade quantity not positive"},
        {execution("0", "2"), "trade price not positive"},
        {execution("23456.5", "0"), "trade quantity not positive"},
        {execution("23456.5", "-2"), "trade quantity not positive"},
    };
    for (const auto& [text, reason] : cases) {
        EXPECT_EQ(kucoin_decode_message(text, impossible_symbols(), {}),
                  std::unexpected(model::ExchangeError::deserialization(std::string(reason))))
            << text;
        EXPECT_FALSE(kucoin_scan_hot_message(text, impossible_symbols())) << text;
    }
    // The same messages with a trade that can have happened read, and the scan agrees.
    auto read = kucoin_decode_message(match("0.082", "0.01"), impossible_symbols(), {});
    ASSERT_TRUE(read && *read);
    EXPECT_EQ(kucoin_scan_hot_message(match("0.082", "0.01"), impossible_symbols()), **read);
    EXPECT_TRUE(kucoin_decode_message(execution("23456.5", "2"), impossible_symbols(), {}));
}

TEST(KucoinImpossibleLevels, LevelsNoBookCanHoldAreRefusedInEveryStreamReader) {
    const std::pair<std::string, std::string_view> refused[] = {
        {level2(R"([["0","0.15688","14103847"]])"), "depth price not positive"},
        {level2(R"([["-18891.9","0.15688","14103847"]])"), "depth price not positive"},
        {level2(R"([["18891.9","-0.15688","14103847"]])"), "depth quantity negative"},
    };
    for (const auto& [text, reason] : refused) {
        EXPECT_EQ(kucoin_decode_message(text, impossible_symbols(), {}),
                  std::unexpected(model::ExchangeError::deserialization(std::string(reason))))
            << text;
        EXPECT_FALSE(kucoin_scan_hot_message(text, impossible_symbols())) << text;
    }
    // A zero size, -0 too, removes its level; both readers give it.
    for (std::string_view zero : {"0", "-0"}) {
        const std::string text = level2(R"([["18891.9",")" + std::string(zero) + R"(","14103847"]])");
        auto read = kucoin_decode_message(text, impossible_symbols(), {});
        ASSERT_TRUE(read && *read) << text;
        const auto& bids = std::get<model::BookDelta>((*read)->value).bids;
        ASSERT_EQ(bids.size(), 1u);
        EXPECT_TRUE(bids[0].quantity.is_zero());
        EXPECT_EQ(kucoin_scan_hot_message(text, impossible_symbols()), **read);
    }
    // A futures change that cannot be a level is refused, as one that does not read.
    for (std::string_view change : {"0,buy,83", "-5000.0,sell,83", "5000.0,sell,-83"}) {
        EXPECT_EQ(kucoin_decode_message(contract_change(change), impossible_symbols(), {}),
                  std::unexpected(model::ExchangeError::deserialization("unreadable change \"" + std::string(change) + "\"")))
            << change;
        EXPECT_FALSE(kucoin_parse_change(change)) << change;
    }
    auto removal = kucoin_decode_message(contract_change("5000.0,sell,0"), impossible_symbols(), {});
    ASSERT_TRUE(removal && *removal);
    EXPECT_EQ(std::get<model::BookDelta>((*removal)->value).asks, (std::vector<BookLevel>{{dec("5000.0"), dec("0")}}));
}

// A REST book refuses a level no book can hold, and keeps no level of zero size.
TEST(KucoinImpossibleLevels, RestBooksRefuseImpossibleLevelsAndDropEmptyOnes) {
    struct Case {
        MarketKind market;
        std::string data;
        std::string_view reason;
    };
    const Case refused[] = {
        {MarketKind::Spot, R"({"sequence":"1","bids":[["0","1"]],"asks":[]})", "depth price not positive"},
        {MarketKind::Spot, R"({"sequence":"1","bids":[],"asks":[["66976.5","-0.05"]]})", "depth quantity negative"},
        {MarketKind::UsdMFutures, R"({"sequence":1,"bids":[[-66967.1,13]],"asks":[]})", "depth price not positive"},
        {MarketKind::UsdMFutures, R"({"sequence":1,"bids":[],"asks":[[66968,-2]]})", "depth quantity negative"},
    };
    for (const Case& c : refused) {
        ScriptedKucoin venue(c.market);
        venue.rest->reply(200, ok(c.data));
        EXPECT_EQ(failure_of(venue.adapter->order_book(btc_usdt, 20)), model::ExchangeError::deserialization(std::string(c.reason)))
            << c.data;
    }
    ScriptedKucoin spot;
    spot.rest->reply(200, ok(R"({"time":1729176273859,"sequence":"14610502970","bids":[["66976.4","0.69109872"],["66976.3","0"]],"asks":[["66976.5","-0"],["66976.8","0.0005"]]})"));
    EXPECT_EQ(spot.adapter->order_book(btc_usdt, 20),
              (model::OrderBookSnapshot{btc_usdt, 14610502970, {{dec("66976.4"), dec("0.69109872")}},
                                        {{dec("66976.8"), dec("0.0005")}}, 1729176273859}));
    ScriptedKucoin futures(MarketKind::UsdMFutures);
    futures.rest->reply(200, ok(R"({"symbol":"XBTUSDTM","sequence":1697895963339,"asks":[[66968,0],[66969.5,1]],"bids":[[66967.1,13]],"ts":1729168101216000000})"));
    EXPECT_EQ(futures.adapter->order_book(btc_usdt, 20),
              (model::OrderBookSnapshot{btc_usdt, 1697895963339, {{dec("66967.1"), dec("13")}},
                                        {{dec("66969.5"), dec("1")}}, 1729168101216}));
}

}  // namespace kucoin_impossible_levels_test
}  // namespace tarvex::exchanges::kucoin
