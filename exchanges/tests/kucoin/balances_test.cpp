// Balances: one per account row, in the reply's order, with unreadable amounts as zero.
#include "kucoin/fixture.hpp"

namespace tarvex::exchanges::kucoin {
namespace kucoin_balances_test {

using model::Balance;
using namespace testing;

// The currency is kept as the venue wrote it, so "usdt" stays lower case. The result is compared
// as a vector, so a change of row order fails too.
TEST(KucoinBalances, EveryTradeAccountRowInOrder) {
    ScriptedKucoin venue;
    // Replies are used up in the order queued: the first balances() call reads the accounts, the
    // second the empty list.
    venue.rest->reply(200, accounts_reply).reply(200, ok("[]"));
    EXPECT_EQ(venue.adapter->balances(),
              (std::vector<Balance>{{"BTC", dec("237582.032"), dec("0.01099")}, {"usdt", dec("10"), dec("0")}}));
    EXPECT_EQ(venue.rest->sent.at(0).url, "https://spot.rest.test/api/v1/accounts?type=trade");
    EXPECT_EQ(venue.rest->sent.at(0).method, net::HttpMethod::Get);
    // No rows is a valid answer and gives an empty vector, not an error.
    EXPECT_EQ(venue.adapter->balances(), std::vector<Balance>{});
}

TEST(KucoinBalances, AmountsFallBackToZeroAndRowsMustRead) {
    ScriptedKucoin venue;
    // A row may also be an array, read by position as currency, available, holds. The EUR row ends
    // after available, so its holds count as zero, as do texts that are not numbers.
    venue.rest->reply(200, ok(R"([{"currency":"ETH","available":"null","holds":"x"},["EUR","1"]])"));
    EXPECT_EQ(venue.adapter->balances(), (std::vector<Balance>{{"ETH", dec("0"), dec("0")}, {"EUR", dec("1"), dec("0")}}));
    // One bad row fails the whole call, even after a good one such as BTC. On spot an amount has
    // to be a JSON string: "x" reads as zero, but a bare 0 is an error.
    const std::pair<std::string, std::string> failures[] = {
        {ok(R"([{"currency":"BTC"},{"available":"1"}])"), "missing field `currency`"},
        {ok(R"([{"currency":"BTC","holds":0}])"), "invalid type: integer `0`, expected a string"},
        {ok(R"({"currency":"BTC"})"), "invalid type: map, expected a sequence"},
        {ok("[[]]"), "invalid length 0, expected struct RawAccount with 3 elements"},
        {ok("[7]"), "invalid type: integer `7`, expected struct RawAccount"},
    };
    for (const auto& [reply, text] : failures) {
        ScriptedKucoin bad;
        bad.rest->reply(200, reply);
        EXPECT_EQ(failure_of(bad.adapter->balances()), model::ExchangeError::deserialization(text)) << reply;
    }
    ScriptedKucoin without(config_for(model::MarketKind::Spot), std::nullopt);
    EXPECT_EQ(failure_of(without.adapter->balances()), model::ExchangeError::invalid_credentials("signed endpoint requires credentials"));
}

TEST(KucoinFuturesBalances, TheAccountOfTheSettleCurrency) {
    // Locked is orderMargin plus frozenFunds, 2.5 + 0.5 = 3. The positionMargin of 10 is in
    // neither figure, so free and locked do not add up to accountEquity.
    ScriptedKucoin venue(model::MarketKind::UsdMFutures);
    // As the venue sends it: the amounts are numbers.
    venue.rest->reply(200, ok(R"({"accountEquity":99.8999305281,"unrealisedPNL":0,"marginBalance":99.8999305281,)"
                              R"("positionMargin":10,"orderMargin":2.5,"frozenFunds":0.5,"availableBalance":87.3999305281,)"
                              R"("currency":"USDT","riskRatio":0,"maxWithdrawAmount":87.3999305281})"));
    // Free what is available, locked what orders and transfers out hold.
    EXPECT_EQ(venue.adapter->balances(), (std::vector<Balance>{{"USDT", dec("87.3999305281"), dec("3")}}));
    EXPECT_EQ(venue.rest->sent.at(0).url, "https://futures.rest.test/api/v1/account-overview?currency=USDT");
    EXPECT_EQ(venue.rest->sent.at(0).method, net::HttpMethod::Get);

    // Amounts sent as text are read as well. The unreadable orderMargin and the absent frozenFunds
    // both count as zero.
    ScriptedKucoin texts(model::MarketKind::UsdMFutures);
    texts.rest->reply(200, ok(R"({"currency":"USDT","availableBalance":"5","orderMargin":"x"})"));
    EXPECT_EQ(texts.adapter->balances(), (std::vector<Balance>{{"USDT", dec("5"), dec("0")}}));
    // An absent amount is accepted, but an explicit null is an error.
    const std::pair<std::string, std::string> failures[] = {
        {ok(R"({"availableBalance":1})"), "missing field `currency`"},
        {ok(R"({"currency":"USDT","frozenFunds":null})"), "invalid type: null, expected a string"},
        {ok("null"), "invalid type: null, expected struct RawAccountOverview"},
    };
    for (const auto& [reply, text] : failures) {
        ScriptedKucoin bad(model::MarketKind::UsdMFutures);
        bad.rest->reply(200, reply);
        EXPECT_EQ(failure_of(bad.adapter->balances()), model::ExchangeError::deserialization(text)) << reply;
    }
}

}  // namespace kucoin_balances_test
}  // namespace tarvex::exchanges::kucoin
