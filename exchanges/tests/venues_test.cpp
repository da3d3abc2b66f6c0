// The venue list's own facts: display names and the kinds each adapter serves, which every path
// of an adapter passes to require_market. What the live source admits is tested with it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exchanges/binance/adapter.hpp"
#include "support/scripted_transport.hpp"
#include "support/scripted_ws.hpp"
#include "tarvex/exchanges/market_checks.hpp"
#include "tarvex/exchanges/venues.hpp"

namespace tarvex::exchanges {
namespace venues_test {

using model::MarketKind;

TEST(VenueList, DisplayNamesAndServedMarkets) {
    const std::vector<std::pair<std::string_view, std::string_view>> names{
        {"binance", "Binance"}, {"bybit", "Bybit"}, {"okx", "OKX"},       {"bitget", "Bitget"},
        {"kucoin", "KuCoin"},   {"gateio", "Gate"}, {"htx", "HTX"},       {"kraken", "Kraken"},
        {"coinbase", "Coinbase"}, {"upbit", "Upbit"}};
    ASSERT_EQ(venues().size(), names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        const Venue& venue = venues()[i];
        SCOPED_TRACE(venue.name);
        EXPECT_EQ(venue.name, names[i].first);
        EXPECT_EQ(venue.display_name, names[i].second);
        EXPECT_EQ(find_venue(venue.name), &venue);
        const bool spot_only = venue.name == "coinbase" || venue.name == "upbit";
        const std::vector<MarketKind> served(venue.served.begin(), venue.served.end());
        const std::vector<MarketKind> expected =
            spot_only ? std::vector{MarketKind::Spot} : std::vector{MarketKind::Spot, MarketKind::UsdMFutures};
        EXPECT_EQ(served, expected);
        // An adapter is never handed a kind the live source would not admit for it.
        for (MarketKind kind : served) EXPECT_TRUE(venue.admits(kind));
    }
    EXPECT_EQ(find_venue("gate"), nullptr);
    EXPECT_EQ(find_venue("Binance"), nullptr);  // names are compared lower-cased
}

TEST(VenueList, AServedListRefusesTheOtherKindsInTheVenuesWords) {
    const Venue& htx = *find_venue("htx");
    EXPECT_TRUE(require_market(htx.display_name, MarketKind::UsdMFutures, htx.served));
    const auto refused = require_market(htx.display_name, MarketKind::Margin, htx.served);
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().to_string().starts_with("exchange error (code unsupported): HTX: the margin market"));
}

// Each venue documents what it accepts; the figures stand below it with headroom. Every venue
// that counts connection attempts or REST weight per address has one budget of each for the whole
// process, which every adapter of it shares.
TEST(VenueConduct, EachVenuesFiguresAndItsBudgetsSharedAcrossItsAdapters) {
    for (const Venue& venue : venues()) {
        SCOPED_TRACE(venue.name);
        ASSERT_NE(venue.conduct, nullptr);
        for (MarketKind kind : venue.served) {
            for (const TextWindow& window : venue.conduct->stream(kind).windows) {
                EXPECT_GT(window.limit, 0u);
                EXPECT_GT(window.window_ms, 0u);
            }
            EXPECT_EQ(shared_rest_budget(venue, kind), shared_rest_budget(venue, kind));
            EXPECT_EQ(shared_rest_budget(venue, kind) != nullptr, venue.conduct->rest(kind).has_value());
        }
        EXPECT_EQ(shared_connects(venue), shared_connects(venue));
        EXPECT_EQ(shared_connects(venue) != nullptr, venue.conduct->connects.has_value());
    }
    // Two markets of one venue count their REST weight apart, as the venue's services do.
    const Venue& binance = *find_venue("binance");
    EXPECT_NE(shared_rest_budget(binance, MarketKind::Spot), shared_rest_budget(binance, MarketKind::UsdMFutures));
    EXPECT_NE(shared_connects(binance), shared_connects(*find_venue("okx")));
    // Binance spot: 5 texts a second documented, 4 evenly spaced kept; Upbit a whole set each time.
    EXPECT_EQ(binance.conduct->spot.windows.front().limit, 4u);
    EXPECT_EQ(binance.conduct->spot.spacing_ms, 250u);
    EXPECT_TRUE(find_venue("upbit")->conduct->spot.whole_set);
}

// The venue list's maker counts an adapter's connection attempts in its venue's budget for the
// whole process: with the budget spent, a new adapter's subscription waits for a later poll.
TEST(VenueConduct, TheMakersAdaptersDrawOnTheVenuesSharedAttempts) {
    const Venue& okx = *find_venue("okx");
    auto attempts = shared_connects(okx);
    const uint64_t now = system_clock_ms();
    while (attempts->take(now)) {
    }
    auto streams = std::make_shared<testing::ConnectorScript>();
    auto adapter = okx.make(std::make_unique<testing::ScriptedTransport>(std::make_shared<testing::TransportScript>()),
                            std::make_unique<testing::ScriptedConnector>(streams), AdapterConfig{}, Credentials{});
    ASSERT_TRUE(adapter->subscribe_trades(model::Symbol{"BTC", "USDT"}));
    EXPECT_TRUE(streams->urls.empty());
}

TEST(VenueConduct, BinanceWeighsEachRequestAsTheVenueDoes) {
    struct Case {
        net::HttpMethod method;
        std::string_view url;
        uint32_t weight;
    };
    using enum net::HttpMethod;
    const Case cases[] = {
        {Get, "https://api.binance.com/api/v3/depth?symbol=BTCUSDT&limit=100", 5},
        {Get, "https://api.binance.com/api/v3/depth?symbol=BTCUSDT&limit=1000", 50},
        {Get, "https://api.binance.com/api/v3/depth?symbol=BTCUSDT&limit=5000", 250},
        {Get, "https://api.binance.com/api/v3/depth?symbol=BTCUSDT", 5},
        {Get, "https://api.binance.com/api/v3/klines?symbol=BTCUSDT&interval=1m&limit=500", 2},
        {Get, "https://api.binance.com/api/v3/openOrders?symbol=BTCUSDT&timestamp=1", 6},
        {Get, "https://api.binance.com/api/v3/openOrders?timestamp=1", 80},
        {Get, "https://api.binance.com/api/v3/order?symbol=BTCUSDT&orderId=1", 4},
        {Post, "https://api.binance.com/api/v3/order?symbol=BTCUSDT", 1},
        {Get, "https://api.binance.com/api/v3/account?timestamp=1", 20},
        {Get, "https://fapi.binance.com/fapi/v1/depth?symbol=BTCUSDT&limit=1000", 20},
        {Get, "https://fapi.binance.com/fapi/v1/depth?symbol=BTCUSDT&limit=50", 2},
        {Get, "https://fapi.binance.com/fapi/v1/klines?symbol=BTCUSDT&interval=1m&limit=99", 1},
        {Get, "https://fapi.binance.com/fapi/v1/klines?symbol=BTCUSDT&interval=1m&limit=1500", 10},
        {Get, "https://fapi.binance.com/fapi/v1/openOrders?timestamp=1", 40},
        {Get, "https://fapi.binance.com/fapi/v2/balance?timestamp=1", 5},
        {Get, "https://fapi.binance.com/fapi/v1/ticker/24hr?symbol=BTCUSDT", 1},
        {Get, "http://127.0.0.1:8080/api/v3/depth?limit=x", 5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(binance::binance_request_weight(net::HttpRequest(c.method, std::string(c.url))), c.weight) << c.url;
}

}  // namespace venues_test
}  // namespace tarvex::exchanges
