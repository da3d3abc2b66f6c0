// Construction: the services chosen by market, the settings kept, nothing opened or sent.
#include "kucoin/fixture.hpp"

namespace tarvex::exchanges::kucoin {
namespace kucoin_construction_test {

using model::MarketKind;
using namespace testing;

// Spot and margin share one REST host and stream, and the two futures markets share the other
// pair, so a mix-up between the groups shows in both addresses.
TEST(KucoinConstruction, EachMarketTakesItsRestHostAndStream) {
    struct Case {
        MarketKind market;
        std::string_view rest;
        std::string_view stream;
    };
    for (const Case& c : {Case{MarketKind::Spot, "https://spot.rest.test", "wss://spot.stream.test/"},
                          Case{MarketKind::Margin, "https://spot.rest.test", "wss://spot.stream.test/"},
                          Case{MarketKind::UsdMFutures, "https://futures.rest.test", "wss://futures.stream.test:8443/"},
                          Case{MarketKind::CoinMFutures, "https://futures.rest.test", "wss://futures.stream.test:8443/"}}) {
        ScriptedKucoin venue(c.market);
        EXPECT_EQ(KucoinAdapterAccess::rest_base(*venue.adapter), c.rest);
        EXPECT_EQ(KucoinAdapterAccess::stream_url(*venue.adapter), c.stream);
        EXPECT_EQ(venue.adapter->name(), "kucoin");
        // Building the adapter must not touch the network: the first request or connection belongs
        // to a later call.
        EXPECT_TRUE(venue.rest->sent.empty());
        EXPECT_TRUE(venue.streams->urls.empty());
    }
}

TEST(KucoinConstruction, ProductionEndpointsAndTheSettingsKept) {
    // A default-constructed KucoinEndpoints holds the live addresses. No adapter is built from it
    // here, so nothing can reach them.
    const KucoinEndpoints production;
    EXPECT_EQ(production.spot_rest.url(), "https://api.kucoin.com");
    EXPECT_EQ(production.futures_rest.url(), "https://api-futures.kucoin.com");
    EXPECT_EQ(production.spot_stream.url("/"), "wss://ws-api-spot.kucoin.com/");
    EXPECT_EQ(production.futures_stream.url("/"), "wss://ws-api-futures.kucoin.com/");

    ScriptedKucoin hedged(config_for(MarketKind::UsdMFutures, false, PositionMode::Hedge));
    EXPECT_TRUE(KucoinAdapterAccess::hedge(*hedged.adapter));
    // The generated client ids start at the clock's reading when the adapter is built.
    EXPECT_EQ(KucoinAdapterAccess::next_client_id(*hedged.adapter), test_clock);
}

TEST(KucoinConstruction, TheConnectorSetterReplacesTheConnector) {
    // The last argument leaves the adapter without a connector, which the next line confirms
    // before the setter is tried.
    ScriptedKucoin venue(config_for(MarketKind::Spot), test_credentials(), false);
    EXPECT_FALSE(KucoinAdapterAccess::has_connector(*venue.adapter));
    auto streams = std::make_shared<ConnectorScript>();
    // The setter is called on an rvalue and the adapter moves into the result, so from here on use
    // moved, not venue.adapter. The venue's scripts stay readable.
    KucoinAdapter moved = std::move(*venue.adapter).with_ws_connector(std::make_unique<ScriptedConnector>(streams));
    EXPECT_TRUE(KucoinAdapterAccess::has_connector(moved));
    // The client id counter survives the move.
    EXPECT_EQ(KucoinAdapterAccess::next_client_id(moved), test_clock);
    // The moved adapter asks its token over the transport it was built with.
    ASSERT_TRUE(moved.subscribe_ticker(btc_usdt));
    // One subscription costs one token request, and the single stream address lands in the new
    // connector's script.
    EXPECT_EQ(venue.bullets->sent.size(), 1u);
    EXPECT_EQ(streams->urls, std::vector<std::string>{token_url("wss://spot.stream.test/", 1, test_clock)});
}

TEST(KucoinConstruction, TheVenueListBuildsTheAdapter) {
    const Venue* listed = find_venue("kucoin");
    // The assertion ends the test on a failed lookup, before the pointer is dereferenced below.
    ASSERT_NE(listed, nullptr);
    EXPECT_TRUE(listed->built());
    EXPECT_EQ(listed->display_name, "KuCoin");
    // Neither a connector nor credentials are needed to build: nullptr and nullopt still give a
    // working name().
    auto adapter = listed->make(std::make_unique<ScriptedTransport>(std::make_shared<TransportScript>()), nullptr,
                                config_for(MarketKind::UsdMFutures), std::nullopt);
    EXPECT_EQ(adapter->name(), "kucoin");
}

}  // namespace kucoin_construction_test
}  // namespace tarvex::exchanges::kucoin
