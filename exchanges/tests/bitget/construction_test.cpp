// Construction: the market word by market, the REST base and the two stream URLs, the venue's
// name, and nothing opened or sent.
#include "bitget/fixture.hpp"

namespace tarvex::exchanges::bitget {
namespace bitget_construction_test {

using model::MarketKind;
using namespace testing;

// The same expectations stand for both values of the flag, so a flag that began to choose another
// host or market word would fail here.
TEST(BitgetConstruction, TheMarketWordAndTheUrlsWhateverTheTestFlag) {
    for (bool testnet : {false, true}) {
        ScriptedBitget spot(config_for(MarketKind::Spot, testnet));
        EXPECT_EQ(BitgetAdapterAccess::inst_type(*spot.adapter), "SPOT");
        EXPECT_EQ(BitgetAdapterAccess::rest_base(*spot.adapter), "https://rest.bitget.test");
        EXPECT_EQ(BitgetAdapterAccess::public_url(*spot.adapter), "wss://ws.bitget.test/v2/ws/public");
        EXPECT_EQ(BitgetAdapterAccess::private_url(*spot.adapter), "wss://ws.bitget.test/v2/ws/private");
        ScriptedBitget futures(config_for(MarketKind::UsdMFutures, testnet));
        EXPECT_EQ(BitgetAdapterAccess::inst_type(*futures.adapter), "USDT-FUTURES");
        EXPECT_EQ(BitgetAdapterAccess::public_url(*futures.adapter), "wss://ws.bitget.test/v2/ws/public");
        EXPECT_EQ(futures.adapter->name(), "bitget");
        // ScriptedBitget gives the adapter credentials by default, and the private stream is
        // inactive all the same: holding keys does not start it.
        EXPECT_FALSE(BitgetAdapterAccess::private_active(*futures.adapter));
        // Nothing is opened or sent by building.
        EXPECT_TRUE(spot.rest->sent.empty());
        EXPECT_TRUE(spot.streams->urls.empty());
    }
}

TEST(BitgetConstruction, TheProductionEndpointsAreTheVenuesHosts) {
    const BitgetEndpoints e;
    EXPECT_EQ(e.rest.url(), "https://api.bitget.com");
    // The stream endpoint knows only scheme and host; the path comes from the caller, which is how
    // one endpoint serves the public and the private URL.
    EXPECT_EQ(e.stream.url("/v2/ws/public"), "wss://ws.bitget.com/v2/ws/public");
}

TEST(BitgetConstruction, TheConnectorSetterReplacesTheConnector) {
    // The last argument leaves the connector null, so the first check has a real absence to see.
    ScriptedBitget venue(config_for(MarketKind::Spot), test_credentials(), false);
    EXPECT_FALSE(BitgetAdapterAccess::has_connector(*venue.adapter));
    auto streams = std::make_shared<ConnectorScript>();
    // The setter consumes the adapter it is called on. From here only `adapter` may be used; what
    // `venue` still owns has been moved from.
    BitgetAdapter adapter = std::move(*venue.adapter).with_ws_connector(std::make_unique<ScriptedConnector>(streams));
    EXPECT_TRUE(BitgetAdapterAccess::has_connector(adapter));
    ASSERT_TRUE(adapter.subscribe_trades(btc_usdt));
    // The URL lands in the local `streams`, not in `venue.streams`, which shows that the new
    // connector did the opening.
    EXPECT_EQ(streams->urls, std::vector<std::string>{"wss://ws.bitget.test/v2/ws/public"});
}

TEST(BitgetConstruction, TheInstrumentIdIsBaseAndQuoteAsStored) {
    EXPECT_EQ(bitget_inst_id(btc_usdt), "BTCUSDT");
    // The two parts are joined with no separator and no change of case: "eth" and "btc" give
    // "ethbtc", not "ETHBTC".
    EXPECT_EQ(bitget_inst_id(model::Symbol{"eth", "btc"}), "ethbtc");
}

TEST(BitgetConstruction, TheVenueListBuildsTheAdapter) {
    const Venue* venue = find_venue("bitget");
    ASSERT_NE(venue, nullptr);
    // Checked before `make` is called, as a venue may be listed without being built.
    ASSERT_TRUE(venue->built());
    auto adapter = venue->make(std::make_unique<ScriptedTransport>(std::make_shared<TransportScript>()), nullptr,
                               config_for(MarketKind::UsdMFutures), std::nullopt);
    EXPECT_EQ(adapter->name(), "bitget");
}

}  // namespace bitget_construction_test
}  // namespace tarvex::exchanges::bitget
