// Construction: the URLs from the endpoints, the product id, the name, the connector replaced.
#include "coinbase/fixture.hpp"

namespace tarvex::exchanges::coinbase {
namespace coinbase_construction_test {

using namespace testing;

TEST(CoinbaseConstruction, TheAdapterKeepsItsEndpointsAndOpensNothing) {
    ScriptedCoinbase venue(model::MarketKind::UsdMFutures, std::nullopt);
    EXPECT_EQ(CoinbaseAdapterAccess::rest_base(*venue.adapter), "https://api.coinbase.test");
    EXPECT_EQ(CoinbaseAdapterAccess::stream_url(*venue.adapter), "wss://ws.coinbase.test");
    EXPECT_EQ(venue.adapter->name(), "coinbase");
    EXPECT_TRUE(venue.streams->urls.empty());
    EXPECT_TRUE(venue.rest->sent.empty());
    const CoinbaseEndpoints production;
    EXPECT_EQ(production.rest.url(), "https://api.coinbase.com");
    EXPECT_EQ(production.stream.url(), "wss://advanced-trade-ws.coinbase.com");
}

TEST(CoinbaseConstruction, TheProductIdKeepsTheSymbolsCase) {
    EXPECT_EQ(coinbase_product_id({"BTC", "USD"}), "BTC-USD");
    EXPECT_EQ(coinbase_product_id({"ETH", "BTC"}), "ETH-BTC");
    EXPECT_EQ(coinbase_product_id({"eth", "Btc"}), "eth-Btc");
    EXPECT_EQ(coinbase_symbol_from_product("btc-usd"), (model::Symbol{"BTC", "USD"}));
    EXPECT_EQ(coinbase_symbol_from_product("BTCUSD"), (model::Symbol{"BTCUSD", ""}));
    EXPECT_EQ(coinbase_symbol_from_product("-USD"), (model::Symbol{"-USD", ""}));
    EXPECT_EQ(coinbase_symbol_from_product(""), (model::Symbol{"", ""}));
}

TEST(CoinbaseConstruction, ASecondConnectorReplacesTheFirst) {
    ScriptedCoinbase venue;
    auto second = std::make_shared<ConnectorScript>();
    CoinbaseAdapter replaced = std::move(*venue.adapter).with_ws_connector(std::make_unique<ScriptedConnector>(second));
    ASSERT_TRUE(replaced.subscribe_trades(btc_usd));
    EXPECT_TRUE(venue.streams->urls.empty());
    EXPECT_EQ(second->urls, (std::vector<std::string>{"wss://ws.coinbase.test"}));
}

}  // namespace coinbase_construction_test
}  // namespace tarvex::exchanges::coinbase
