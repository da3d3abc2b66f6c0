// Balances: the first account row's currencies, and the account and currency row readers.
#include "okx/fixture.hpp"

namespace tarvex::exchanges::okx {
namespace okx_balances_test {

using model::Balance;
using model::MarketKind;
using namespace testing;

// A currency with nothing in it is still reported, as BTC is here with zero for both amounts.
TEST(OkxBalances, OneBalancePerCurrencyOfTheFirstAccount) {
    ScriptedOkx venue;
    venue.reply_data(balance_data);
    EXPECT_EQ(venue.adapter->balances(),
              (std::vector<Balance>{{"USDT", dec("120.5"), dec("4.5")}, {"BTC", dec("0"), dec("0")}}));
    const net::HttpRequest& sent = venue.rest->sent.at(0);
    EXPECT_EQ(sent.method, net::HttpMethod::Get);
    EXPECT_EQ(sent.url, "https://rest.okx.test/api/v5/account/balance");
    EXPECT_FALSE(sent.body);
}

// An amount that is absent, empty or no number reads as the default amount, and " 7 " reads as 7
// despite its blanks. Currency names keep their case, the two ETH rows stay apart, and a row in
// array form may end early, as SOL does without its frozen amount. The second account's X is left
// out.
TEST(OkxBalances, AmountsReadLenientlyAndNothingIsDropped) {
    ScriptedOkx venue;
    venue.reply_data(R"([{"details":[{"ccy":"usdt"},{"ccy":"ETH","availBal":"null","frozenBal":" 7 "},)"
                     R"({"ccy":"ETH","availBal":"n/a","frozenBal":""},["SOL","1"]]},{"details":[{"ccy":"X"}]}])");
    EXPECT_EQ(venue.adapter->balances(), (std::vector<Balance>{{"usdt", {}, {}},
                                                               {"ETH", {}, dec("7")},
                                                               {"ETH", {}, {}},
                                                               {"SOL", dec("1"), {}}}));
    EXPECT_EQ(okx_account_balances(RawBalance{}), std::vector<Balance>{});
}

// Leniency covers the amounts' text, not the shape of the reply: "n/a" passes above, while the
// bare number 12 is refused here. The whole list has to read, so a second account without details
// fails the call even though balances come from the first. An empty list reads well and gives
// not_found instead.
TEST(OkxBalances, Failures) {
    const std::pair<std::string_view, model::ExchangeError> cases[] = {
        {"[]", model::ExchangeError::not_found("no balance account")},
        {R"([{"details":[]},{}])", model::ExchangeError::deserialization("missing field `details`")},
        {R"([{"details":[{"availBal":"1"}]}])", model::ExchangeError::deserialization("missing field `ccy`")},
        {R"([{"details":[{"ccy":"BTC","availBal":12}]}])",
         model::ExchangeError::deserialization("invalid type: integer `12`, expected a string")},
        {R"([{"details":{}}])", model::ExchangeError::deserialization("invalid type: map, expected a sequence")},
        {R"([{"details":[],"details":[]}])", model::ExchangeError::deserialization("duplicate field `details`")},
        {R"([[]])", model::ExchangeError::deserialization("invalid length 0, expected struct RawBalance with 1 element")},
        {R"([[[],1]])", model::ExchangeError::deserialization("invalid length 2, expected fewer elements in array")},
        {R"([{"details":[[]]}])", model::ExchangeError::deserialization("invalid length 0, expected struct CoinDetail with 3 elements")},
        {R"([{"details":[["A","1","2","3"]]}])", model::ExchangeError::deserialization("invalid length 4, expected fewer elements in array")},
        {R"(["x"])", model::ExchangeError::deserialization("invalid type: string \"x\", expected struct RawBalance")},
        {"null", model::ExchangeError::deserialization("invalid type: null, expected a sequence")},
    };
    for (const auto& [data, expected] : cases) {
        // A fresh venue for each case keeps one case's reply and state out of the next.
        ScriptedOkx venue;
        venue.reply_data(data);
        EXPECT_EQ(failure_of(venue.adapter->balances()), expected) << data;
    }
    // An account row in array form holding one currency in array form.
    ScriptedOkx arrays;
    // From the outside in, the brackets are the list of accounts, the account row, its list of
    // currencies and the currency row, whose values are name, available and frozen.
    arrays.reply_data(R"([[[["ETH","1","0"]]]])");
    EXPECT_EQ(arrays.adapter->balances(), (std::vector<Balance>{{"ETH", dec("1"), dec("0")}}));
}

// The missing passphrase is found before the transport is used, so the caller gets a credentials
// error and the list of sent requests stays empty.
TEST(OkxBalances, WithoutAPassphraseNothingIsSent) {
    ScriptedOkx venue(config_for(MarketKind::Spot), credentials_without_passphrase());
    EXPECT_EQ(failure_of(venue.adapter->balances()), model::ExchangeError::invalid_credentials("OKX requires a passphrase"));
    EXPECT_TRUE(venue.rest->sent.empty());
}

}  // namespace okx_balances_test
}  // namespace tarvex::exchanges::okx
