// The USD-M live streams on the venue's two paths: depth and book tickers on the public
// connection, trades and tickers on the market connection, each opened when its first stream is
// subscribed and restored on its own; the testnet's one connection; the user data's path.
#include <algorithm>

#include "binance/fixture.hpp"

namespace tarvex::exchanges::binance {
namespace binance_usdm_streams_test {

using exchanges::testing::ConnectionScript;
using model::Event;
using model::MarketKind;
using namespace testing;

const Event disconnected{Event::Disconnected{}};
const Event reconnected{Event::Reconnected{}};
const model::Symbol eth_usdt{"ETH", "USDT"};
constexpr std::string_view public_url = "wss://futures.stream.test/public/ws";
constexpr std::string_view market_url = "wss://futures.stream.test/market/ws";

std::string request(std::string_view method, std::string_view streams, uint64_t id) {
    return R"({"method":")" + std::string(method) + R"(","params":[)" + std::string(streams) + R"(],"id":)" +
           std::to_string(id) + "}";
}

class BinanceUsdMStreams : public ::testing::Test {
protected:
    BinanceAdapter& adapter() { return *venue_.adapter; }
    ConnectionScript& latest_at(std::string_view url) { return testing::latest_at(*venue_.streams, url); }
    void subscribe_all(const model::Symbol& symbol) {
        ASSERT_TRUE(adapter().subscribe_trades(symbol));
        ASSERT_TRUE(adapter().subscribe_order_book(symbol));
        ASSERT_TRUE(adapter().subscribe_ticker(symbol));
    }

    ScriptedBinance venue_{config_for(MarketKind::UsdMFutures)};
};

TEST_F(BinanceUsdMStreams, EachPathIsOpenedWithItsFirstStreamAndSentOnlyItsOwn) {
    ASSERT_TRUE(adapter().subscribe_order_book(btc_usdt));
    // A market that asks for its book alone opens the public path alone.
    EXPECT_EQ(venue_.streams->urls, std::vector<std::string>{std::string(public_url)});
    EXPECT_FALSE(BinanceAdapterAccess::market_connected(adapter()));
    ASSERT_TRUE(adapter().subscribe_trades(btc_usdt));
    ASSERT_TRUE(adapter().subscribe_ticker(btc_usdt));
    EXPECT_EQ(venue_.streams->urls, (std::vector<std::string>{std::string(public_url), std::string(market_url)}));
    EXPECT_EQ(latest_at(public_url).sent, (std::vector<std::string>{request("SUBSCRIBE", R"("btcusdt@depth")", 1),
                                                                    request("SUBSCRIBE", R"("btcusdt@bookTicker")", 2)}));
    EXPECT_EQ(latest_at(market_url).sent, (std::vector<std::string>{request("SUBSCRIBE", R"("btcusdt@trade")", 1),
                                                                    request("SUBSCRIBE", R"("btcusdt@ticker")", 2)}));
    EXPECT_EQ(BinanceAdapterAccess::subscriptions(adapter()), (std::vector<std::string>{"btcusdt@depth", "btcusdt@bookTicker"}));
    EXPECT_EQ(BinanceAdapterAccess::market_subscriptions(adapter()),
              (std::vector<std::string>{"btcusdt@trade", "btcusdt@ticker"}));
}

// Both connections count in the address's connection attempts: with room for one, the second
// path opens at the first poll the venue's window allows.
TEST(BinanceUsdMConnects, BothPathsCountInTheAddresssAttempts) {
    ScriptedBinance venue(config_for(MarketKind::UsdMFutures), test_credentials(), true,
                          std::make_shared<AddressBudget>(TextWindow{1, 60'000}));
    ASSERT_TRUE(venue.adapter->subscribe_order_book(btc_usdt));
    ASSERT_TRUE(venue.adapter->subscribe_trades(btc_usdt));
    EXPECT_EQ(venue.streams->urls, std::vector<std::string>{std::string(public_url)});
    *venue.now += 59'999;
    (void)venue.adapter->poll_events();
    EXPECT_EQ(venue.streams->urls.size(), 1u);
    *venue.now += 1;
    (void)venue.adapter->poll_events();
    EXPECT_EQ(venue.streams->urls, (std::vector<std::string>{std::string(public_url), std::string(market_url)}));
    EXPECT_EQ(venue.streams->connections.back()->sent, std::vector<std::string>{request("SUBSCRIBE", R"("btcusdt@trade")", 1)});
}

TEST_F(BinanceUsdMStreams, AnUnsubscribeLeavesTheMarketOnBothPaths) {
    subscribe_all(btc_usdt);
    subscribe_all(eth_usdt);
    adapter().unsubscribe(btc_usdt);
    EXPECT_EQ(latest_at(public_url).sent.back(), request("UNSUBSCRIBE", R"("btcusdt@depth","btcusdt@bookTicker")", 5));
    EXPECT_EQ(latest_at(market_url).sent.back(), request("UNSUBSCRIBE", R"("btcusdt@trade","btcusdt@ticker")", 5));
    EXPECT_EQ(BinanceAdapterAccess::subscriptions(adapter()), (std::vector<std::string>{"ethusdt@depth", "ethusdt@bookTicker"}));
    EXPECT_EQ(BinanceAdapterAccess::market_subscriptions(adapter()),
              (std::vector<std::string>{"ethusdt@trade", "ethusdt@ticker"}));
}

// A connection that ends is replaced at its own path with its own streams; the other hears
// nothing. The books are repaired where the depth comes: a lost market connection costs none.
TEST_F(BinanceUsdMStreams, ALostConnectionRestoresOnlyItsOwnStreams) {
    subscribe_all(btc_usdt);
    subscribe_all(eth_usdt);
    venue_.rest->reply(200, R"({"lastUpdateId":158,"bids":[],"asks":[]})");
    latest_at(public_url).incoming.push_back(
        R"({"e":"depthUpdate","E":1,"T":1,"s":"BTCUSDT","U":150,"u":160,"pu":149,"b":[],"a":[]})");
    ASSERT_EQ(adapter().poll_events().size(), 2u);  // the snapshot and the update
    ASSERT_TRUE(BinanceAdapterAccess::book_in_step(adapter(), btc_usdt));

    ConnectionScript& market = latest_at(market_url);
    ConnectionScript& lost_public = latest_at(public_url);
    const size_t market_sent = market.sent.size();
    lost_public.end();
    EXPECT_EQ(adapter().poll_events(), (std::vector<Event>{disconnected, reconnected}));
    ASSERT_EQ(venue_.streams->urls.size(), 3u);
    EXPECT_EQ(venue_.streams->urls.back(), public_url);
    EXPECT_EQ(latest_at(public_url).sent,
              std::vector<std::string>{request(
                  "SUBSCRIBE", R"("btcusdt@depth","btcusdt@bookTicker","ethusdt@depth","ethusdt@bookTicker")", 5)});
    EXPECT_EQ(market.sent.size(), market_sent);
    EXPECT_FALSE(market.released);
    // The public connection is new: its books take a fresh snapshot.
    EXPECT_FALSE(BinanceAdapterAccess::book_in_step(adapter(), btc_usdt));

    venue_.rest->reply(200, R"({"lastUpdateId":170,"bids":[],"asks":[]})");
    latest_at(public_url).incoming.push_back(
        R"({"e":"depthUpdate","E":2,"T":2,"s":"BTCUSDT","U":165,"u":171,"pu":164,"b":[],"a":[]})");
    ASSERT_EQ(adapter().poll_events().size(), 2u);
    ASSERT_TRUE(BinanceAdapterAccess::book_in_step(adapter(), btc_usdt));
    const size_t fetched = venue_.rest->sent.size();
    ConnectionScript& current_public = latest_at(public_url);
    const size_t public_sent = current_public.sent.size();
    market.end();
    EXPECT_EQ(adapter().poll_events(), (std::vector<Event>{disconnected, reconnected}));
    ASSERT_EQ(venue_.streams->urls.size(), 4u);
    EXPECT_EQ(venue_.streams->urls.back(), market_url);
    EXPECT_EQ(latest_at(market_url).sent,
              std::vector<std::string>{
                  request("SUBSCRIBE", R"("btcusdt@trade","btcusdt@ticker","ethusdt@trade","ethusdt@ticker")", 5)});
    EXPECT_EQ(current_public.sent.size(), public_sent);
    EXPECT_TRUE(BinanceAdapterAccess::book_in_step(adapter(), btc_usdt));
    EXPECT_EQ(venue_.rest->sent.size(), fetched);
}

// Each connection reads what it receives: a trade on the market connection and a depth update on
// the public one, in one poll, the public connection's first.
TEST_F(BinanceUsdMStreams, APollReadsBothConnections) {
    subscribe_all(btc_usdt);
    latest_at(market_url).incoming.push_back(std::string(trade_message));
    latest_at(public_url).incoming.push_back(std::string(depth_message));
    venue_.rest->reply(200, R"({"lastUpdateId":158,"bids":[],"asks":[]})");
    const auto events = adapter().poll_events();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].kind(), model::EventKind::BookSnapshot);
    EXPECT_EQ(events[1].kind(), model::EventKind::BookDelta);
    EXPECT_EQ(events[2].kind(), model::EventKind::Trade);
}

// The market path carries trades and tickers only, so a text refused there is no book message a
// book missed: it gives no event, and every book stays in step. Refused on the public path, a text
// whose market does not read still puts every book out of step.
TEST_F(BinanceUsdMStreams, ATextRefusedOnTheMarketPathPutsNoBookOutOfStep) {
    std::vector<model::Symbol> markets;
    for (int i = 0; i < 20; ++i) markets.push_back({"M" + std::to_string(i), "USDT"});
    for (const model::Symbol& market : markets) subscribe_all(market);
    for (const model::Symbol& market : markets) {
        venue_.rest->reply(200, R"({"lastUpdateId":158,"bids":[],"asks":[]})");
        latest_at(public_url).incoming.push_back(R"({"e":"depthUpdate","E":1,"T":1,"s":")" + market.base + market.quote +
                                                 R"(","U":150,"u":160,"pu":149,"b":[],"a":[]})");
        ASSERT_EQ(adapter().poll_events().size(), 2u);
    }
    const auto books_in_step = [&] {
        return std::ranges::count_if(markets, [&](const auto& m) { return BinanceAdapterAccess::book_in_step(adapter(), m); });
    };
    ASSERT_EQ(books_in_step(), 20);
    const size_t fetched = venue_.rest->sent.size();
    const std::string cut_trade = R"({"e":"trade","E":1672515782136,"T":1672515782134,"s":"M3USDT","t":12345,"p":"16500.)";
    for (const std::string& text : {cut_trade, std::string("not json"), std::string(R"({"e":"depthUpdate","s":7})")}) {
        latest_at(market_url).incoming.push_back(text);
        EXPECT_TRUE(adapter().poll_events().empty()) << text;
        EXPECT_EQ(books_in_step(), 20) << text;
    }
    EXPECT_EQ(venue_.rest->sent.size(), fetched);

    venue_.rest->reply(503, "");  // the repair's snapshot, which the venue cannot give now
    latest_at(public_url).incoming.push_back(cut_trade);
    EXPECT_TRUE(adapter().poll_events().empty());
    EXPECT_EQ(books_in_step(), 0);
}

// The testnet names no split: one connection at its root carries every stream.
TEST(BinanceUsdMTestnet, OneConnectionCarriesEveryStream) {
    ScriptedBinance venue(config_for(MarketKind::UsdMFutures, true));
    ASSERT_TRUE(venue.adapter->subscribe_trades(btc_usdt));
    ASSERT_TRUE(venue.adapter->subscribe_order_book(btc_usdt));
    ASSERT_TRUE(venue.adapter->subscribe_ticker(btc_usdt));
    EXPECT_EQ(venue.streams->urls, std::vector<std::string>{"wss://futures.testnet-stream.test/ws"});
    EXPECT_EQ(BinanceAdapterAccess::subscriptions(*venue.adapter),
              (std::vector<std::string>{"btcusdt@trade", "btcusdt@depth", "btcusdt@ticker", "btcusdt@bookTicker"}));
}

// The user-data stream of USD-M live is reopened on the private path; the testnet's at its root.
TEST(BinanceUsdMUserData, AReopenedUserDataStreamTakesTheMarketsPath) {
    const std::pair<bool, std::string_view> cases[] = {
        {false, "wss://futures.stream.test/private/ws/key%2F1"},
        {true, "wss://futures.testnet-stream.test/ws/key%2F1"},
    };
    for (const auto& [testnet, url] : cases) {
        SCOPED_TRACE(url);
        ScriptedBinance venue(config_for(MarketKind::UsdMFutures, testnet));
        auto user = std::make_shared<ConnectionScript>();
        user->end();
        BinanceAdapterAccess::give_user_stream(*venue.adapter, std::make_unique<exchanges::testing::ScriptedConnection>(user));
        venue.rest->reply(200, R"({"listenKey":"key/1"})");
        EXPECT_EQ(venue.adapter->poll_events(), (std::vector<Event>{disconnected, reconnected}));
        EXPECT_EQ(venue.streams->urls, std::vector<std::string>{std::string(url)});
    }
}

}  // namespace binance_usdm_streams_test
}  // namespace tarvex::exchanges::binance
