// The venue list's own facts: display names and the kinds each adapter serves, which every path
// of an adapter passes to require_market. What the live source admits is tested with it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tarvex/exchanges/market_checks.hpp"
#include "tarvex/exchanges/venues.hpp"

namespace tarvex::exchanges {
namespace venues_test {

using model::MarketKind;

TEST(VenueList, DisplayNamesAndServedMarkets) {
    const std::vector<std::pair<std::string_view, std::string_view>> names{
        {"binance", "Binance"}, {"bybit", "Bybit"}, {"okx", "OKX"},       {"bitget", "Bitget"},
        {"kucoin", "KuCoin"},   {"gateio", "Gate"}, {"htx", "HTX"},       {"kraken", "Kraken"},
        {"coinbase", "Coinbase"}, {"upbit", "Upbit"}};
    ASSERT_EQ(venues().size(), names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        const Venue& venue = venues()[i];
        SCOPED_TRACE(venue.name);
        EXPECT_EQ(venue.name, names[i].first);
        EXPECT_EQ(venue.display_name, names[i].second);
        EXPECT_EQ(find_venue(venue.name), &venue);
        const bool spot_only = venue.name == "coinbase" || venue.name == "upbit";
        const std::vector<MarketKind> served(venue.served.begin(), venue.served.end());
        const std::vector<MarketKind> expected =
            spot_only ? std::vector{MarketKind::Spot} : std::vector{MarketKind::Spot, MarketKind::UsdMFutures};
        EXPECT_EQ(served, expected);
        // An adapter is never handed a kind the live source would not admit for it.
        for (MarketKind kind : served) EXPECT_TRUE(venue.admits(kind));
    }
    EXPECT_EQ(find_venue("gate"), nullptr);
    EXPECT_EQ(find_venue("Binance"), nullptr);  // names are compared lower-cased
}

TEST(VenueList, AServedListRefusesTheOtherKindsInTheVenuesWords) {
    const Venue& htx = *find_venue("htx");
    EXPECT_TRUE(require_market(htx.display_name, MarketKind::UsdMFutures, htx.served));
    const auto refused = require_market(htx.display_name, MarketKind::Margin, htx.served);
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().to_string().starts_with("exchange error (code unsupported): HTX: the margin market"));
}

}  // namespace venues_test
}  // namespace tarvex::exchanges
