// Balances on both interfaces: free and locked from the venue's figures, sorted by asset.
#include "kraken/fixture.hpp"

namespace tarvex::exchanges::kraken {
namespace kraken_balances_test {

using model::Balance;
using model::MarketKind;
using namespace testing;

// Free is computed as balance less hold_trade, and locked is hold_trade itself; each reply is
// queued before the balances() call that reads it.
TEST(KrakenBalances, SpotFreeIsTheBalanceLessWhatTradesHold) {
    ScriptedKraken venue;
    // The entries are out of order and uneven: a number in place of a string, an absent hold, a
    // hold above its balance, and a hold that is no number with no balance beside it.
    venue.reply(spot_result(R"({"ZUSD":{"balance":"1.5","hold_trade":"0.5"},"XXBT":{"balance":2},"ADA":{"balance":"1","hold_trade":"3"},)"
                            R"("DOT":{"hold_trade":"x"}})"));
    auto balances = venue.adapter->balances();
    ASSERT_TRUE(balances);
    EXPECT_EQ(venue.sent().url, "https://spot.rest.test/0/private/BalanceEx");
    // ADA gives 1 - 3 = -2, so spot free is not clamped at zero; DOT's unreadable hold counts as
    // zero and the asset stays listed.
    EXPECT_EQ(*balances, (std::vector<Balance>{{"ADA", dec("-2"), dec("3")},
                                               {"DOT", dec("0"), dec("0")},
                                               {"XXBT", dec("2"), dec("0")},
                                               {"ZUSD", dec("1.0"), dec("0.5")}}));
    venue.reply(spot_result("[]"));
    EXPECT_EQ(failure_of(venue.adapter->balances()), model::ExchangeError::deserialization("missing balances"));
    // This is the lowest value a 96-bit decimal holds, so taking 1 away overflows and must fail
    // the call.
    venue.reply(spot_result(R"({"A":{"balance":"-79228162514264337593543950335","hold_trade":"1"}})"));
    EXPECT_TRUE(failure_of(venue.adapter->balances()).is<model::ExchangeError::Deserialization>());
}

TEST(KrakenBalances, FuturesFlexCurrencies) {
    ScriptedKraken venue(MarketKind::UsdMFutures);
    venue.reply(R"({"result":"success","accounts":{"flex":{"currencies":{"usd":{"quantity":"10","available":"4"},)"
                R"("xbt":{"quantity":1,"available":3},"eth":{}}}}})");
    auto balances = venue.adapter->balances();
    ASSERT_TRUE(balances);
    EXPECT_EQ(venue.sent().method, net::HttpMethod::Get);
    EXPECT_EQ(venue.sent().url, "https://futures.rest.test/derivatives/api/v3/accounts");
    // Here free is the available figure and locked is quantity less available, floored at zero:
    // usd 10 - 4 = 6, xbt 1 - 3 gives 0.
    EXPECT_EQ(*balances, (std::vector<Balance>{{"eth", dec("0"), dec("0")}, {"usd", dec("4"), dec("6")}, {"xbt", dec("3"), dec("0")}}));
    for (std::string_view reply : {R"({"accounts":{}})", R"({"accounts":{"flex":{"currencies":[]}}})", R"({"result":"success"})"}) {
        venue.reply(reply);
        EXPECT_EQ(failure_of(venue.adapter->balances()), model::ExchangeError::deserialization("missing flex currencies")) << reply;
    }
}

}  // namespace kraken_balances_test
}  // namespace tarvex::exchanges::kraken
