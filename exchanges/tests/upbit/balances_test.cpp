// Balances over a scripted transport: every account row in order, zero ones included, and the
// rows' defaults.
#include "upbit/fixture.hpp"

namespace tarvex::exchanges::upbit {
namespace upbit_balances_test {

using model::Balance;
using namespace testing;

// The KRW row carries avg_buy_price and unit_currency, which leave no trace in the balance
// expected. The amounts arrive as JSON text.
TEST(UpbitBalances, EveryAccountRowGivesOneBalanceInReplyOrder) {
    ScriptedUpbit venue;
    venue.reply(R"([{"currency":"KRW","balance":"1000000.0","locked":"0.0","avg_buy_price":"0","unit_currency":"KRW"},)"
                R"({"currency":"BTC","balance":"2.0","locked":"0.5"},{"currency":"XRP","balance":"0","locked":"0"}])");
    EXPECT_EQ(venue.adapter->balances(), (std::vector<Balance>{{"KRW", dec("1000000.0"), dec("0.0")},
                                                               {"BTC", dec("2.0"), dec("0.5")},
                                                               {"XRP", dec("0"), dec("0")}}));
}

// A single row cannot fail: each member falls back to its default on its own. In the second row
// the numeric currency 5 and the text "x" give an empty name and a default amount, while the bare
// number 1.5 still reads as locked.
TEST(UpbitBalances, RowsThatDoNotReadCountAsEmptyAndAReplyThatIsNoListFails) {
    EXPECT_EQ(upbit_balance_row(*read_document("7")), (Balance{"", {}, {}}));
    EXPECT_EQ(upbit_balance_row(*read_document(R"({"currency":5,"balance":"x","locked":1.5})")),
              (Balance{"", {}, dec("1.5")}));
    // The whole reply is stricter: an object in place of the list is an error, not an account
    // without balances.
    ScriptedUpbit venue;
    venue.reply(R"({"accounts":[]})");
    EXPECT_EQ(venue.adapter->balances(), std::unexpected(model::ExchangeError::deserialization("missing accounts")));
}

}  // namespace upbit_balances_test
}  // namespace tarvex::exchanges::upbit
