// Balances: the spot assets and the futures accounts, every row a balance in the reply's order.
#include "bitget/fixture.hpp"

namespace tarvex::exchanges::bitget {
namespace bitget_balances_test {

using model::Balance;
using model::MarketKind;
using namespace testing;

TEST(BitgetBalances, SpotAssetsKeepEveryRowZeroesIncluded) {
    ScriptedBitget venue;
    venue.reply_data(spot_assets_data);
    // Comparing whole vectors pins the row order and the count as well as the amounts, so dropping
    // BTC for its zeroes would fail here.
    EXPECT_EQ(venue.adapter->balances(),
              (std::vector<Balance>{{"USDT", dec("120.5"), dec("4.5")}, {"BTC", dec("0"), dec("0")}}));
    EXPECT_EQ(venue.rest->sent.at(0).url, "https://rest.bitget.test/api/v2/spot/account/assets");
    EXPECT_EQ(venue.rest->sent.at(0).method, net::HttpMethod::Get);
}

TEST(BitgetBalances, FuturesAccountsByProductType) {
    ScriptedBitget venue(config_for(MarketKind::UsdMFutures));
    // The second reply is for the second balances() call. Its USDC row has no amounts and its BTC
    // row has texts that are no decimals, "x" and "null"; both rows must still come out, with
    // default amounts.
    venue.reply_data(mix_accounts_data).reply_data(R"([{"marginCoin":"USDC"},{"marginCoin":"BTC","available":"x","locked":"null"}])");
    EXPECT_EQ(venue.adapter->balances(), (std::vector<Balance>{{"USDT", dec("10000"), dec("2.5")}}));
    EXPECT_EQ(venue.rest->sent.at(0).url, "https://rest.bitget.test/api/v2/mix/account/accounts?productType=USDT-FUTURES");
    EXPECT_EQ(venue.adapter->balances(), (std::vector<Balance>{{"USDC", {}, {}}, {"BTC", {}, {}}}));
}

TEST(BitgetBalances, Failures) {
    struct Case {
        MarketKind market;
        std::string data;
        std::string expected;
    };
    // A wrong shape fails the whole call, unlike an unreadable amount text in a futures row: a row
    // without its coin, a repeated member, a number where a string belongs, or data that is no
    // array. The coin's member is `coin` on spot and `marginCoin` on futures.
    const Case cases[] = {
        {MarketKind::Spot, R"([{"available":"1"}])", "missing field `coin`"},
        {MarketKind::Spot, R"({"coin":"BTC"})", "invalid type: map, expected a sequence"},
        {MarketKind::Spot, R"([{"coin":"BTC","coin":"ETH"}])", "duplicate field `coin`"},
        {MarketKind::Spot, R"([{"coin":"BTC","frozen":0}])", "invalid type: integer `0`, expected a string"},
        {MarketKind::UsdMFutures, R"([{"available":"1","locked":"0"}])", "missing field `marginCoin`"},
        {MarketKind::UsdMFutures, "[null]", "invalid type: null, expected struct RawMixAccount"},
        {MarketKind::UsdMFutures, "null", "invalid type: null, expected a sequence"},
    };
    // Each case gets its own venue, as the market is fixed by the configuration and no scripted
    // reply may carry over.
    for (const Case& c : cases) {
        ScriptedBitget venue(config_for(c.market));
        venue.reply_data(c.data);
        EXPECT_EQ(failure_of(venue.adapter->balances()), model::ExchangeError::deserialization(c.expected)) << c.data;
    }
}

}  // namespace bitget_balances_test
}  // namespace tarvex::exchanges::bitget
