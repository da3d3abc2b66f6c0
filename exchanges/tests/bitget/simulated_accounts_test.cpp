// The adapter's trading against a simulated Bitget that holds an account of either kind and
// applies both of the venue's rules: a unified account's key refused on every classic path, a
// classic account's on every v3 path. A unified account trades on v3 after one refusal, its
// orders of both kinds found by their ids alone by an adapter that never placed them; a classic
// account never meets v3; an account that changes kind is followed, and no order is placed twice.
#include "bitget/sim_accounts.hpp"
#include "bitget/unified.hpp"

namespace tarvex::exchanges::bitget {
namespace bitget_simulated_accounts_test {

using model::MarketKind;
using model::Order;
using model::OrderStatus;
using model::OrderType;
using model::Side;
using namespace testing;

std::unique_ptr<BitgetAdapter> adapter_at(SimBitget& venue, AdapterConfig config) {
    AdapterSetup<BitgetEndpoints> setup;
    setup.transport = std::make_unique<SimBitgetTransport>(venue);
    setup.clock = [] { return test_clock_ms; };
    setup.endpoints = test_endpoints();
    return std::make_unique<BitgetAdapter>(std::move(setup), config, test_credentials());
}

std::vector<std::string> ids(const std::vector<Order>& orders) {
    std::vector<std::string> out;
    for (const Order& o : orders) out.push_back(o.id);
    return out;
}

OrderRequest closing(OrderRequest r) {
    r.reduce_only = true;
    return r;
}

TEST(BitgetSimulatedAccounts, AUnifiedAccountTradesOnV3AfterOneRefusal) {
    SimBitget venue;
    const auto spot = adapter_at(venue, settings(MarketKind::Spot));
    auto limit = spot->place_order(order_of(OrderType::Limit, Side::Buy, "0.5", "30000"));
    ASSERT_TRUE(limit) << limit.error().to_string();
    EXPECT_EQ(venue.requests["v2"], 1u);
    EXPECT_EQ(venue.held_orders(), 1u);
    EXPECT_EQ(limit->client_order_id, std::optional<std::string>("tvex-1709622489012"));
    auto market = spot->place_order(order_of(OrderType::Market, Side::Buy, "0.0735", "68.02"));
    ASSERT_TRUE(market) << market.error().to_string();

    EXPECT_EQ(ids(*spot->open_orders(btc_usdt)), std::vector<std::string>{limit->id});
    auto bought = spot->query_order(btc_usdt, market->id);
    ASSERT_TRUE(bought) << bought.error().to_string();
    EXPECT_EQ(bought->status, OrderStatus::Filled);
    EXPECT_EQ(bought->quantity, dec("0.0372"));
    EXPECT_TRUE(spot->cancel_order(btc_usdt, limit->id));
    EXPECT_EQ(spot->query_order(btc_usdt, limit->id)->status, OrderStatus::Canceled);
    EXPECT_EQ(spot->balances(), (std::vector<model::Balance>{{"USDT", dec("6.19300826"), dec("0")},
                                                              {"BGB", dec("1.15582129"), dec("0")}}));
    EXPECT_TRUE(spot->open_orders(std::nullopt)->empty());
    // One refusal taught it all: every later call went to v3 alone, and each order was placed once.
    EXPECT_EQ(venue.requests["v2"], 1u);
    EXPECT_EQ(venue.held_orders(), 2u);
}

TEST(BitgetSimulatedAccounts, AClassicAccountNeverMeetsV3) {
    SimBitget venue;
    venue.account = SimAccount::Classic;
    for (MarketKind market : {MarketKind::Spot, MarketKind::UsdMFutures}) {
        const auto adapter = adapter_at(venue, settings(market));
        auto placed = adapter->place_order(order_of(OrderType::Limit, Side::Sell, "1", "31000"));
        ASSERT_TRUE(placed) << placed.error().to_string();
        EXPECT_EQ(adapter->query_order(btc_usdt, placed->id)->status, OrderStatus::New);
        EXPECT_EQ(ids(*adapter->open_orders(btc_usdt)), std::vector<std::string>{placed->id});
        EXPECT_TRUE(adapter->cancel_order(btc_usdt, placed->id));
        EXPECT_TRUE(adapter->open_orders(btc_usdt)->empty());
        EXPECT_TRUE(adapter->balances());
    }
    EXPECT_EQ(venue.requests.count("v3"), 0u);
    EXPECT_EQ(venue.held_orders(), 2u);
}

// Hedge mode: positions opened and closed by name, stops as trigger strategy orders, listed with
// the ordinary orders; an adapter that placed none of them finds each by its id alone, a stop
// that has triggered in the history, and cancels a waiting one.
TEST(BitgetSimulatedAccounts, HedgeFuturesAndTriggerOrdersFoundByTheirIdAlone) {
    SimBitget venue;
    venue.hedge = true;
    const AdapterConfig hedge = settings(MarketKind::UsdMFutures, PositionMode::Hedge);
    const auto adapter = adapter_at(venue, hedge);
    auto open_long = adapter->place_order(order_of(OrderType::Limit, Side::Buy, "0.1", "50000"));
    auto close_long = adapter->place_order(closing(order_of(OrderType::Limit, Side::Sell, "0.1", "52000")));
    auto stop = adapter->place_order(closing(order_of(OrderType::StopMarket, Side::Sell, "0.1", {}, "48000")));
    OrderRequest stop_limit_request = order_of(OrderType::StopLimit, Side::Buy, "0.2", "53100", "53000");
    stop_limit_request.client_order_id = "my-stop:1";
    auto stop_limit = adapter->place_order(stop_limit_request);
    ASSERT_TRUE(open_long && close_long && stop && stop_limit) << (stop ? stop_limit.error() : stop.error()).to_string();
    EXPECT_EQ(*stop_limit, (Order{"1234567893", "my-stop:1", btc_usdt, Side::Buy, OrderType::StopLimit, OrderStatus::New,
                                  dec("0.2"), dec("0"), dec("53100"), std::nullopt}));
    EXPECT_EQ(ids(*adapter->open_orders(std::nullopt)),
              (std::vector<std::string>{open_long->id, close_long->id, stop->id, stop_limit->id}));

    venue.trigger(stop->id);
    const auto restarted = adapter_at(venue, hedge);
    auto triggered = restarted->query_order(btc_usdt, stop->id);
    ASSERT_TRUE(triggered) << triggered.error().to_string();
    EXPECT_EQ(triggered->order_type, OrderType::StopMarket);
    EXPECT_EQ(triggered->status, OrderStatus::Filled);
    EXPECT_EQ(restarted->query_order(btc_usdt, stop_limit->id), *stop_limit);
    EXPECT_EQ(restarted->query_order(btc_usdt, "my-stop:1"), *stop_limit);
    EXPECT_TRUE(restarted->cancel_order(btc_usdt, stop_limit->id));
    EXPECT_EQ(venue.status_of(stop_limit->id), "cancelled");
    EXPECT_EQ(restarted->query_order(btc_usdt, stop_limit->id)->status, OrderStatus::Canceled);
    // The triggered stop placed a market order that filled: what rests are the two limits.
    EXPECT_EQ(ids(*restarted->open_orders(btc_usdt)), (std::vector<std::string>{open_long->id, close_long->id}));
    EXPECT_EQ(restarted->query_order(btc_usdt, "999"),
              std::unexpected(model::ExchangeError::not_found("Order does not exist")));
    EXPECT_EQ(restarted->cancel_order(btc_usdt, "999"),
              std::unexpected(model::ExchangeError::not_found("Order does not exist")));
    EXPECT_EQ(venue.held_orders(), 5u);
}

// One-way mode: a reduce-only order that replaces an earlier one is answered without its order
// id, and its client id names it in every operation, to an adapter that placed it and to one
// that did not.
TEST(BitgetSimulatedAccounts, AnOrderPlacedWithoutAnOrderIdIsKnownByItsClientId) {
    SimBitget venue;
    const auto adapter = adapter_at(venue, settings(MarketKind::UsdMFutures));
    auto first = adapter->place_order(closing(order_of(OrderType::Limit, Side::Sell, "0.1", "52000")));
    auto second = adapter->place_order(closing(order_of(OrderType::Limit, Side::Sell, "0.1", "53000")));
    ASSERT_TRUE(first && second) << (first ? second.error() : first.error()).to_string();
    EXPECT_EQ(first->id, "1234567890");
    EXPECT_EQ(second->id, "tvex-1709622489013");
    EXPECT_EQ(venue.status_of(first->id), "cancelled");

    EXPECT_EQ(ids(*adapter->open_orders(btc_usdt)), std::vector<std::string>{second->id});
    auto found = adapter->query_order(btc_usdt, second->id);
    ASSERT_TRUE(found) << found.error().to_string();
    EXPECT_EQ(found->id, second->id);
    EXPECT_EQ(found->price, dec("53000"));
    EXPECT_EQ(adapter_at(venue, settings(MarketKind::UsdMFutures))->query_order(btc_usdt, second->id)->price, dec("53000"));
    EXPECT_TRUE(adapter->cancel_order(btc_usdt, second->id));
    EXPECT_EQ(venue.status_of(venue.id_of(second->id)), "cancelled");
}

TEST(BitgetSimulatedAccounts, OpenOrdersAreReadPageByPage) {
    SimBitget venue;
    const auto adapter = adapter_at(venue, settings(MarketKind::Spot));
    for (int i = 0; i < 205; ++i) ASSERT_TRUE(adapter->place_order(order_of(OrderType::Limit, Side::Buy, "1", "100")));
    auto open = adapter->open_orders(std::nullopt);
    ASSERT_TRUE(open) << open.error().to_string();
    EXPECT_EQ(open->size(), 205u);
    EXPECT_EQ(open->back().id, "1234568094");
    EXPECT_EQ(venue.pages, 3u);
    EXPECT_EQ(venue.held_orders(), 205u);
}

// Whether the venue takes a spot trigger order its pages do not say: it is sent, and a refusal
// comes back as the venue gave it.
TEST(BitgetSimulatedAccounts, ASpotStopIsSentAndTheVenuesAnswerComesAsItIs) {
    SimBitget venue;
    const auto adapter = adapter_at(venue, settings(MarketKind::Spot));
    const OrderRequest stop = order_of(OrderType::StopLimit, Side::Sell, "1", "29000", "29500");
    EXPECT_EQ(adapter->place_order(stop),
              std::unexpected(model::ExchangeError::exchange("40808", "Parameter verification exception")));
    EXPECT_EQ(venue.held_orders(), 0u);
    venue.spot_triggers_taken = true;
    auto placed = adapter->place_order(stop);
    ASSERT_TRUE(placed) << placed.error().to_string();
    EXPECT_EQ(adapter->query_order(btc_usdt, placed->id)->order_type, OrderType::StopLimit);
}

// The account is upgraded while the adapter runs, then caught between the kinds: each call
// follows the venue's word once, and each order is placed once.
TEST(BitgetSimulatedAccounts, AnAccountThatChangesKindIsFollowedAndNothingIsPlacedTwice) {
    SimBitget venue;
    venue.account = SimAccount::Classic;
    const auto adapter = adapter_at(venue, settings(MarketKind::Spot));
    ASSERT_TRUE(adapter->place_order(order_of(OrderType::Limit, Side::Buy, "1", "100")));
    venue.account = SimAccount::Unified;
    ASSERT_TRUE(adapter->place_order(order_of(OrderType::Limit, Side::Buy, "1", "100")));
    EXPECT_EQ(venue.held_orders(), 2u);
    EXPECT_EQ(venue.requests["v2"], 2u);
    EXPECT_EQ(venue.requests["v3"], 1u);

    venue.account = SimAccount::Switching;
    EXPECT_EQ(adapter->place_order(order_of(OrderType::Limit, Side::Buy, "1", "100")),
              std::unexpected(model::ExchangeError::exchange("40085", std::string(unified_mode_text))));
    EXPECT_EQ(venue.requests["v2"], 3u);
    EXPECT_EQ(venue.requests["v3"], 2u);
    EXPECT_EQ(venue.held_orders(), 2u);
}

// The venue refuses a client id that is already taken: its refusal is the answer, and nothing is
// placed again on either API.
TEST(BitgetSimulatedAccounts, TheVenuesOwnRefusalsPassUnchanged) {
    SimBitget venue;
    const auto adapter = adapter_at(venue, settings(MarketKind::Spot));
    OrderRequest request = order_of(OrderType::Limit, Side::Buy, "1", "100");
    request.client_order_id = "once";
    ASSERT_TRUE(adapter->place_order(request));
    EXPECT_EQ(adapter->place_order(request), std::unexpected(model::ExchangeError::exchange("25212", "Duplicate clientOid")));
    EXPECT_EQ(venue.held_orders(), 1u);
    EXPECT_EQ(venue.requests["v2"], 1u);
    EXPECT_EQ(venue.requests["v3"], 2u);

    AdapterSetup<BitgetEndpoints> setup;
    setup.transport = std::make_unique<SimBitgetTransport>(venue);
    setup.endpoints = test_endpoints();
    BitgetAdapter wrong_secret(std::move(setup), settings(MarketKind::Spot),
                               Credentials(SecretString(api_key), SecretString("other"), SecretString(passphrase)));
    // A refusal of the signature is no word on the account's kind: nothing is sent again.
    EXPECT_EQ(wrong_secret.balances(),
              std::unexpected(model::ExchangeError::authentication_failed("sign signature error")));
    EXPECT_EQ(venue.paths.size(), 3u);
}

}  // namespace bitget_simulated_accounts_test
}  // namespace tarvex::exchanges::bitget
