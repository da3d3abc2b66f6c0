// Construction: the instrument type and trade mode by market, the stream URLs by demo flag, the
// instrument ids both ways, and nothing opened or sent.
#include "okx/fixture.hpp"

namespace tarvex::exchanges::okx {
namespace okx_construction_test {

using model::MarketKind;
using namespace testing;

// Runs all four market kinds with the isolated flag off and on. The flag must change nothing for
// Spot, which stays "cash", while Margin keeps the "SPOT" instrument type and takes its mode from
// the flag: Margin with true gives "SPOT" and "isolated".
TEST(OkxConstruction, ChoosesTheInstrumentTypeAndTradeModeByMarket) {
    struct Case {
        MarketKind market;
        bool isolated;
        std::string_view inst_type;
        std::string_view td_mode;
    };
    for (const Case& c : {Case{MarketKind::Spot, false, "SPOT", "cash"}, Case{MarketKind::Spot, true, "SPOT", "cash"},
                          Case{MarketKind::UsdMFutures, false, "SWAP", "cross"},
                          Case{MarketKind::UsdMFutures, true, "SWAP", "isolated"},
                          Case{MarketKind::CoinMFutures, false, "SWAP", "cross"},
                          Case{MarketKind::CoinMFutures, true, "SWAP", "isolated"},
                          Case{MarketKind::Margin, false, "SPOT", "cross"},
                          Case{MarketKind::Margin, true, "SPOT", "isolated"}}) {
        // A fresh adapter per row, since both values are read straight after building and no call
        // switches them later.
        ScriptedOkx venue(c.isolated ? isolated_config_for(c.market) : config_for(c.market));
        EXPECT_EQ(OkxAdapterAccess::inst_type(*venue.adapter), c.inst_type) << static_cast<int>(c.market);
        EXPECT_EQ(OkxAdapterAccess::td_mode(*venue.adapter), c.td_mode) << static_cast<int>(c.market) << c.isolated;
    }
}

TEST(OkxConstruction, OneRestHostAndTheStreamHostOfTheMode) {
    ScriptedOkx live;
    EXPECT_EQ(OkxAdapterAccess::rest_base(*live.adapter), "https://rest.okx.test");
    EXPECT_EQ(OkxAdapterAccess::public_url(*live.adapter), "wss://stream.okx.test:443/ws/v5/public");
    EXPECT_EQ(OkxAdapterAccess::private_url(*live.adapter), "wss://stream.okx.test:443/ws/v5/private");
    // The second argument turns demo mode on. It moves both stream URLs to the demo host and
    // leaves the REST base as it was.
    ScriptedOkx demo(config_for(MarketKind::UsdMFutures, true));
    EXPECT_EQ(OkxAdapterAccess::rest_base(*demo.adapter), "https://rest.okx.test");
    EXPECT_EQ(OkxAdapterAccess::public_url(*demo.adapter), "wss://demo.okx.test:443/ws/v5/public");
    EXPECT_EQ(OkxAdapterAccess::private_url(*demo.adapter), "wss://demo.okx.test:443/ws/v5/private");
    EXPECT_EQ(demo.adapter->name(), "okx");
    // Nothing is opened or sent by building.
    EXPECT_TRUE(live.rest->sent.empty());
    EXPECT_TRUE(live.streams->urls.empty());
}

TEST(OkxConstruction, TheProductionEndpointsAreTheVenuesHosts) {
    const OkxEndpoints e;
    EXPECT_EQ(e.rest.url(), "https://www.okx.com");
    EXPECT_EQ(e.stream.url("/ws/v5/public"), "wss://ws.okx.com:443/ws/v5/public");
    EXPECT_EQ(e.demo_stream.url("/ws/v5/public"), "wss://wspap.okx.com:443/ws/v5/public");
}

TEST(OkxConstruction, TheConnectorSetterReplacesTheConnector) {
    // The last argument leaves the connector null, so the adapter starts with no means of opening
    // a stream.
    ScriptedOkx venue(config_for(MarketKind::Spot), test_credentials(), false);
    EXPECT_FALSE(OkxAdapterAccess::has_connector(*venue.adapter));
    auto streams = std::make_shared<ConnectorScript>();
    // The setter is called on an rvalue and its result becomes a new adapter, so `venue.adapter`
    // is moved from and must not be used below. `streams` stays shared with the connector, which
    // keeps the record readable after ownership has passed on.
    OkxAdapter adapter = std::move(*venue.adapter).with_ws_connector(std::make_unique<ScriptedConnector>(streams));
    EXPECT_TRUE(OkxAdapterAccess::has_connector(adapter));
    // The subscription is what opens the public stream. Exactly one URL recorded afterwards proves
    // that the new connector did the opening.
    ASSERT_TRUE(adapter.subscribe_trades(btc_usdt));
    EXPECT_EQ(streams->urls, std::vector<std::string>{"wss://stream.okx.test:443/ws/v5/public"});
}

TEST(OkxConstruction, InstrumentIdsBothWays) {
    EXPECT_EQ(okx_inst_id("SPOT", btc_usdt), "BTC-USDT");
    EXPECT_EQ(okx_inst_id("SWAP", btc_usdt), "BTC-USDT-SWAP");
    EXPECT_EQ(okx_inst_id("swap", btc_usdt), "BTC-USDT");  // only the exact text makes a swap id
    // Two non-empty parts, with or without a final "-SWAP", become an upper-case pair. An id that
    // does not split that way is kept whole as the base with an empty quote: "BTC-" gives {"BTC-",
    // ""}, not {"BTC", ""}.
    const std::vector<std::pair<std::string_view, model::Symbol>> cases = {
        {"BTC-USDT", {"BTC", "USDT"}}, {"BTC-USDT-SWAP", {"BTC", "USDT"}}, {"eth-usdt", {"ETH", "USDT"}},
        {"BTCUSDT", {"BTCUSDT", ""}},  {"BTC-", {"BTC-", ""}},            {"-USDT", {"-USDT", ""}},
        {"A--B", {"A--B", ""}},        {"", {"", ""}},
    };
    for (const auto& [id, symbol] : cases) EXPECT_EQ(okx_symbol_from_inst_id(id), symbol) << id;
    // The map holds the pair in lower case, so the next check can tell a map hit from parsing,
    // which would give upper case. "ETH-USDT" is not in the map and falls back to the parsed pair.
    const SymbolMap symbols = symbol_map({{"BTC-USDT", model::Symbol{"btc", "usdt"}}});
    EXPECT_EQ(okx_resolve_inst_id(symbols, "BTC-USDT"), (model::Symbol{"btc", "usdt"}));  // as subscribed
    EXPECT_EQ(okx_resolve_inst_id(symbols, "ETH-USDT"), (model::Symbol{"ETH", "USDT"}));
}

}  // namespace okx_construction_test
}  // namespace tarvex::exchanges::okx
