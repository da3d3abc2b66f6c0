// The adapter's linear-swap trading against a simulated HTX that signs, refuses and answers as
// the venue's V5 interfaces do, and refuses the discontinued v1 trading paths: sessions in
// one-way and in hedge mode from the first order to the last cancel, and open orders over many
// pages.
#include "htx/sim_orders.hpp"

namespace tarvex::exchanges::htx {
namespace htx_simulated_orders_test {

using model::ExchangeError;
using model::MarketKind;
using model::Order;
using model::OrderStatus;
using model::OrderType;
using model::Side;
using namespace testing;

// The transport works on the desk passed in, so a test declares its desk before the adapter and
// reads the desk's positions and paths after each call. `mode` sets only the adapter's side; the
// desk gets its own mode in its constructor, and the two must agree for orders to be accepted.
std::unique_ptr<HtxAdapter> adapter_at(SimSwapDesk& desk, PositionMode mode = PositionMode::OneWay) {
    AdapterSetup<HtxEndpoints> setup;
    setup.transport = std::make_unique<SwapDeskTransport>(desk);
    setup.clock = [] { return test_clock_ms; };
    setup.endpoints = test_endpoints();
    return std::make_unique<HtxAdapter>(std::move(setup), config_for(MarketKind::UsdMFutures, false, mode), test_credentials());
}

// Quantities are in contracts. Without `price` the request carries none, as a market order needs;
// `reduce_only`, `client_order_id` and `stop_price` stay at their defaults until a test sets them.
OrderRequest order(Side side, OrderType type, std::string_view contracts, std::optional<std::string_view> price = std::nullopt) {
    OrderRequest r;
    r.symbol = eth_usdt;
    r.side = side;
    r.order_type = type;
    r.quantity = dec(contracts);
    if (price) r.price = dec(*price);
    return r;
}

TEST(HtxSimulatedOrders, AOneWaySessionFromTheFirstOrderToTheLastCancel) {
    SimSwapDesk desk;
    auto adapter = adapter_at(desk);
    // Market data stays on the v1 market paths, which still answer.
    ASSERT_TRUE(adapter->candles(eth_usdt, "1m", 1));
    EXPECT_EQ(adapter->ticker(eth_usdt)->last, dec("1500"));
    ASSERT_TRUE(adapter->order_book(eth_usdt, 5));

    // A buy at 1400 lies below the last price of 1500, so it rests. The position of 3 after the
    // market buy of 3 shows that nothing of this order has filled yet.
    OrderRequest resting = order(Side::Buy, OrderType::Limit, "2", "1400");
    resting.client_order_id = "42";
    auto placed = adapter->place_order(resting);
    ASSERT_TRUE(placed) << placed.error().to_string();
    EXPECT_EQ(placed->client_order_id, "42");
    auto bought = adapter->place_order(order(Side::Buy, OrderType::Market, "3"));
    ASSERT_TRUE(bought) << bought.error().to_string();
    EXPECT_EQ(desk.position("ETH-USDT"), 3);
    auto filled = adapter->query_order(eth_usdt, bought->id);
    ASSERT_TRUE(filled) << filled.error().to_string();
    EXPECT_EQ(filled->status, OrderStatus::Filled);
    EXPECT_EQ(filled->filled_quantity, dec("3"));
    EXPECT_EQ(filled->average_price, dec("1500"));
    // A market order has no limit price, so the field stays empty, while the average price reports
    // the 1500 it filled at.
    EXPECT_FALSE(filled->price);

    // A close by reduce_only, within the position and beyond it.
    OrderRequest close = order(Side::Sell, OrderType::Market, "2");
    close.reduce_only = true;
    ASSERT_TRUE(adapter->place_order(close));
    EXPECT_EQ(desk.position("ETH-USDT"), 1);
    // The same request is sent again with `reduce_only` still set: 5 contracts against the 1 that
    // is left. The venue refuses it whole instead of closing what it can, so the position stays at
    // 1.
    close.quantity = dec("5");
    EXPECT_EQ(failure_of(adapter->place_order(close)), ExchangeError::exchange("1048", "Insufficient close amount available."));
    EXPECT_EQ(desk.position("ETH-USDT"), 1);
    // A stop order is refused before anything is sent.
    const size_t asked = desk.paths.size();
    OrderRequest stop = order(Side::Sell, OrderType::StopMarket, "1");
    stop.stop_price = dec("1300");
    EXPECT_EQ(failure_of(adapter->place_order(stop)).get_if<ExchangeError::Exchange>()->code, "unsupported");
    EXPECT_EQ(desk.paths.size(), asked);

    // The resting order is listed, part-filled, cancelled, and then known as done.
    EXPECT_EQ(ids(*adapter->open_orders(eth_usdt)), std::vector<std::string>{placed->id});
    // The fill is made on the desk itself, 1 of the 2 contracts at the order's own price, so the
    // adapter learns of it only through the next query.
    desk.fill(placed->id, 1, "1400");
    auto part = adapter->query_order(eth_usdt, placed->id);
    ASSERT_TRUE(part);
    EXPECT_EQ(*part, (Order{placed->id, "42", eth_usdt, Side::Buy, OrderType::Limit, OrderStatus::PartiallyFilled, dec("2"),
                            dec("1"), dec("1400"), dec("1400")}));
    ASSERT_TRUE(adapter->cancel_order(eth_usdt, placed->id));
    // The desk keeps a state of its own for an order cancelled after a partial fill. The adapter
    // reports it as plain `Canceled`, and the filled quantity of 1 is what still tells that part
    // of it traded.
    EXPECT_EQ(desk.state_of(placed->id), "partially_canceled");
    auto done = adapter->query_order(eth_usdt, placed->id);
    ASSERT_TRUE(done);
    EXPECT_EQ(done->status, OrderStatus::Canceled);
    EXPECT_EQ(done->id, placed->id);
    EXPECT_EQ(done->filled_quantity, dec("1"));
    // A finished order can still be queried but no longer cancelled: the second cancel gets the
    // same not-found error as a query for an id the desk never gave out.
    EXPECT_EQ(failure_of(adapter->cancel_order(eth_usdt, placed->id)), ExchangeError::not_found("The order does not exist."));
    EXPECT_EQ(failure_of(adapter->query_order(eth_usdt, "1")), ExchangeError::not_found("The order does not exist."));
    EXPECT_EQ(adapter->open_orders(std::nullopt), std::vector<Order>{});
    EXPECT_EQ(adapter->balances()->size(), 2u);

    // Refused requests count too: the placements are the resting buy, the market buy and the
    // closes of 2 and of 5; the queries are those for `bought`, `part`, `done` and the unknown id.
    // The stop order adds nothing, and neither do the cancels.
    EXPECT_EQ(std::ranges::count(desk.paths, std::string("/v5/trade/order")), 8);  // 4 placements, 4 queries
    for (const std::string& path : desk.paths) EXPECT_FALSE(path.starts_with("/linear-swap-api/")) << path;
}

TEST(HtxSimulatedOrders, AHedgeSessionNamesThePositionEachOrderOpensOrCloses) {
    SimSwapDesk desk(PositionMode::Hedge);
    auto adapter = adapter_at(desk, PositionMode::Hedge);
    // Without `reduce_only` a buy opens a long and a sell opens a short. The two are held side by
    // side as 2 and 1, where a one-way account would net them to 1.
    ASSERT_TRUE(adapter->place_order(order(Side::Buy, OrderType::Market, "2")));
    ASSERT_TRUE(adapter->place_order(order(Side::Sell, OrderType::Market, "1")));
    EXPECT_EQ(desk.position("ETH-USDT", "long"), 2);
    EXPECT_EQ(desk.position("ETH-USDT", "short"), 1);
    // A reduce-only sell closes the long position, a reduce-only buy the short one.
    OrderRequest close_long = order(Side::Sell, OrderType::Market, "2");
    close_long.reduce_only = true;
    ASSERT_TRUE(adapter->place_order(close_long));
    // A buy limit at 1600 is above the desk's price of 1500, so once its quantity fits the short
    // position it fills at once, as the query below confirms.
    OrderRequest close_short = order(Side::Buy, OrderType::Limit, "2", "1600");
    close_short.reduce_only = true;
    EXPECT_EQ(failure_of(adapter->place_order(close_short)), ExchangeError::exchange("1048", "Insufficient close amount available."));
    close_short.quantity = dec("1");
    auto closed = adapter->place_order(close_short);
    ASSERT_TRUE(closed);
    EXPECT_EQ(adapter->query_order(eth_usdt, closed->id)->status, OrderStatus::Filled);
    EXPECT_EQ(desk.position("ETH-USDT", "long"), 0);
    EXPECT_EQ(desk.position("ETH-USDT", "short"), 0);

    // The adapter's position mode must be the account's: a one-way order is refused by a hedge
    // account, and a hedge order by a one-way one.
    auto one_way = adapter_at(desk);
    EXPECT_EQ(failure_of(one_way->place_order(order(Side::Buy, OrderType::Market, "1"))),
              ExchangeError::exchange("1067", "Illegal parameter position_side."));
    SimSwapDesk single;
    // The temporary adapter lives to the end of the full expression, long enough for its one
    // order.
    EXPECT_EQ(failure_of(adapter_at(single, PositionMode::Hedge)->place_order(order(Side::Buy, OrderType::Market, "1"))),
              ExchangeError::exchange("1067", "Illegal parameter position_side."));
}

TEST(HtxSimulatedOrders, EveryOpenOrderIsListedOverAsManyPagesAsItTakes) {
    // The listing must come out the same under both settings of the desk's paging, with no order
    // repeated or skipped where two pages meet.
    for (bool pages_start_at_from : {false, true}) {
        SimSwapDesk desk;
        desk.pages_start_at_from = pages_start_at_from;
        auto adapter = adapter_at(desk);
        std::vector<std::string> eth, btc;
        for (int i = 0; i < 250; ++i) {
            OrderRequest r = order(Side::Buy, OrderType::Limit, "1", "1000");
            // Two of every five orders go to BTC and three to ETH, so the 250 make 100 and 150,
            // interleaved across the pages.
            if (i % 5 < 2) r.symbol = btc_usdt;
            auto placed = adapter->place_order(r);
            ASSERT_TRUE(placed) << placed.error().to_string();
            (i % 5 < 2 ? btc : eth).push_back(placed->id);
        }
        std::vector<std::string> all;
        // Rebuilds the order of placement from the two lists. For i = 6 it takes btc[1 * 2 + 1] =
        // btc[3], and for i = 7 eth[1 * 3 + 2 - 2] = eth[3].
        for (int i = 0; i < 250; ++i) all.push_back(i % 5 < 2 ? btc[i / 5 * 2 + i % 5] : eth[i / 5 * 3 + i % 5 - 2]);
        const size_t before = desk.paths.size();
        auto listed = adapter->open_orders(std::nullopt);
        ASSERT_TRUE(listed) << listed.error().to_string();
        EXPECT_EQ(ids(*listed), all);
        // The last page holds 50 orders, and being short it ends the listing without a fourth
        // request.
        EXPECT_EQ(desk.paths.size() - before, 3u);  // 100, 100 and the rest
        auto of_btc = adapter->open_orders(btc_usdt);
        ASSERT_TRUE(of_btc);
        EXPECT_EQ(ids(*of_btc), btc);
        for (const Order& o : *of_btc) EXPECT_EQ(o.symbol, btc_usdt);
        auto of_eth = adapter->open_orders(eth_usdt);
        ASSERT_TRUE(of_eth);
        EXPECT_EQ(ids(*of_eth), eth);
        // Only the BTC orders are cancelled, so the listing of all markets must shrink to the 150
        // ETH orders.
        for (const std::string& id : btc) ASSERT_TRUE(adapter->cancel_order(btc_usdt, id));
        EXPECT_EQ(adapter->open_orders(btc_usdt), std::vector<Order>{});
        EXPECT_EQ(adapter->open_orders(std::nullopt)->size(), eth.size());
    }
}

TEST(HtxSimulatedOrders, TheDiscontinuedPathsAnswer6023AsErrors) {
    SimSwapDesk desk;
    auto adapter = adapter_at(desk);
    const ExchangeError refused = ExchangeError::exchange("6023", "The new feature is temporarily unavailable.");
    // The requests are sent directly through the signing helper, since the adapter's own trading
    // calls no longer use these paths.
    EXPECT_EQ(failure_of(htx_signed_request(*adapter, net::HttpMethod::Post, "/linear-swap-api/v1/swap_cross_order", {}, "{}")), refused);
    EXPECT_EQ(failure_of(htx_signed_request(*adapter, net::HttpMethod::Post, "/linear-swap-api/v1/swap_cross_account_info", {}, "{}")),
              refused);
    // The contract list answering so is an error, not a list without markets.
    EXPECT_EQ(failure_of(htx_public_request(*adapter, "/linear-swap-api/v1/swap_contract_info", "")), refused);
}

}  // namespace htx_simulated_orders_test
}  // namespace tarvex::exchanges::htx
