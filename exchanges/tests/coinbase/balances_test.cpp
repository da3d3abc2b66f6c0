// Balances: one per account in reply order, missing amounts as 0, and the failures.
#include "coinbase/fixture.hpp"

namespace tarvex::exchanges::coinbase {
namespace coinbase_balances_test {

using namespace testing;

TEST(CoinbaseBalances, AccountsBecomeBalancesInReplyOrder) {
    ScriptedCoinbase venue;
    // Replies are used up in order, one per balances() call. In the second, 7 is no object and the
    // other account's members have the wrong JSON types, yet each still yields a balance with an
    // empty currency and zeros.
    venue.reply(accounts_reply).reply(R"({"accounts":[7,{"currency":5,"available_balance":{"value":1},"hold":"x"}]})");
    auto balances = venue.adapter->balances();
    EXPECT_EQ(venue.rest->sent.at(0).url, "https://api.coinbase.test/api/v3/brokerage/accounts");
    EXPECT_EQ(*balances, (std::vector<model::Balance>{{"BTC", dec("1.23"), dec("0.5")}, {"USD", dec("100"), dec("0")}}));
    EXPECT_EQ(*venue.adapter->balances(), (std::vector<model::Balance>{{"", dec("0"), dec("0")}, {"", dec("0"), dec("0")}}));
}

TEST(CoinbaseBalances, AReplyWithoutAccountsOrWithAnUnreadableAmountFails) {
    ScriptedCoinbase venue;
    // An object in place of the accounts list counts as missing. A text that is no decimal fails
    // the whole call, unlike the bare number above, which reads as 0.
    venue.reply(R"({"accounts":{}})").reply(R"({"accounts":[{"currency":"BTC","available_balance":{"value":"lots"}}]})");
    EXPECT_EQ(failure_of(venue.adapter->balances()), model::ExchangeError::deserialization("missing accounts"));
    EXPECT_EQ(failure_of(venue.adapter->balances()), failure_of(parse_decimal("lots")));
}

}  // namespace coinbase_balances_test
}  // namespace tarvex::exchanges::coinbase
