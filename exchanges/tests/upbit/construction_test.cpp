// Construction: the URLs from the endpoints, nothing opened or sent, every market kind accepted,
// the connector replaced, and the market codes both ways.
#include "upbit/fixture.hpp"
#include "tarvex/exchanges/venues.hpp"

namespace tarvex::exchanges::upbit {
namespace upbit_construction_test {

using model::MarketKind;
using namespace testing;

// The test hosts differ for REST and the stream, so a URL built from the wrong endpoint would
// show. The last nonce is still 0 after construction, and neither script has recorded a request or
// a connection.
TEST(UpbitConstruction, BuildsTheRestBaseAndStreamUrlAndOpensNothing) {
    for (MarketKind market : {MarketKind::Spot, MarketKind::UsdMFutures, MarketKind::CoinMFutures, MarketKind::Margin}) {
        ScriptedUpbit venue(market);
        EXPECT_EQ(UpbitAdapterAccess::base_url(*venue.adapter), "https://api.upbit.test");
        EXPECT_EQ(UpbitAdapterAccess::stream_url(*venue.adapter), "wss://ws.upbit.test/websocket/v1");
        EXPECT_EQ(UpbitAdapterAccess::last_nonce(*venue.adapter), 0u);
        EXPECT_EQ(venue.adapter->name(), "upbit");
        EXPECT_TRUE(venue.rest->sent.empty());
        EXPECT_TRUE(venue.streams->urls.empty());
    }
    // The default endpoints put both services on one host and differ only in scheme and path.
    const UpbitEndpoints production;
    EXPECT_EQ(production.rest.url(), "https://api.upbit.com");
    EXPECT_EQ(production.stream.url("/websocket/v1"), "wss://api.upbit.com/websocket/v1");
}

// The limit to spot lies in the venue's entry: the adapter's own constructor takes the other
// market kinds too, as the test above shows.
TEST(UpbitConstruction, TheVenueListBuildsTheAdapterForSpotOnly) {
    const Venue* venue = find_venue("upbit");
    ASSERT_NE(venue, nullptr);
    EXPECT_TRUE(venue->built());
    EXPECT_EQ(venue->display_name, "Upbit");
    EXPECT_TRUE(venue->admits(MarketKind::Spot));
    EXPECT_FALSE(venue->admits(MarketKind::UsdMFutures));
    // Building needs no credentials, and the two null arguments do not stop it either.
    auto adapter = venue->make(nullptr, nullptr, config_for(MarketKind::Spot), std::nullopt);
    ASSERT_NE(adapter, nullptr);
    EXPECT_EQ(adapter->name(), "upbit");
}

TEST(UpbitConstruction, ASecondConnectorReplacesTheFirst) {
    auto first = std::make_shared<ConnectorScript>();
    auto second = std::make_shared<ConnectorScript>();
    AdapterSetup<UpbitEndpoints> setup;
    setup.endpoints = test_endpoints();
    // Both connectors are set before anything is subscribed, so no stream is open when the second
    // takes the first one's place.
    UpbitAdapter adapter = UpbitAdapter(std::move(setup), config_for(MarketKind::Spot), std::nullopt)
                               .with_ws_connector(std::make_unique<ScriptedConnector>(first))
                               .with_ws_connector(std::make_unique<ScriptedConnector>(second));
    // Subscribing is what opens the connection, so the scripts can tell the connectors apart only
    // after this call. It works without credentials.
    ASSERT_TRUE(adapter.subscribe_trades(btc_krw));
    EXPECT_TRUE(first->urls.empty());
    EXPECT_EQ(second->urls, std::vector<std::string>{"wss://ws.upbit.test/websocket/v1"});
}

TEST(UpbitConstruction, MarketCodesNameTheQuoteFirstAndReadBackAtTheFirstHyphen) {
    EXPECT_EQ(upbit_market_code(btc_krw), "KRW-BTC");
    EXPECT_EQ(upbit_market_code(model::Symbol{"ETH", "BTC"}), "BTC-ETH");
    EXPECT_EQ(upbit_market_code(model::Symbol{"eth", "krw"}), "krw-eth");  // no change of case
    // Reading splits at the first hyphen, so "KRW-BTC-X" gives base "BTC-X" and quote "KRW". It
    // also raises the case, which writing does not: (eth, krw) is written "krw-eth" and reads back
    // as (ETH, KRW). A code without a hyphen, or with nothing on one side of it, is kept whole as
    // the base with an empty quote.
    const std::vector<std::pair<std::string_view, model::Symbol>> codes = {
        {"KRW-BTC", {"BTC", "KRW"}}, {"KRW-BTC-X", {"BTC-X", "KRW"}}, {"krw-eth", {"ETH", "KRW"}},
        {"BTC", {"BTC", ""}},        {"KRW-", {"KRW-", ""}},          {"-BTC", {"-BTC", ""}},
        {"", {"", ""}},
    };
    for (const auto& [code, symbol] : codes) EXPECT_EQ(upbit_market_symbol(code), symbol) << code;
}

}  // namespace upbit_construction_test
}  // namespace tarvex::exchanges::upbit
