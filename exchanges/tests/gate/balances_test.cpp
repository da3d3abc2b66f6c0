// Balances: the spot accounts in reply order, and the one futures account with its locked part.
#include "gate/fixture.hpp"

namespace tarvex::exchanges::gate {
namespace gate_balances_test {

using model::Balance;
using model::MarketKind;
using namespace testing;

// Queues one reply, asks for the balances once and hands the outcome back with its error intact.
// Whatever is not Spot is held against the USDT futures address, so the helper fits Spot and
// UsdMFutures. The at(0) throws when no request went out.
std::expected<std::vector<Balance>, model::ExchangeError> balances_of(MarketKind market, std::string_view reply) {
    ScriptedGate venue(market);
    venue.reply(reply);
    auto balances = venue.adapter->balances();
    EXPECT_EQ(venue.rest->sent.at(0).url, market == MarketKind::Spot ? "https://api.gate.test/api/v4/spot/accounts"
                                                                     : "https://api.gate.test/api/v4/futures/usdt/accounts");
    return balances;
}

TEST(GateBalances, SpotAccountsInReplyOrder) {
    // A row may be an object or an array read by position: ["ETH","1"] gives the currency and the
    // available amount, and the absent locked part stays at its default, as does an amount sent as
    // the text "null".
    EXPECT_EQ(*balances_of(MarketKind::Spot, R"([{"currency":"USDT","available":"10.5","locked":"2","update_id":1},)"
                                             R"({"currency":"BTC","available":"null"},["ETH","1"]])"),
              (std::vector<Balance>{{"USDT", dec("10.5"), dec("2")}, {"BTC", {}, {}}, {"ETH", dec("1"), {}}}));
    EXPECT_EQ(*balances_of(MarketKind::Spot, "[]"), std::vector<Balance>{});
    EXPECT_EQ(failure_of(balances_of(MarketKind::Spot, R"([{"available":"1"}])")),
              model::ExchangeError::deserialization("missing field `currency`"));
    EXPECT_EQ(failure_of(balances_of(MarketKind::Spot, R"({"currency":"USDT"})")),
              model::ExchangeError::deserialization("invalid type: map, expected a sequence"));
    EXPECT_EQ(failure_of(balances_of(MarketKind::Spot, R"([[]])")),
              model::ExchangeError::deserialization("invalid length 0, expected struct RawAccount with 3 elements"));
}

TEST(GateBalances, TheFuturesAccountLocksWhatItsTotalHoldsBeyondTheAvailable) {
    // Locked is total less available, 100 - 60 = 40, and a reply without a currency counts as
    // USDT.
    EXPECT_EQ(*balances_of(MarketKind::UsdMFutures, R"({"total":"100","available":"60","user":1})"),
              (std::vector<Balance>{{"USDT", dec("60"), dec("40")}}));
    // Here 1 - 2 would be -1; the locked part stops at 0.
    EXPECT_EQ(*balances_of(MarketKind::UsdMFutures, R"({"currency":"BTC","total":"1","available":"2"})"),
              (std::vector<Balance>{{"BTC", dec("2"), dec("0")}}));
    // A total that is no number fails nothing: both amounts stay at their defaults.
    EXPECT_EQ(*balances_of(MarketKind::UsdMFutures, R"({"total":"x"})"), (std::vector<Balance>{{"USDT", {}, {}}}));
    // An array is read by position, so its first element must be the currency text.
    EXPECT_EQ(failure_of(balances_of(MarketKind::UsdMFutures, R"([{"currency":"USDT"}])")),
              model::ExchangeError::deserialization("invalid type: map, expected a string"));
}

}  // namespace gate_balances_test
}  // namespace tarvex::exchanges::gate
