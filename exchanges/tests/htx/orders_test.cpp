// Spot orders and balances over a scripted transport: the two placement routes with their bodies
// and refusals, cancels, queries and open orders with the order rows, and the balance lists; the
// refusals every market shares. The linear swaps' V5 operations have their own file.
#include "htx/fixture.hpp"

namespace tarvex::exchanges::htx {
namespace htx_orders_test {

using model::MarketKind;
using model::OrderType;
using model::Side;
using namespace testing;

// Fills in what the order type needs and nothing else: Limit has a price, StopMarket a stop price,
// StopLimit both and Market neither. Tests edit this valid request, so a refusal comes from their
// edit. The side is left at its default, which goes out as "buy".
OrderRequest request(OrderType type, std::string_view quantity = "1.5") {
    OrderRequest r;
    r.symbol = btc_usdt;
    r.order_type = type;
    r.quantity = dec(quantity);
    // Written with trailing zeros on purpose: the bodies are expected to say "300.1" here and
    // "250" for the stop price.
    if (type == OrderType::Limit || type == OrderType::StopLimit) r.price = dec("300.10");
    if (type == OrderType::StopMarket || type == OrderType::StopLimit) r.stop_price = dec("250.0");
    return r;
}

// The body of the one order request after the account lookup (when there was one).
std::string placed_body(ScriptedHtx& venue) { return venue.rest->sent.back().body.value_or(""); }

// For each combination of order type, time in force and post_only, checks the venue's single type
// text, the whole body and the order handed back.
TEST(HtxPlacement, SpotOrdersAskTheAccountThenPlaceWithTheKindInTheType) {
    struct Case {
        OrderType type;
        TimeInForce tif;
        bool post_only;
        std::string_view kind;
    };
    // The side, the time in force and post_only all end up in one word. Post-only with GTC gives
    // "limit-maker", and a market order with IOC is sent as a plain market order.
    const Case cases[] = {{OrderType::Limit, TimeInForce::Gtc, false, "buy-limit"},
                          {OrderType::Limit, TimeInForce::Ioc, false, "buy-ioc"},
                          {OrderType::Limit, TimeInForce::Fok, false, "buy-limit-fok"},
                          {OrderType::Limit, TimeInForce::Gtc, true, "buy-limit-maker"},
                          {OrderType::Market, TimeInForce::Gtc, false, "buy-market"},
                          {OrderType::Market, TimeInForce::Ioc, false, "buy-market"}};
    for (const Case& c : cases) {
        ScriptedHtx venue;
        // Replies are taken in the order they are queued, so the account reply has to come before
        // the one for the order.
        venue.with_account().reply(R"({"status":"ok","data":"356501383558845"})");
        OrderRequest r = request(c.type);
        r.time_in_force = c.tif;
        r.post_only = c.post_only;
        r.client_order_id = "a\"b";
        // A buy-market order spends quantity x price of the quote.
        const bool market = c.type == OrderType::Market;
        // With quantity 1.5 and price 2 the amount sent is 3, in the quote currency.
        if (market) r.price = dec("2");
        auto order = venue.adapter->place_order(r);
        ASSERT_TRUE(order) << order.error().to_string();
        ASSERT_EQ(venue.rest->sent.size(), 2u);
        EXPECT_EQ(path_of(venue.rest->sent[0]), "/v1/account/accounts");
        EXPECT_EQ(path_of(venue.rest->sent[1]), "/v1/order/orders/place");
        // The price is sent with a market buy as well, next to the amount already worked out from
        // it.
        const std::string price = market ? R"(,"price":"2")" : R"(,"price":"300.1")";
        const std::string amount = market ? "3" : "1.5";
        // The body is compared as text. Its members stand in alphabetical order, and the quote in
        // the client id must be escaped.
        EXPECT_EQ(placed_body(venue), R"({"account-id":"100009","amount":")" + amount + R"(","client-order-id":"a\"b")" + price +
                                          R"(,"symbol":"btcusdt","type":")" + std::string(c.kind) + R"("})");
        // The order handed back repeats the request, not the body: its quantity stays 1.5 even
        // where the amount sent was 3.
        model::Order expected;
        expected.id = "356501383558845";
        expected.client_order_id = "a\"b";
        expected.symbol = btc_usdt;
        expected.order_type = c.type;
        expected.quantity = dec("1.5");
        expected.price = r.price;
        EXPECT_EQ(*order, expected);
    }
    // A market order holding a price sends it.
    ScriptedHtx venue;
    // A sell is sized in the base, so the amount stays 1.5 and is not multiplied by the price of
    // 5. With no client id set, the body has no such member.
    venue.with_account().reply(R"({"status":"ok","data":"1"})");
    OrderRequest market = request(OrderType::Market);
    market.side = Side::Sell;
    market.price = dec("5");
    ASSERT_TRUE(venue.adapter->place_order(market));
    EXPECT_EQ(placed_body(venue), R"({"account-id":"100009","amount":"1.5","price":"5","symbol":"btcusdt","type":"sell-market"})");
}

// Each case holds one or more faults and names the error that must win, which fixes the order of
// the checks. Nothing may be sent, not even the account lookup.
TEST(HtxPlacement, RefusalsInTheirOrderSendNothing) {
    // Matches the code "unsupported" and the start of the message up to "cannot", so the wording
    // after it is free. The returned check keeps a string_view, which is sound because the callers
    // pass string literals.
    const auto refused = [](std::string_view feature) {
        return [feature](const model::ExchangeError& e) {
            const auto* x = e.get_if<model::ExchangeError::Exchange>();
            return x != nullptr && x->code == "unsupported" && x->message.starts_with("HTX: " + std::string(feature) + " cannot");
        };
    };
    struct Case {
        MarketKind market;
        OrderRequest r;
        std::function<bool(const model::ExchangeError&)> check;
    };
    std::vector<Case> cases;
    // Each case starts from a limit order with quantity 1.5 and price 300.10 and then applies its
    // edit, so the faults present are exactly those the edit makes.
    const auto add = [&](MarketKind m, auto edit, std::function<bool(const model::ExchangeError&)> check) {
        OrderRequest r = request(OrderType::Limit);
        edit(r);
        cases.push_back({m, r, std::move(check)});
    };
    // Unlike refused() this compares the whole error, text included.
    const auto invalid = [](std::string_view text) {
        return [text](const model::ExchangeError& e) { return e == model::ExchangeError::invalid_order(text); };
    };
    // Two faults at once on a market that has no route either: reduce_only is reported before the
    // zero quantity and before the market.
    add(MarketKind::Margin, [](OrderRequest& r) { r.reduce_only = true; r.quantity = dec("0"); }, refused("reduce_only on a spot order"));
    add(MarketKind::Spot, [](OrderRequest& r) { r.quantity = dec("0"); }, invalid("quantity must be positive"));
    add(MarketKind::Spot, [](OrderRequest& r) { r.price.reset(); }, invalid("limit order requires a price"));
    add(MarketKind::Spot, [](OrderRequest& r) { r.price = dec("0"); }, invalid("price must be positive"));
    // The base request has no stop price, so changing the type is enough to cause this refusal.
    add(MarketKind::Spot, [](OrderRequest& r) { r.order_type = OrderType::StopLimit; }, invalid("stop order requires a stop price"));
    add(MarketKind::Spot, [](OrderRequest& r) { r.self_trade_prevention = SelfTradePrevention::CancelMaker; },
        refused("a self-trade-prevention policy"));
    // FOK and post_only are both wrong on a market order; FOK is reported first. The next case
    // leaves FOK out and so reaches the post_only refusal.
    add(MarketKind::Spot, [](OrderRequest& r) { r.order_type = OrderType::Market; r.time_in_force = TimeInForce::Fok; r.post_only = true; },
        refused("a FOK time-in-force on a market order"));
    add(MarketKind::Spot, [](OrderRequest& r) { r.order_type = OrderType::Market; r.post_only = true; }, refused("post_only on a market order"));
    add(MarketKind::Spot, [](OrderRequest& r) { r.time_in_force = TimeInForce::Ioc; r.post_only = true; },
        refused("post_only together with a non-GTC time-in-force"));
    add(MarketKind::Spot, [](OrderRequest& r) { r.time_in_force = TimeInForce::Fok; r.post_only = true; },
        refused("post_only together with a non-GTC time-in-force"));
    // A buy-market order is sized in the quote: without a price it is refused before the account lookup.
    add(MarketKind::Spot, [](OrderRequest& r) { r.order_type = OrderType::Market; r.price.reset(); },
        invalid("HTX: a spot market buy requires a price; the venue spends quantity x price of the quote currency"));
    // A price of zero has its own message, apart from a price that is missing. Either way quantity
    // x price would give no amount to spend.
    add(MarketKind::Spot, [](OrderRequest& r) { r.order_type = OrderType::Market; r.price = dec("0"); },
        invalid("HTX: the price of a spot market buy must be positive"));
    // Linear volumes are whole contracts, and half a contract is refused rather than raised to
    // one.
    add(MarketKind::UsdMFutures, [](OrderRequest& r) { r.quantity = dec("0.5"); }, invalid("futures volume rounds to zero contracts"));
    // The volume is checked before the clash of post_only with IOC, so the volume error is the one
    // reported.
    add(MarketKind::UsdMFutures, [](OrderRequest& r) { r.quantity = dec("0.4"); r.post_only = true; r.time_in_force = TimeInForce::Ioc; },
        invalid("futures volume rounds to zero contracts"));
    // This quantity is 2 to the power 63, one more than a signed 64-bit integer can hold. It gets
    // the same refusal as a volume that rounds to zero.
    add(MarketKind::UsdMFutures, [](OrderRequest& r) { r.quantity = dec("9223372036854775808"); },
        invalid("futures volume rounds to zero contracts"));
    // The base quantity of 1.5 passes the volume check, which is why this case and the next two
    // get as far as the post_only rules.
    add(MarketKind::UsdMFutures, [](OrderRequest& r) { r.time_in_force = TimeInForce::Fok; r.post_only = true; },
        refused("post_only together with a non-GTC time-in-force"));
    add(MarketKind::UsdMFutures, [](OrderRequest& r) { r.time_in_force = TimeInForce::Ioc; r.post_only = true; },
        refused("post_only together with a non-GTC time-in-force"));
    add(MarketKind::UsdMFutures, [](OrderRequest& r) { r.order_type = OrderType::Market; r.post_only = true; },
        refused("post_only on a market order"));
    // The linear swaps take no stop orders: refused whatever else the request holds.
    add(MarketKind::UsdMFutures, [](OrderRequest& r) { r.order_type = OrderType::StopMarket; r.price.reset(); r.stop_price = dec("1"); r.quantity = dec("0.2"); },
        refused("a stop market order"));
    // A stop order that is complete, with price and stop price, is still refused on this market,
    // and the stop type is reported, not reduce_only.
    add(MarketKind::UsdMFutures, [](OrderRequest& r) { r.order_type = OrderType::StopLimit; r.stop_price = dec("1"); r.reduce_only = true; },
        refused("a stop limit order"));
    // Without a stop price the general check answers first, before the market's own refusal of
    // stop orders.
    add(MarketKind::UsdMFutures, [](OrderRequest& r) { r.order_type = OrderType::StopLimit; }, invalid("stop order requires a stop price"));
    // Each case runs on a new venue with no reply queued, so the empty log belongs to that case
    // alone.
    for (const Case& c : cases) {
        ScriptedHtx venue(c.market);
        const model::ExchangeError error = failure_of(venue.adapter->place_order(c.r));
        EXPECT_TRUE(c.check(error)) << error.to_string();
        EXPECT_TRUE(venue.rest->sent.empty()) << error.to_string();
    }
    // Margin reaches the market check at the account lookup, inverse futures when the order goes out.
    for (MarketKind market : {MarketKind::Margin, MarketKind::CoinMFutures}) {
        // The request is a valid limit order, so nothing but the market can cause the refusal.
        ScriptedHtx venue(market);
        EXPECT_EQ(failure_of(venue.adapter->place_order(request(OrderType::Limit))).get_if<model::ExchangeError::Exchange>()->code,
                  "unsupported");
        EXPECT_TRUE(venue.rest->sent.empty());
    }
}

// This route's data must be text: a number such as 5 is not turned into an id, although the order
// was accepted with status ok.
TEST(HtxPlacement, ASpotReplyWhoseDataIsNoTextNamesNoOrder) {
    ScriptedHtx spot;
    spot.with_account().reply(R"({"status":"ok","data":5})");
    EXPECT_EQ(spot.adapter->place_order(request(OrderType::Limit)),
              std::unexpected(model::ExchangeError::deserialization("missing order id")));
}

// Covers the separate route for stop orders: generated and given client ids, which reply member
// becomes the order id, and replies that name no order.
TEST(HtxPlacement, SpotTriggerOrders) {
    ScriptedHtx spot;
    // One account reply is queued for two placements. The second can succeed only if the adapter
    // kept the account id from the first.
    spot.with_account().reply(ok_data(R"({"clientOrderId":"x"})")).reply(ok_data(R"({"clientOrderId":"y"})"));
    OrderRequest stop = request(OrderType::StopMarket);
    stop.side = Side::Sell;
    auto first = spot.adapter->place_order(stop);
    auto second = spot.adapter->place_order(stop);
    ASSERT_TRUE(first && second);
    // The clock stands still, so both placements see the same millisecond. The first id uses it as
    // it is and the second must use the next number, or the two orders would share an id.
    const std::string generated = "tvalgo-" + std::to_string(test_clock_ms);
    EXPECT_EQ(spot.rest->sent.at(1).body,
              R"({"accountId":"100009","clientOrderId":")" + generated +
                  R"(","orderSide":"sell","orderSize":"1.5","orderType":"market","stopPrice":"250","symbol":"btcusdt"})");
    EXPECT_EQ(path_of(spot.rest->sent.at(1)), "/v2/algo-orders");
    EXPECT_NE(spot.rest->sent.at(2).body->find("tvalgo-" + std::to_string(test_clock_ms + 1)), std::string::npos);
    EXPECT_EQ(spot.rest->sent.size(), 3u);  // the account was asked once
    // The order id comes from the reply. The generated client id is not reported in the order,
    // because the caller did not choose it.
    EXPECT_EQ(first->id, "x");
    EXPECT_FALSE(first->client_order_id);
    EXPECT_FALSE(second->client_order_id);

    ScriptedHtx given;
    given.with_account().reply(ok_data(R"({"clientOrderId":"mine"})"));
    // A stop-limit order carries a price, so the body gains "orderPrice" and its type becomes
    // "limit". The caller's own id is sent and handed back.
    OrderRequest limit_stop = request(OrderType::StopLimit);
    limit_stop.client_order_id = "mine";
    ASSERT_EQ(given.adapter->place_order(limit_stop)->client_order_id, "mine");
    EXPECT_EQ(given.rest->sent.at(1).body,
              R"({"accountId":"100009","clientOrderId":"mine","orderPrice":"300.1","orderSide":"buy","orderSize":"1.5","orderType":"limit","stopPrice":"250","symbol":"btcusdt"})");

    // The id is the first of the reply's members that names one.
    const std::pair<std::string_view, std::string_view> ids[] = {
        {R"({"order_id":12,"order_id_str":"12s"})", "12s"}, {R"({"order_id":12})", "12"}, {R"({"clientOrderId":{"b":1,"a":2}})", R"({"a":2,"b":1})"},
        {R"("abc")", "abc"}};
    // "order_id_str" is preferred to "order_id", so "12s" wins over 12. A lone number is written
    // as text. An object under "clientOrderId" becomes its JSON text with the members sorted, and
    // data that is itself a non-empty text is the id.
    for (const auto& [data, id] : ids) {
        ScriptedHtx venue;
        venue.with_account().reply(code_data(data));
        auto order = venue.adapter->place_order(limit_stop);
        ASSERT_TRUE(order) << data;
        EXPECT_EQ(order->id, id) << data;
        EXPECT_EQ(order->client_order_id, "mine");
    }
    // A reply that names no order confirms no placement.
    for (std::string_view data : {"7", R"("")", "{}", R"({"order_id_str":""})", "null"}) {
        // A bare number, an empty text, an empty object, an empty id and null all fail, so the
        // caller does not receive an order with an empty id.
        ScriptedHtx venue;
        venue.with_account().reply(code_data(data));
        EXPECT_EQ(venue.adapter->place_order(limit_stop), std::unexpected(model::ExchangeError::deserialization("missing order id")))
            << data;
    }
    // With no data member at all the error is "missing order data", which differs from data that
    // is present but names no order.
    ScriptedHtx bare;
    bare.with_account().reply(R"({"status":"ok"})");
    EXPECT_EQ(bare.adapter->place_order(limit_stop), std::unexpected(model::ExchangeError::deserialization("missing order data")));
}

// Checks the paths and headers of cancel and query, how a full row is read, and the ids that are
// refused before sending.
TEST(HtxOrders, CancelsAndQueriesReachTheirPathsWithEscapedIds) {
    ScriptedHtx spot;
    // The three replies serve the cancel, the first query and the second query in turn. The last
    // has no data and causes the "missing order data" error below.
    spot.reply(ok_data(R"("59378")")).reply(ok_data(spot_order_row)).reply(R"({"status":"ok"})");
    ASSERT_TRUE(spot.adapter->cancel_order(btc_usdt, "59378"));
    // The slash and question mark must be escaped. Left as they are, they would add a path segment
    // and begin the query, and the request would name another resource.
    auto order = spot.adapter->query_order(btc_usdt, "a/b?c");
    ASSERT_TRUE(order) << order.error().to_string();
    EXPECT_EQ(path_of(spot.rest->sent.at(0)), "/v1/order/orders/59378/submitcancel");
    // A cancel has nothing to say in its body but still sends an empty JSON object with the
    // matching content type.
    EXPECT_EQ(spot.rest->sent.at(0).body, "{}");
    EXPECT_EQ(spot.rest->sent.at(0).headers, (net::HeaderList{{"Content-Type", "application/json"}}));
    EXPECT_EQ(path_of(spot.rest->sent.at(1)), "/v1/order/orders/a%2Fb%3Fc");
    // The status is not worked out from the quantities: both are 10.1 here, and the order still
    // counts as partially filled.
    model::Order expected;
    expected.id = "59378";
    expected.client_order_id = "c-1";
    expected.symbol = btc_usdt;
    expected.order_type = OrderType::Limit;
    expected.status = model::OrderStatus::PartiallyFilled;
    expected.quantity = dec("10.1");
    expected.filled_quantity = dec("10.1");
    expected.price = dec("100.1");
    EXPECT_EQ(*order, expected);
    EXPECT_EQ(spot.adapter->query_order(btc_usdt, "1"), std::unexpected(model::ExchangeError::deserialization("missing order data")));
    // An empty id would leave an empty path segment, and "." and ".." have a special meaning in
    // URL paths that escaping does not remove, as a dot is an unreserved character. All three are
    // refused locally.
    for (std::string_view id : {"", ".", ".."}) {
        EXPECT_EQ(spot.adapter->cancel_order(btc_usdt, id), std::unexpected(model::ExchangeError::invalid_order(unusable_order_id)));
        EXPECT_EQ(spot.adapter->query_order(btc_usdt, id), std::unexpected(model::ExchangeError::invalid_order(unusable_order_id)));
    }
    // Still the three requests from above: the six refused calls sent nothing.
    EXPECT_EQ(spot.rest->sent.size(), 3u);
}

TEST(HtxOrders, SpotOpenOrders) {
    ScriptedHtx spot;
    // The rows cover a known pair, a second pair with another quote, and a symbol that ends in no
    // known quote. The amounts come both as text and as a number.
    const std::string rows = R"([{"id":1,"symbol":"btcusdt","type":"buy-limit","state":"submitted","amount":"1"},)"
                             R"({"id":2,"symbol":"ethbtc","type":"sell-market","state":"filled","amount":2},)"
                             R"({"id":3,"symbol":"abc","type":"sell-limit-maker","state":"created","amount":"1","price":"0"}])";
    // The same rows are queued twice, for the call without a symbol and the call with one; the
    // account is asked once.
    spot.with_account().reply(ok_data(rows)).reply(ok_data(rows));
    auto all = spot.adapter->open_orders(std::nullopt);
    ASSERT_TRUE(all) << all.error().to_string();
    ASSERT_EQ(all->size(), 3u);
    // Without a symbol in the call, each order takes its own from its row. "ethbtc" splits into
    // ETH and BTC, while "abc" stays whole as the base with an empty quote.
    EXPECT_EQ(all->at(0).symbol, btc_usdt);
    EXPECT_EQ(all->at(1).symbol, (model::Symbol{"ETH", "BTC"}));
    EXPECT_EQ(all->at(2).symbol, (model::Symbol{"ABC", ""}));
    // A price of "0" in a row is read as no price.
    EXPECT_FALSE(all->at(2).price);
    EXPECT_NE(spot.rest->sent.at(1).url.find("&account-id=100009&Signature="), std::string::npos);
    // With a symbol the query gains a symbol parameter, and every order returned carries the
    // caller's symbol.
    auto mine = spot.adapter->open_orders(btc_usdt);
    ASSERT_TRUE(mine);
    for (const model::Order& o : *mine) EXPECT_EQ(o.symbol, btc_usdt);
    EXPECT_NE(spot.rest->sent.at(2).url.find("&account-id=100009&symbol=btcusdt&Signature="), std::string::npos);
    // One account lookup and two queries.
    EXPECT_EQ(spot.rest->sent.size(), 3u);

    // Data that is not an array is refused. In the second reply the second row has an unknown
    // state and the third lacks its state and amount; the error names the second row's fault, so
    // the first bad row ends the reading.
    const std::pair<std::string, model::ExchangeError> failures[] = {
        {R"({"status":"ok","data":{}})", model::ExchangeError::deserialization("missing orders")},
        {ok_data(R"([{"type":"buy-limit","state":"submitted","amount":"1"},{"type":"buy-limit","state":"x","amount":"1"},{"type":"buy-ioc"}])"),
         model::ExchangeError::deserialization(R"(unknown state "x")")},
    };
    for (const auto& [reply, error] : failures) {
        ScriptedHtx venue;
        venue.with_account().reply(reply);
        EXPECT_EQ(venue.adapter->open_orders(std::nullopt), std::unexpected(error)) << reply;
    }
}

TEST(HtxOrderRows, SpotRowsByTheirTable) {
    // The document is dereferenced without a check, so the texts passed here must be valid JSON.
    const auto row = [](std::string_view text) { return *read_document(text); };
    // Each row has one fault and must fail with the text beside it. A missing type is reported as
    // an unknown empty type, whereas a missing amount is named as a missing field.
    const std::pair<std::string_view, std::string> spot_faults[] = {
        {R"({"type":"buy-ioc","state":"filled","amount":"1"})", R"(unknown order type "buy-ioc")"},
        {R"({"type":"hold-limit","state":"filled","amount":"1"})", R"(unknown order type "hold-limit")"},
        {R"({"type":"buy-limit","state":"filled"})", R"(missing field "amount")"},
        {R"({"type":"buy-limit","state":"open","amount":"1"})", R"(unknown state "open")"},
        {R"({"state":"filled","amount":"1"})", R"(unknown order type "")"},
    };
    for (const auto& [text, error] : spot_faults)
        EXPECT_EQ(htx_spot_order_from_row(btc_usdt, row(text)), std::unexpected(model::ExchangeError::deserialization(error))) << text;
    // Odd values that do not fail the row: a negative id gives an empty id, a null price gives
    // none, an empty client id gives none, and "cancelling" already counts as canceled.
    auto odd = htx_spot_order_from_row(btc_usdt, row(R"({"id":-5,"type":"sell-limit-maker","state":"cancelling","amount":3,"price":null,"client-order-id":""})"));
    ASSERT_TRUE(odd);
    EXPECT_EQ(odd->id, "");
    EXPECT_EQ(odd->side, Side::Sell);
    EXPECT_EQ(odd->status, model::OrderStatus::Canceled);
    EXPECT_FALSE(odd->price);
    EXPECT_FALSE(odd->client_order_id);
    // A numeric id that is not negative becomes its decimal text.
    EXPECT_EQ(htx_spot_order_from_row(btc_usdt, row(R"({"id":123,"type":"buy-market","state":"partial-canceled","amount":"1"})"))->id, "123");
    // A buy-market row's "amount" is the quote it spends (10 USDT); its base is "field-amount".
    auto bought = htx_spot_order_from_row(
        btc_usdt, row(R"({"id":7,"type":"buy-market","state":"filled","amount":"10","field-amount":"0.000381","field-cash-amount":"9.99"})"));
    ASSERT_TRUE(bought);
    EXPECT_EQ(bought->quantity, dec("0.000381"));
    EXPECT_EQ(bought->filled_quantity, dec("0.000381"));
    // With no "field-amount" yet, the quantity is zero. Taking the amount of 10 would present
    // quote currency as base.
    auto unbought = htx_spot_order_from_row(btc_usdt, row(R"({"id":8,"type":"buy-market","state":"submitted","amount":"10"})"));
    ASSERT_TRUE(unbought);
    EXPECT_EQ(unbought->quantity, model::Decimal{});
    // A market sell is sized in the base, so its quantity comes from "amount" as for a limit
    // order.
    auto sold = htx_spot_order_from_row(btc_usdt, row(R"({"id":9,"type":"sell-market","state":"filled","amount":"0.5","field-amount":"0.5"})"));
    ASSERT_TRUE(sold);
    EXPECT_EQ(sold->quantity, dec("0.5"));

    // The quote is matched at the end of the text, so "usdtusd" is USDT against USD. A text that
    // is nothing but a quote would leave an empty base, so "usdt" and "eth" are kept whole as the
    // base.
    EXPECT_EQ(htx_split_spot_symbol("usdtusd"), (model::Symbol{"USDT", "USD"}));
    EXPECT_EQ(htx_split_spot_symbol("usdt"), (model::Symbol{"USDT", ""}));
    EXPECT_EQ(htx_split_spot_symbol("eth"), (model::Symbol{"ETH", ""}));
}

// Checks how the venue's list, with one row per currency and type, is folded into one balance per
// currency.
TEST(HtxBalances, SpotRowsAreSummedPerCurrencyAndSorted) {
    ScriptedHtx spot;
    spot.with_account().reply(ok_data(
        R"({"id":100009,"type":"spot","list":[{"currency":"usdt","type":"trade","balance":"10"},{"currency":"usdt","type":"frozen","balance":"2.5"},)"
        R"({"currency":"btc","type":"trade","balance":"0"},{"currency":"usdt","type":"loan","balance":1},{"currency":"eth","type":"trade"},)"
        R"({"currency":"USDT","balance":"x"},{"currency":"BTC","type":"frozen","balance":"1"}]})"));
    // For "usdt" the trade row of 10 and the loan row of 1 add up to 11, and the frozen row gives
    // 2.5. Currencies are matched with their case, so "USDT" and "usdt" stay apart and capitals
    // sort first. A missing or unreadable balance counts as 0 and does not fail the reply, and a
    // currency with nothing in it is still listed.
    EXPECT_EQ(spot.adapter->balances(),
              (std::vector<model::Balance>{{"BTC", dec("0"), dec("1")}, {"USDT", dec("0"), dec("0")}, {"btc", dec("0"), dec("0")},
                                           {"eth", dec("0"), dec("0")}, {"usdt", dec("11"), dec("2.5")}}));
    EXPECT_EQ(path_of(spot.rest->sent.at(1)), "/v1/account/accounts/100009/balance");
    // Only the balance reply is queued, since the account id is already known. A list that is an
    // object is an error, not an empty set of balances.
    spot.reply(R"({"status":"ok","data":{"list":{}}})");
    EXPECT_EQ(spot.adapter->balances(), std::unexpected(model::ExchangeError::deserialization("missing balance list")));

    ScriptedHtx escaped;
    // The account id is text from the venue and becomes a path segment, so it is escaped like an
    // order id: "a/b" goes out as a%2Fb.
    escaped.reply(R"({"status":"ok","data":[{"id":"a/b","type":"spot"}]})").reply(ok_data(R"({"list":[]})"));
    ASSERT_TRUE(escaped.adapter->balances());
    EXPECT_EQ(path_of(escaped.rest->sent.at(1)), "/v1/account/accounts/a%2Fb/balance");
}

TEST(HtxBalances, SignedOperationsWithoutCredentialsOrOnUnroutedMarketsSendNothing) {
    // On the routed markets each signed call must give the same credentials error, and it must do
    // so before the account lookup, since the log stays empty.
    for (MarketKind market : {MarketKind::Spot, MarketKind::UsdMFutures}) {
        ScriptedHtx venue(market, std::nullopt);
        const model::ExchangeError none = model::ExchangeError::invalid_credentials("signed endpoint requires credentials");
        EXPECT_EQ(failure_of(venue.adapter->balances()), none);
        EXPECT_EQ(failure_of(venue.adapter->cancel_order(btc_usdt, "1")), none);
        EXPECT_EQ(failure_of(venue.adapter->query_order(btc_usdt, "1")), none);
        EXPECT_EQ(failure_of(venue.adapter->open_orders(btc_usdt)), none);
        EXPECT_EQ(failure_of(venue.adapter->open_orders(std::nullopt)), none);
        EXPECT_TRUE(venue.rest->sent.empty());
    }
    // These adapters lack credentials as well, yet the error is "unsupported": the market is
    // checked first, so the caller is not told to supply keys that would not help.
    for (MarketKind market : {MarketKind::CoinMFutures, MarketKind::Margin}) {
        ScriptedHtx venue(market, std::nullopt);
        EXPECT_EQ(failure_of(venue.adapter->balances()).get_if<model::ExchangeError::Exchange>()->code, "unsupported");
        EXPECT_EQ(failure_of(venue.adapter->query_order(btc_usdt, "1")).get_if<model::ExchangeError::Exchange>()->code, "unsupported");
        EXPECT_EQ(failure_of(venue.adapter->open_orders(std::nullopt)).get_if<model::ExchangeError::Exchange>()->code, "unsupported");
        EXPECT_TRUE(venue.rest->sent.empty());
    }
}

}  // namespace htx_orders_test
}  // namespace tarvex::exchanges::htx
