// Construction: the services chosen by market, the settings kept, nothing opened or sent; and the
// venue's names of assets, pairs and Futures products.
#include "kraken/fixture.hpp"

namespace tarvex::exchanges::kraken {
namespace kraken_construction_test {

using model::MarketKind;
using namespace testing;

// Pins what a freshly built adapter holds before an operation runs, and the translations between
// model symbols and the venue's names. The construction tests build adapters over transports and
// connectors that record what passes through them, read the private settings through
// KrakenAdapterAccess, and expect those records to stay empty until a served operation runs. The
// symbol tests need no adapter: each walks a table of inputs and expected texts, one test for each
// direction. The two directions are not inverses, since BTC/USDT becomes PF_XBTUSD, which reads
// back as BTC/USD.
TEST(KrakenConstruction, EachMarketTakesItsRestBaseAndStreams) {
    struct Case {
        MarketKind market;
        std::string_view rest;
        std::string_view stream;
        std::string_view account;
    };
    // Margin takes the spot hosts and coin-margined futures the Futures hosts, although both
    // markets refuse every operation tried below. Futures has one URL for public and account data,
    // while spot has a host for each, so a swapped endpoint shows up here.
    for (const Case& c : {Case{MarketKind::Spot, "https://spot.rest.test", "wss://spot.stream.test/v2", "wss://spot.auth.test/v2"},
                          Case{MarketKind::Margin, "https://spot.rest.test", "wss://spot.stream.test/v2", "wss://spot.auth.test/v2"},
                          Case{MarketKind::UsdMFutures, "https://futures.rest.test", "wss://futures.stream.test:8443/ws/v1",
                               "wss://futures.stream.test:8443/ws/v1"},
                          Case{MarketKind::CoinMFutures, "https://futures.rest.test", "wss://futures.stream.test:8443/ws/v1",
                               "wss://futures.stream.test:8443/ws/v1"}}) {
        ScriptedKraken venue(c.market);
        EXPECT_EQ(KrakenAdapterAccess::base_url(*venue.adapter), c.rest);
        EXPECT_EQ(KrakenAdapterAccess::public_url(*venue.adapter), c.stream);
        EXPECT_EQ(KrakenAdapterAccess::private_url(*venue.adapter), c.account);
        EXPECT_EQ(venue.adapter->name(), "kraken");
        // The test clock stands at 1700000000000, and a first signature would take that as its
        // nonce; 0 shows that none was taken.
        EXPECT_EQ(KrakenAdapterAccess::last_nonce(*venue.adapter), 0u);
        EXPECT_FALSE(KrakenAdapterAccess::private_active(*venue.adapter));
        EXPECT_TRUE(venue.rest->sent.empty());
        EXPECT_TRUE(venue.streams->urls.empty());
    }
    // Only the URL texts of the default endpoints are compared; no adapter is built on them, so
    // nothing here reaches the network.
    const KrakenEndpoints production;
    EXPECT_EQ(production.spot_rest.url(), "https://api.kraken.com");
    EXPECT_EQ(production.futures_rest.url(), "https://futures.kraken.com");
    EXPECT_EQ(production.spot_stream.url("/v2"), "wss://ws.kraken.com/v2");
    EXPECT_EQ(production.spot_private_stream.url("/v2"), "wss://ws-auth.kraken.com/v2");
    EXPECT_EQ(production.futures_stream.url("/ws/v1"), "wss://futures.kraken.com/ws/v1");
}

TEST(KrakenConstruction, UnservedMarketsAreRefusedByEveryOperationBeforeAnythingIsSent) {
    for (MarketKind market : {MarketKind::CoinMFutures, MarketKind::Margin}) {
        ScriptedKraken venue(market);
        const std::string description =
            market == MarketKind::Margin ? "the margin market" : "coin-margined (inverse) futures";
        // Whole errors are compared, so the code, the market's description and the wording are all
        // fixed; changing the message in the adapter means changing it here.
        const model::ExchangeError refused = model::ExchangeError::exchange(
            "unsupported", "Kraken: " + description +
                               " is not routed by this client; the request would reach                  a different "
                               "market than the one asked for");
        OrderRequest order;
        order.symbol = btc_usd;
        order.quantity = dec("1");
        EXPECT_EQ(failure_of(venue.adapter->ticker(btc_usd)), refused);
        EXPECT_EQ(failure_of(venue.adapter->candles(btc_usd, "1m", 10)), refused);
        EXPECT_EQ(failure_of(venue.adapter->order_book(btc_usd, 10)), refused);
        EXPECT_EQ(failure_of(venue.adapter->subscribe_trades(btc_usd)), refused);
        EXPECT_EQ(failure_of(venue.adapter->place_order(order)), refused);
        EXPECT_EQ(failure_of(venue.adapter->cancel_order(btc_usd, "1")), refused);
        EXPECT_EQ(failure_of(venue.adapter->query_order(btc_usd, "1")), refused);
        EXPECT_EQ(failure_of(venue.adapter->open_orders(std::nullopt)), refused);
        EXPECT_EQ(failure_of(venue.adapter->balances()), refused);
        // The account stream has no public operation that opens it, so its refusal is checked
        // through the access struct.
        EXPECT_EQ(failure_of(KrakenAdapterAccess::open_private(*venue.adapter)), refused);
        // Checked after all ten calls, so a single request or connection from one of them fails
        // the test.
        EXPECT_TRUE(venue.rest->sent.empty());
        EXPECT_TRUE(venue.streams->urls.empty());
    }
}

TEST(KrakenConstruction, TheConnectorSetterKeepsTheLastConnectorAndTheHedgeFlagIsKept) {
    // Without a connector from the setup, the one found later can only have come from the setter.
    ScriptedKraken venue(MarketKind::Spot, test_credentials(), false);
    EXPECT_FALSE(KrakenAdapterAccess::has_connector(*venue.adapter));
    auto first = std::make_shared<ConnectorScript>();
    auto second = std::make_shared<ConnectorScript>();
    // The setter works on an expiring adapter, so the adapter is moved out of the venue, and
    // venue.adapter must not be used afterwards. The scripts stay shared with the test and can
    // still be read.
    KrakenAdapter adapter = std::move(*venue.adapter)
                                .with_ws_connector(std::make_unique<ScriptedConnector>(first))
                                .with_ws_connector(std::make_unique<ScriptedConnector>(second));
    // A subscription opens the connection, and the URL lands in the script of the connector that
    // was kept.
    ASSERT_TRUE(adapter.subscribe_ticker(btc_usd));
    EXPECT_TRUE(first->urls.empty());
    EXPECT_EQ(second->urls, std::vector<std::string>{"wss://spot.stream.test/v2"});

    ScriptedKraken hedged(MarketKind::UsdMFutures, test_credentials(), true, PositionMode::Hedge);
    EXPECT_TRUE(KrakenAdapterAccess::hedge(*hedged.adapter));
}

TEST(KrakenConstruction, TheVenueListBuildsTheAdapter) {
    const Venue* listed = find_venue("kraken");
    ASSERT_NE(listed, nullptr);
    EXPECT_TRUE(listed->built());
    EXPECT_EQ(listed->display_name, "Kraken");
    auto adapter = listed->make(std::make_unique<ScriptedTransport>(std::make_shared<TransportScript>()), nullptr,
                                config_for(MarketKind::UsdMFutures), std::nullopt);
    EXPECT_EQ(adapter->name(), "kraken");
}

TEST(KrakenSymbols, AssetCodesPairsAndProducts) {
    // Only the exact text BTC is renamed: lower-case btc passes through unchanged, with no case
    // folding.
    EXPECT_EQ(kraken_asset_code("BTC"), "XBT");
    EXPECT_EQ(kraken_asset_code("ETH"), "ETH");
    EXPECT_EQ(kraken_asset_code("btc"), "btc");
    // The renaming touches the base alone: ETH/BTC gives ETHBTC. A base already written XBT is
    // left as it is, so both spellings name one pair.
    const std::pair<model::Symbol, std::string_view> pairs[] = {
        {{"BTC", "USD"}, "XBTUSD"}, {{"BTC", "USDT"}, "XBTUSDT"}, {{"ETH", "BTC"}, "ETHBTC"}, {{"XBT", "USD"}, "XBTUSD"}};
    for (const auto& [symbol, pair] : pairs) EXPECT_EQ(kraken_spot_pair(symbol), pair);
    // USDT and USD quotes share one product, PF_XBTUSD, while USDC keeps its own, PF_XBTUSDC.
    const std::pair<model::Symbol, std::string_view> products[] = {
        {{"BTC", "USDT"}, "PF_XBTUSD"}, {{"BTC", "USD"}, "PF_XBTUSD"}, {{"ETH", "USD"}, "PF_ETHUSD"}, {{"BTC", "USDC"}, "PF_XBTUSDC"}};
    for (const auto& [symbol, product] : products) EXPECT_EQ(kraken_futures_symbol(symbol), product);
    EXPECT_EQ(kraken_ws_symbol({"BTC", "USD"}), "BTC/USD");
}

TEST(KrakenSymbols, PairAndProductTextsAreReadBack) {
    // A known quote is cut from the end and only the base is renamed, so XBTUSDC gives BTC/USDC
    // but ETHXBT keeps XBT as its quote. XXBTZUSD loses just USD and leaves XXBTZ. A text that is
    // nothing but a quote, or ends in no known one, becomes the base with an empty quote.
    // Lower-case abcusd is not split, only raised to ABCUSD.
    const std::pair<std::string_view, model::Symbol> pairs[] = {
        {"XBTUSD", {"BTC", "USD"}},  {"XBTUSDT", {"BTC", "USDT"}}, {"ETHXBT", {"ETH", "XBT"}},
        {"XXBTZUSD", {"XXBTZ", "USD"}}, {"SOLUSDT", {"SOL", "USDT"}}, {"USDT", {"USDT", ""}},
        {"DOGE", {"DOGE", ""}},      {"ADAEUR", {"ADA", "EUR"}},   {"XBTUSDC", {"BTC", "USDC"}},
        {"ETHETH", {"ETH", "ETH"}},  {"USD", {"USD", ""}},         {"abcusd", {"ABCUSD", ""}},
    };
    for (const auto& [text, symbol] : pairs) EXPECT_EQ(kraken_pair_symbol(text), symbol) << text;
    // The PF_ and PI_ prefixes are dropped in either case, and unlike the pairs, lower-case text
    // is still split. FI_XBTUSD_2412 stays whole, and a bare PF_ leaves both parts empty. XBT is
    // no quote here, so PF_ETHXBT gives the base ETHXBT.
    const std::pair<std::string_view, model::Symbol> products[] = {
        {"PF_XBTUSD", {"BTC", "USD"}}, {"pf_xbtusd", {"BTC", "USD"}}, {"PI_ETHUSD", {"ETH", "USD"}},
        {"PF_SOLUSDT", {"SOL", "USDT"}}, {"pi_xbteur", {"BTC", "EUR"}}, {"FI_XBTUSD_2412", {"FI_XBTUSD_2412", ""}},
        {"PF_", {"", ""}},             {"PF_ETHXBT", {"ETHXBT", ""}},
    };
    for (const auto& [text, symbol] : products) EXPECT_EQ(kraken_product_symbol(text), symbol) << text;
}

}  // namespace kraken_construction_test
}  // namespace tarvex::exchanges::kraken
