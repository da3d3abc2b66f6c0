// Construction: the category of each market, the services chosen by test mode, the settings
// kept, and the route check that refuses the markets the paths do not serve before any I/O.
#include "bybit/fixture.hpp"

namespace tarvex::exchanges::bybit {
namespace bybit_construction_test {

using model::MarketKind;
using namespace testing;

TEST(BybitConstruction, ChoosesTheCategoryByMarketAndTheServicesByTestMode) {
    struct Case {
        MarketKind market;
        bool testnet;
        std::string_view category;
        std::string_view rest;
        std::string_view public_url;
        std::string_view private_url;
    };
    for (const Case& c : {
             Case{MarketKind::Spot, false, "spot", "https://rest.test", "wss://stream.test:9443/v5/public/spot",
                  "wss://stream.test:9443/v5/private"},
             Case{MarketKind::UsdMFutures, false, "linear", "https://rest.test", "wss://stream.test:9443/v5/public/linear",
                  "wss://stream.test:9443/v5/private"},
             Case{MarketKind::CoinMFutures, true, "inverse", "https://rest.testnet.test",
                  "wss://stream.testnet.test/v5/public/inverse", "wss://stream.testnet.test/v5/private"},
             Case{MarketKind::Margin, true, "spot", "https://rest.testnet.test", "wss://stream.testnet.test/v5/public/spot",
                  "wss://stream.testnet.test/v5/private"},
         }) {
        ScriptedBybit venue(config_for(c.market, c.testnet, PositionMode::Hedge));
        const BybitAdapter& a = *venue.adapter;
        EXPECT_EQ(a.category(), c.category);
        EXPECT_EQ(bybit_category(c.market), c.category);
        EXPECT_EQ(BybitAdapterAccess::rest_base(a), c.rest);
        EXPECT_EQ(BybitAdapterAccess::public_url(a), c.public_url);
        EXPECT_EQ(BybitAdapterAccess::private_url(a), c.private_url);
        EXPECT_EQ(BybitAdapterAccess::testnet(a), c.testnet);
        EXPECT_EQ(BybitAdapterAccess::position_mode(a), PositionMode::Hedge);
        EXPECT_EQ(BybitAdapterAccess::recv_window(a), 5000u);
        EXPECT_EQ(a.name(), "bybit");
    }
    // The production hosts are the defaults.
    const BybitEndpoints production;
    EXPECT_EQ(production.rest.url(), "https://api.bybit.com");
    EXPECT_EQ(production.testnet_stream.url(), "wss://stream-testnet.bybit.com");
}

TEST(BybitConstruction, OpensNothingAndTakesItsConnectorLater) {
    ScriptedBybit venue(config_for(MarketKind::Spot), test_credentials(), false);
    EXPECT_FALSE(BybitAdapterAccess::has_connector(*venue.adapter));
    auto streams = std::make_shared<ConnectorScript>();
    BybitAdapter adapter = std::move(*venue.adapter).with_ws_connector(std::make_unique<ScriptedConnector>(streams));
    EXPECT_TRUE(BybitAdapterAccess::has_connector(adapter));
    EXPECT_FALSE(BybitAdapterAccess::public_connected(adapter));
    EXPECT_TRUE(venue.rest->sent.empty());
    EXPECT_TRUE(streams->urls.empty());
    ASSERT_TRUE(adapter.subscribe_trades(btc_usdt));
    EXPECT_EQ(streams->urls, std::vector<std::string>{"wss://stream.test:9443/v5/public/spot"});
}

TEST(BybitConstruction, CoinMarginedAndMarginAdaptersRefuseEveryOperationBeforeAnyIo) {
    for (MarketKind market : {MarketKind::CoinMFutures, MarketKind::Margin}) {
        ScriptedBybit venue(config_for(market));
        BybitAdapter& a = *venue.adapter;
        const std::string refusal = market == MarketKind::CoinMFutures ? "coin-margined (inverse) futures" : "the margin market";
        const model::ExchangeError expected = model::ExchangeError::exchange(
            "unsupported", "Bybit: " + refusal +
                               " is not routed by this client; the request would reach                  a different "
                               "market than the one asked for");
        OrderRequest order;
        order.symbol = btc_usdt;
        order.quantity = dec("1");
        EXPECT_EQ(failure_of(a.ticker(btc_usdt)), expected);
        EXPECT_EQ(failure_of(a.candles(btc_usdt, "1m", 5)), expected);
        EXPECT_EQ(failure_of(a.order_book(btc_usdt, 5)), expected);
        EXPECT_EQ(failure_of(a.subscribe_trades(btc_usdt)), expected);
        EXPECT_EQ(failure_of(a.subscribe_order_book(btc_usdt)), expected);
        EXPECT_EQ(failure_of(a.subscribe_ticker(btc_usdt)), expected);
        EXPECT_EQ(failure_of(a.place_order(order)), expected);
        EXPECT_EQ(failure_of(a.cancel_order(btc_usdt, "1")), expected);
        EXPECT_EQ(failure_of(a.query_order(btc_usdt, "1")), expected);
        EXPECT_EQ(failure_of(a.open_orders(std::nullopt)), expected);
        EXPECT_EQ(failure_of(a.balances()), expected);
        EXPECT_EQ(failure_of(BybitAdapterAccess::open_private(a)), expected);
        EXPECT_TRUE(a.poll_events().empty());
        EXPECT_TRUE(venue.rest->sent.empty());
        EXPECT_TRUE(venue.streams->urls.empty());
    }
}

TEST(BybitConstruction, IsListedAndBuiltAsTheLiveSourceBuildsIt) {
    const Venue* listed = find_venue("bybit");
    ASSERT_NE(listed, nullptr);
    ASSERT_TRUE(listed->built());
    EXPECT_EQ(listed->display_name, "Bybit");
    auto adapter = listed->make(std::make_unique<ScriptedTransport>(std::make_shared<TransportScript>()), nullptr,
                                config_for(MarketKind::UsdMFutures), Credentials{});
    EXPECT_EQ(adapter->name(), "bybit");
}

}  // namespace bybit_construction_test
}  // namespace tarvex::exchanges::bybit
