// The adapter's orders against a simulated Binance that signs, refuses and answers as the venue
// does: USD-M's conditional orders live at its Algo Service from their placement to the ordinary
// order they become, are found by their id alone by an adapter that never placed them, and the
// order book refuses them; spot keeps its own stop types on its order book.
#include "binance/sim_orders.hpp"

namespace tarvex::exchanges::binance {
namespace binance_simulated_orders_test {

using model::ExchangeError;
using model::MarketKind;
using model::Order;
using model::OrderStatus;
using model::OrderType;
using model::Side;
using namespace testing;

std::unique_ptr<BinanceAdapter> adapter_at(SimOrderDesk& desk, MarketKind market) {
    AdapterSetup<BinanceEndpoints> setup;
    setup.transport = std::make_unique<DeskTransport>(desk);
    setup.clock = [] { return uint64_t{1'750'485'492'076}; };
    setup.endpoints = test_endpoints();
    return std::make_unique<BinanceAdapter>(std::move(setup), config_for(market), test_credentials());
}

OrderRequest order(OrderType type, std::string_view quantity, std::optional<std::string_view> price = std::nullopt,
                   std::optional<std::string_view> stop = std::nullopt) {
    return order_request(btc_usdt, type, Side::Sell, quantity, price, stop);
}

std::vector<std::string> ids(const std::vector<Order>& orders) {
    std::vector<std::string> out;
    for (const Order& o : orders) out.push_back(o.id);
    return out;
}

class BinanceSimulatedOrders : public ::testing::Test {
protected:
    SimOrderDesk desk_{true};
    std::unique_ptr<BinanceAdapter> adapter_ = adapter_at(desk_, MarketKind::UsdMFutures);
};

// A stop market and a stop limit order are placed, listed beside a limit order, triggered (the
// first fills, the second rests as a limit order) and queried; the resting one keeps its id in the
// open orders, and is cancelled by it.
TEST_F(BinanceSimulatedOrders, AConditionalOrderLivesAtTheAlgoServiceUntilTheOrderItBecomes) {
    auto limit = adapter_->place_order(order(OrderType::Limit, "0.5", "31000"));
    auto stop = adapter_->place_order(order(OrderType::StopMarket, "0.100", std::nullopt, "30000.00"));
    OrderRequest stop_limit_request = order(OrderType::StopLimit, "0.200", "29000", "29500");
    stop_limit_request.client_order_id = "my-stop:1";
    auto stop_limit = adapter_->place_order(stop_limit_request);
    ASSERT_TRUE(limit && stop && stop_limit) << (stop ? stop_limit.error() : stop.error()).to_string();
    EXPECT_EQ(*stop, (Order{"2146760", "simAlgo2146760", btc_usdt, Side::Sell, OrderType::StopMarket, OrderStatus::New,
                            dec("0.1"), dec("0"), std::nullopt, std::nullopt}));
    EXPECT_EQ(*stop_limit, (Order{"2146761", "my-stop:1", btc_usdt, Side::Sell, OrderType::StopLimit, OrderStatus::New,
                                  dec("0.2"), dec("0"), dec("29000"), std::nullopt}));
    EXPECT_EQ(ids(*adapter_->open_orders(btc_usdt)), (std::vector<std::string>{"8886774", "2146760", "2146761"}));

    desk_.trigger(2146760);
    desk_.trigger(2146761);
    auto filled = adapter_->query_order(btc_usdt, "2146760");
    ASSERT_TRUE(filled) << filled.error().to_string();
    EXPECT_EQ(filled->status, OrderStatus::Filled);
    EXPECT_EQ(filled->filled_quantity, dec("0.1"));
    EXPECT_EQ(filled->average_price, dec("30000"));
    EXPECT_EQ(filled->order_type, OrderType::StopMarket);
    EXPECT_EQ(adapter_->query_order(btc_usdt, "2146761")->status, OrderStatus::New);
    // The triggered stop limit order rests as the order it became, which the order book lists and
    // the Algo Service lists no more.
    EXPECT_EQ(ids(*adapter_->open_orders(std::nullopt)), (std::vector<std::string>{"8886774", "2146761"}));
    EXPECT_EQ(adapter_->open_orders(btc_usdt)->back(), *adapter_->query_order(btc_usdt, "2146761"));
    EXPECT_TRUE(adapter_->cancel_order(btc_usdt, "2146761"));
    EXPECT_EQ(desk_.status_of(8886776), "CANCELED");
    EXPECT_EQ(adapter_->query_order(btc_usdt, "2146761")->status, OrderStatus::Canceled);
    EXPECT_EQ(ids(*adapter_->open_orders(btc_usdt)), std::vector<std::string>{"8886774"});
}

// An adapter that placed nothing (after a restart) finds either kind by its id alone, and an id
// neither service knows gets the order book's answer.
TEST_F(BinanceSimulatedOrders, AnAdapterThatPlacedNothingFindsEachOrderByItsId) {
    ASSERT_TRUE(adapter_->place_order(order(OrderType::Limit, "0.5", "31000")));
    ASSERT_TRUE(adapter_->place_order(order(OrderType::StopMarket, "0.100", std::nullopt, "30000")));
    ASSERT_TRUE(adapter_->place_order(order(OrderType::StopLimit, "0.200", "29000", "29500")));
    const auto restarted = adapter_at(desk_, MarketKind::UsdMFutures);
    EXPECT_EQ(restarted->query_order(btc_usdt, "8886774")->order_type, OrderType::Limit);
    EXPECT_EQ(restarted->query_order(btc_usdt, "2146760")->order_type, OrderType::StopMarket);
    EXPECT_TRUE(restarted->cancel_order(btc_usdt, "2146761"));
    EXPECT_EQ(desk_.algo_status_of(2146761), "CANCELED");
    EXPECT_EQ(restarted->query_order(btc_usdt, "999"), std::unexpected(ExchangeError::exchange("-2013", "Order does not exist.")));
    EXPECT_EQ(restarted->cancel_order(btc_usdt, "999"), std::unexpected(ExchangeError::exchange("-2011", "Unknown order sent.")));
}

// An order of BTCUSDT, at either service, is not ETH/USDT's: for the adapter that placed it and for
// one that meets its id first, a query finds nothing and a cancel cancels nothing.
TEST_F(BinanceSimulatedOrders, AnotherMarketsOrderIsFoundAndCancelledAtNeitherService) {
    const auto limit = adapter_->place_order(order(OrderType::Limit, "0.5", "31000"));
    const auto stop = adapter_->place_order(order(OrderType::StopMarket, "0.100", std::nullopt, "30000"));
    ASSERT_TRUE(limit && stop);
    const model::Symbol eth_usdt{"ETH", "USDT"};
    const auto restarted = adapter_at(desk_, MarketKind::UsdMFutures);
    for (BinanceAdapter* adapter : {adapter_.get(), restarted.get()}) {
        for (const std::string& id : {limit->id, stop->id}) {
            EXPECT_EQ(adapter->query_order(eth_usdt, id), std::unexpected(ExchangeError::exchange("-2013", "Order does not exist.")));
            EXPECT_EQ(adapter->cancel_order(eth_usdt, id), std::unexpected(ExchangeError::exchange("-2011", "Unknown order sent.")));
        }
    }
    EXPECT_EQ(desk_.status_of(8886774), "NEW");
    EXPECT_EQ(desk_.algo_status_of(2146760), "NEW");
}

// A stop limit order placed before a restart that triggers after it: the restarted adapter has not
// met it, and lists it under the id of the order it became, which query and cancel know; asked by
// its own id, it is found, and listed under that id from then on.
TEST_F(BinanceSimulatedOrders, ATriggeredOrderTheAdapterHasNotMetIsListedAsTheOrderItBecame) {
    ASSERT_TRUE(adapter_->place_order(order(OrderType::StopLimit, "0.200", "29000", "29500")));
    desk_.trigger(2146760);
    const auto restarted = adapter_at(desk_, MarketKind::UsdMFutures);
    EXPECT_EQ(ids(*restarted->open_orders(btc_usdt)), std::vector<std::string>{"8886774"});
    EXPECT_EQ(restarted->query_order(btc_usdt, "8886774")->order_type, OrderType::Limit);
    auto triggered = restarted->query_order(btc_usdt, "2146760");
    ASSERT_TRUE(triggered) << triggered.error().to_string();
    EXPECT_EQ(triggered->order_type, OrderType::StopLimit);
    EXPECT_EQ(*restarted->open_orders(btc_usdt), std::vector<Order>{*triggered});
    EXPECT_TRUE(restarted->cancel_order(btc_usdt, "2146760"));
    EXPECT_EQ(desk_.status_of(8886774), "CANCELED");
    EXPECT_EQ(*restarted->open_orders(btc_usdt), std::vector<Order>{});
}

// What a conditional order sent to the order book meets, as the adapter sent it before: -4120;
// and USD-M has no STOP_LOSS. The Algo Service refuses a client id outside its pattern, which the
// adapter refuses before sending.
TEST_F(BinanceSimulatedOrders, TheOrderBookRefusesConditionalOrders) {
    using Post = std::pair<std::string_view, std::string>;
    const Post cases[] = {
        {"/fapi/v1/order", R"({"code":-4120,"msg":"Order type not supported for this endpoint. Please use the Algo Order API endpoints instead."})"},
        {"/fapi/v1/order", R"({"code":-1116,"msg":"Invalid orderType."})"},
        {"/fapi/v1/algoOrder",
         R"({"code":-1100,"msg":"Illegal characters found in parameter 'clientAlgoId'; legal range is '^[\\.A-Z\\:/a-z0-9_-]{1,36}$'."})"},
    };
    const std::string_view queries[] = {
        "symbol=BTCUSDT&side=SELL&type=STOP_MARKET&quantity=0.1&stopPrice=30000",
        "symbol=BTCUSDT&side=SELL&type=STOP_LOSS&quantity=0.1&stopPrice=30000",
        "algoType=CONDITIONAL&symbol=BTCUSDT&side=SELL&type=STOP_MARKET&quantity=0.1&triggerPrice=30000&clientAlgoId=a%20b",
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        auto reply = binance_signed_request(*adapter_, net::HttpMethod::Post, cases[i].first, queries[i]);
        ASSERT_FALSE(reply) << queries[i];
        EXPECT_EQ(reply.error(), binance_error(net::HttpResponse{{}, cases[i].second, 400})) << queries[i];
    }
    EXPECT_EQ(desk_.algo_orders(), 0u);
}

TEST(BinanceSimulatedSpotOrders, SpotKeepsItsStopTypesOnItsOrderBook) {
    SimOrderDesk desk(false);
    const auto spot = adapter_at(desk, MarketKind::Spot);
    auto stop = spot->place_order(order(OrderType::StopLimit, "1", "29000", "29500"));
    ASSERT_TRUE(stop) << stop.error().to_string();
    EXPECT_EQ(stop->order_type, OrderType::StopLimit);
    EXPECT_EQ(ids(*spot->open_orders(btc_usdt)), std::vector<std::string>{stop->id});
    EXPECT_TRUE(spot->cancel_order(btc_usdt, stop->id));
    EXPECT_EQ(spot->query_order(btc_usdt, stop->id)->status, OrderStatus::Canceled);
}

}  // namespace binance_simulated_orders_test
}  // namespace tarvex::exchanges::binance
