// The unified wallet: one balance per coin of the first account, unreadable amounts as zero, and
// every result that does not read refused whole.
#include "bybit/fixture.hpp"

namespace tarvex::exchanges::bybit {
namespace bybit_balances_test {

using model::MarketKind;
using namespace testing;

TEST(BybitBalances, ReadTheFirstAccountsCoinsFromTheUnifiedWallet) {
    // printf '%s' '1658385579423XXXXXXXXXXXXXXXXXX5000accountType=UNIFIED' |
    //   openssl dgst -sha256 -hmac 'YYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYY'
    constexpr std::string_view signature = "69a8c7bded795cd742d81a06507821ec9725333e50555e6d7106cc93403f4275";
    for (MarketKind market : {MarketKind::Spot, MarketKind::UsdMFutures}) {
        ScriptedBybit venue(config_for(market));
        venue.ok(wallet_result);
        auto balances = venue.adapter->balances();
        ASSERT_TRUE(balances) << balances.error().to_string();
        EXPECT_EQ(*balances, (std::vector<model::Balance>{{"USDT", dec("8"), dec("2")}, {"BTC", dec("0.5"), dec("0.1")}}));
        EXPECT_EQ(venue.last().url, "https://rest.test/v5/account/wallet-balance?accountType=UNIFIED");
        EXPECT_EQ(venue.last().headers.at(3).second, signature);
    }
}

TEST(BybitBalances, KeepEveryCoinAndReadUnreadableAmountsAsZero) {
    struct Case {
        std::string_view result;
        std::vector<model::Balance> balances;
    };
    const Case cases[] = {
        {R"({"list":[{"coin":[{"coin":"usdt","availableToWithdraw":"","locked":"null"},{"coin":"ETH"}]}]})",
         {{"usdt", dec("0"), dec("0")}, {"ETH", dec("0"), dec("0")}}},
        {R"({"list":[{"coin":[{"coin":"X","availableToWithdraw":" 1.5 ","locked":"abc"}]}]})", {{"X", dec("1.5"), dec("0")}}},
        {R"([[[[["BTC","0.5","0.1"],["ETH"]]]]])", {{"BTC", dec("0.5"), dec("0.1")}, {"ETH", dec("0"), dec("0")}}},
        {R"({"list":[{"coin":[]}]})", {}},
        {R"({"list":[{"coin":[{"coin":"A"}]},{"coin":[{"coin":"B"}]}]})", {{"A", dec("0"), dec("0")}}},
    };
    for (const Case& c : cases) {
        ScriptedBybit venue;
        venue.ok(c.result);
        auto balances = venue.adapter->balances();
        ASSERT_TRUE(balances) << c.result << ": " << balances.error().to_string();
        EXPECT_EQ(*balances, c.balances) << c.result;
    }
}

TEST(BybitBalances, AnEmptyAmountToWithdrawFallsBackOnTheWalletBalanceLessTheLocked) {
    // A unified account's coin row as the venue sends it: "availableToWithdraw" is the empty text.
    constexpr std::string_view unified_row =
        R"({"availableToBorrow":"","bonus":"0","accruedInterest":"0","availableToWithdraw":"","totalOrderIM":"0",)"
        R"("equity":"0.1","totalPositionMM":"0","usdValue":"6452.47","unrealisedPnl":"0","collateralSwitch":true,)"
        R"("spotHedgingQty":"0","borrowAmount":"0.000000000000000000","totalPositionIM":"0","walletBalance":"0.1",)"
        R"("cumRealisedPnl":"0","locked":"0.02","marginCollateral":true,"coin":"BTC"})";
    struct Case {
        std::string row;
        model::Balance balance;
    };
    const Case cases[] = {
        {std::string(unified_row), {"BTC", dec("0.08"), dec("0.02")}},
        // Never below zero; the locked part is then the whole wallet.
        {R"({"coin":"A","availableToWithdraw":"","walletBalance":"1","locked":"3"})", {"A", dec("0"), dec("1")}},
        {R"({"coin":"A","walletBalance":"2.5","locked":"0.5"})", {"A", dec("2"), dec("0.5")}},
        {R"({"coin":"A","availableToWithdraw":"","walletBalance":"2.5"})", {"A", dec("2.5"), dec("0")}},
        {R"({"coin":"A","availableToWithdraw":"","walletBalance":"","locked":"1"})", {"A", dec("0"), dec("1")}},
        // A text that is there is the amount, zero included; the wallet balance is not read then.
        {R"({"coin":"A","availableToWithdraw":"0","walletBalance":"5","locked":"1"})", {"A", dec("0"), dec("1")}},
        {R"({"coin":"A","availableToWithdraw":"4","walletBalance":"5","locked":"0.5"})", {"A", dec("4"), dec("0.5")}},
    };
    for (const Case& c : cases) {
        ScriptedBybit venue;
        venue.ok(R"({"list":[{"coin":[)" + c.row + "]}]}");
        auto balances = venue.adapter->balances();
        ASSERT_TRUE(balances) << c.row << ": " << balances.error().to_string();
        EXPECT_EQ(*balances, std::vector<model::Balance>{c.balance}) << c.row;
    }
    ScriptedBybit null_wallet;
    null_wallet.ok(R"({"list":[{"coin":[{"coin":"A","walletBalance":null}]}]})");
    EXPECT_EQ(failure_of(null_wallet.adapter->balances()),
              model::ExchangeError::deserialization("invalid type: null, expected a string"));
}

// A unified account's coin holds margin for its orders and positions that is not free: the free
// amount is the wallet balance less the locked amount, the initial margins and a bonus, never
// below zero, and the locked amount the rest of the wallet, computed in decimals.
TEST(BybitBalances, AUnifiedCoinsMarginIsNotFree) {
    // A reply as the venue sends it.
    constexpr std::string_view unified_usdt =
        R"({"availableToBorrow":"","bonus":"0","accruedInterest":"0","availableToWithdraw":"","totalOrderIM":"0",)"
        R"("equity":"3317.75263321","totalPositionMM":"2.25366234","usdValue":"3317.33640958","unrealisedPnl":"-4.50635288",)"
        R"("collateralSwitch":true,"spotHedgingQty":"0","borrowAmount":"0.000000000000000000","totalPositionIM":"50.61831144",)"
        R"("walletBalance":"3322.25896609","cumRealisedPnl":"-677.74103391","locked":"42","marginCollateral":true,"coin":"USDT"})";
    struct Case {
        std::string row;
        model::Balance balance;
    };
    const Case cases[] = {
        {std::string(unified_usdt), {"USDT", dec("3229.64065465"), dec("92.61831144")}},
        {R"({"coin":"A","availableToWithdraw":"","walletBalance":"10","locked":"1","totalOrderIM":"2","totalPositionIM":"3","bonus":"0.5"})",
         {"A", dec("3.5"), dec("6.5")}},
        // Never below zero: the whole wallet is then locked.
        {R"({"coin":"A","availableToWithdraw":"","walletBalance":"10","locked":"1","totalOrderIM":"6","totalPositionIM":"4"})",
         {"A", dec("0"), dec("10")}},
        // Margins that are no amount read as zero, as the other amounts do.
        {R"({"coin":"A","availableToWithdraw":"","walletBalance":"10","locked":"1","totalOrderIM":"","totalPositionIM":null,"bonus":7})",
         {"A", dec("9"), dec("1")}},
        // Where the amount to withdraw is a number text, it is the free amount and the margins are not read.
        {R"({"coin":"A","availableToWithdraw":"8","walletBalance":"10","locked":"2","totalOrderIM":"3","totalPositionIM":"4"})",
         {"A", dec("8"), dec("2")}},
        // Margins beyond the decimal range leave nothing free.
        {R"({"coin":"A","availableToWithdraw":"","walletBalance":"10","totalOrderIM":"79228162514264337593543950335","totalPositionIM":"79228162514264337593543950335"})",
         {"A", dec("0"), dec("10")}},
    };
    for (const Case& c : cases) {
        ScriptedBybit venue;
        venue.ok(R"({"list":[{"coin":[)" + c.row + "]}]}");
        auto balances = venue.adapter->balances();
        ASSERT_TRUE(balances) << c.row << ": " << balances.error().to_string();
        EXPECT_EQ(*balances, std::vector<model::Balance>{c.balance}) << c.row;
        // The private stream's wallet rows read the same.
        auto streamed = bybit_decode_message(R"({"topic":"wallet","data":[{"coin":[)" + c.row + "]}]}", symbol_map({}));
        ASSERT_TRUE(streamed) << c.row;
        EXPECT_EQ(*streamed, std::vector<model::Event>{model::Event{std::vector<model::Balance>{c.balance}}}) << c.row;
    }
}

TEST(BybitBalances, RefuseAResultThatDoesNotReadAnywhere) {
    struct Case {
        std::string_view result;
        model::ExchangeError error;
    };
    const Case cases[] = {
        {R"({"list":[]})", model::ExchangeError::not_found("no wallet account")},
        {R"({"list":[{"coin":[{"coin":"A","locked":null}]}]})",
         model::ExchangeError::deserialization("invalid type: null, expected a string")},
        {R"({"list":[{"coin":[{"locked":"1"}]}]})", model::ExchangeError::deserialization("missing field `coin`")},
        // A malformed second account fails the call too.
        {R"({"list":[{"coin":[]},{"coin":{}}]})", model::ExchangeError::deserialization("invalid type: map, expected a sequence")},
        {R"({"list":[{}]})", model::ExchangeError::deserialization("missing field `coin`")},
        {R"({"list":[[[["A","1","2","3"]]]]})", model::ExchangeError::deserialization("invalid length 4, expected fewer elements in array")},
        {R"({"list":[[]]})", model::ExchangeError::deserialization("invalid length 0, expected struct WalletAccount with 1 element")},
        {R"({"list":[[[[]]]]})", model::ExchangeError::deserialization("invalid length 0, expected struct CoinBalance with 3 elements")},
        {R"({"list":[true]})", model::ExchangeError::deserialization("invalid type: boolean `true`, expected struct WalletAccount")},
        {R"([])", model::ExchangeError::deserialization("invalid length 0, expected struct WalletBalance with 1 element")},
        {R"("w")", model::ExchangeError::deserialization("invalid type: string \"w\", expected struct WalletBalance")},
    };
    for (const Case& c : cases) {
        ScriptedBybit venue;
        venue.ok(c.result);
        EXPECT_EQ(failure_of(venue.adapter->balances()), c.error) << c.result;
    }
}

}  // namespace bybit_balances_test
}  // namespace tarvex::exchanges::bybit
