// Balances, spot and futures: what is asked for and how each reply reads.
#include "binance/fixture.hpp"

namespace tarvex::exchanges::binance {
namespace binance_balances_test {

using model::Balance;
using model::MarketKind;
using namespace testing;

using Balances = std::expected<std::vector<Balance>, model::ExchangeError>;

// Holds either the rows or the error that balances() must give, so one comparison in the test
// covers both outcomes.
struct BalanceCase {
    // Becomes the suffix of the test's name, so it must be unique and made of letters, digits and
    // underscores.
    std::string name;
    MarketKind market;
    std::string body;
    Balances expected;
};

// Wraps the text as a deserialization error, for replies that arrive with status 200 but cannot be
// read.
Balances fails(std::string text) { return std::unexpected(model::ExchangeError::deserialization(std::move(text))); }

std::vector<BalanceCase> balance_cases() {
    const auto spot = MarketKind::Spot;
    const auto futures = MarketKind::UsdMFutures;
    // This is 2^96 - 1. In the last case locked is largest - (-largest), twice this value, so the
    // subtraction leaves the range although both inputs are within it.
    const std::string largest = "79228162514264337593543950335";
    // Spot rows state free and locked directly. Futures rows state a total, so locked is derived:
    // 122.5 - 100.25 = 22.25, and 10 - 12.5 = -2.5, which stays negative instead of being clamped
    // to zero. One bad row fails the whole reply, as spot_bad_free shows with a good row after it.
    // The columns in the messages count characters read: 29 in futures_without_available is the
    // brace that closes the row, and 0 in futures_object means nothing was consumed yet.
    return {
        {"spot_rows", spot, std::string(account_reply),
         std::vector<Balance>{{"BTC", dec("4.89208129"), dec("0")}, {"LTC", dec("0"), dec("0")}}},
        {"spot_empty", spot, R"({"balances":[]})", std::vector<Balance>{}},
        {"spot_padded_and_scientific", spot, R"({"balances":[{"asset":"X","free":" 1.5 ","locked":"1e-3"}]})",
         std::vector<Balance>{{"X", dec("1.5"), dec("0.001")}}},
        {"spot_array_form", spot, R"([[["X","1","2"]]])", std::vector<Balance>{{"X", dec("1"), dec("2")}}},
        {"spot_without_balances", spot, "{}", fails("missing field `balances` at line 1 column 2")},
        {"spot_bad_free", spot, R"({"balances":[{"asset":"X","free":"abc","locked":"0"},{"asset":"Y","free":"1","locked":"0"}]})",
         fails("invalid decimal abc: invalid character")},
        {"spot_number_amount", spot, R"({"balances":[{"asset":"X","free":1,"locked":"0"}]})",
         fails("invalid type: integer `1`, expected a string at line 1 column 34")},
        {"spot_short_row", spot, R"({"balances":[["X","1"]]})",
         fails("invalid length 2, expected struct RawBalance with 3 elements at line 1 column 22")},
        {"spot_list", spot, "[]", fails("invalid length 0, expected struct RawAccount with 1 element at line 1 column 2")},
        {"futures_rows", futures, std::string(futures_balance_reply), std::vector<Balance>{{"USDT", dec("100.25"), dec("22.25")}}},
        {"futures_signs", futures,
         R"([{"asset":"A","balance":"10","availableBalance":"12.5"},{"asset":"B","balance":"5","availableBalance":"5"}])",
         std::vector<Balance>{{"A", dec("12.5"), dec("-2.5")}, {"B", dec("5"), dec("0")}}},
        {"futures_without_available", futures, R"([{"asset":"A","balance":"10"}])",
         fails("missing field `availableBalance` at line 1 column 29")},
        {"futures_object", futures, R"({"asset":"A"})", fails("invalid type: map, expected a sequence at line 1 column 0")},
        {"futures_out_of_range", futures,
         R"([{"asset":"A","balance":")" + largest + R"(","availableBalance":"-)" + largest + R"("}])",
         fails("locked balance of A out of the decimal range")},
    };
}

class BinanceBalances : public ::testing::TestWithParam<BalanceCase> {};

TEST_P(BinanceBalances, ReadsEveryRowInOrder) {
    const BalanceCase& c = GetParam();
    // Relies on the fixture's default credentials, since the balance request is signed on both
    // markets.
    ScriptedBinance venue(config_for(c.market));
    venue.rest->reply(200, c.body);
    EXPECT_EQ(venue.adapter->balances(), c.expected);
    // An ASSERT, because the checks below index sent[0] and must not run on an empty list.
    ASSERT_EQ(venue.rest->sent.size(), 1u);
    EXPECT_EQ(venue.rest->sent[0].method, net::HttpMethod::Get);
    // Compares only the prefix: timestamp=42 comes from the fixture's clock, and the signature's
    // value is left unchecked.
    EXPECT_TRUE(venue.rest->sent[0].url.starts_with(c.market == MarketKind::Spot
                                                        ? "https://spot.rest.test/api/v3/account?recvWindow=5000&timestamp=42&signature="
                                                        : "https://futures.rest.test/fapi/v2/balance?recvWindow=5000&timestamp=42&signature="));
}

INSTANTIATE_TEST_SUITE_P(Replies, BinanceBalances, ::testing::ValuesIn(balance_cases()),
                         [](const auto& info) { return info.param.name; });

TEST(BinanceBalancesRefusals, WithoutCredentialsNothingIsSent) {
    // No reply is scripted, as the call has to fail before it reaches the transport.
    ScriptedBinance venue(config_for(MarketKind::Spot), std::nullopt);
    EXPECT_EQ(venue.adapter->balances(),
              std::unexpected(model::ExchangeError::invalid_credentials("signed endpoint requires credentials")));
    EXPECT_TRUE(venue.rest->sent.empty());
}

}  // namespace binance_balances_test
}  // namespace tarvex::exchanges::binance
