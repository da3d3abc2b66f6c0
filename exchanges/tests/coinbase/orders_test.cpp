// Orders: the refusals in their order, the configurations with their exact bodies, generated
// client ids, the reply readings, cancelling, querying and the open orders.
#include "coinbase/fixture.hpp"
#include "support/long_values.hpp"

namespace tarvex::exchanges::coinbase {
namespace coinbase_orders_test {

using model::OrderStatus;
using model::OrderType;
using model::Side;
using namespace testing;

// Success reply shared by the placement tests. The resulting order takes its id "ord-1" from here,
// while symbol, side and client id come from the request. That is why this BUY text with client id
// "X" also serves the sell stop-limit case and the orders with generated ids.
constexpr std::string_view placed = R"({"success":true,"success_response":{"order_id":"ord-1","product_id":"BTC-USD","side":"BUY","client_order_id":"X"}})";

// Leaves the side and time in force at the defaults of OrderRequest, so a test sets them when they
// matter. Passing nullopt leaves the price unset, which is a different case from "0": a limit
// order with no price is refused with "limit order requires a price", a price of zero with "price
// must be positive".
OrderRequest request(OrderType type, std::string_view quantity = "0.5", std::optional<std::string_view> price = "30000.00") {
    OrderRequest r;
    r.symbol = btc_usd;
    r.order_type = type;
    r.quantity = dec(quantity);
    if (price) r.price = dec(*price);
    r.client_order_id = "X";
    return r;
}

// The refusal cases compare the complete error, so the wording of feature and reason is part of
// what they fix.
model::ExchangeError refusal(std::string_view feature, std::string_view reason) {
    return unsupported_feature("Coinbase", feature, reason);
}

// The body is compared as text, not as parsed JSON, so member order and spacing count. Names stand
// in byte order at both levels: client_order_id, order_configuration, product_id, side outside,
// and base_size, limit_price, post_only inside.
TEST(CoinbaseOrders, EachOrderKindIsSentWithItsConfigurationInByteOrder) {
    struct Case {
        OrderRequest order;
        std::string configuration;
    };
    // Trailing zeros are dropped on the way out: "1.500" is sent as "1.5", and further down
    // 30000.00 becomes "30000" and 100.50 becomes "100.5".
    OrderRequest market = request(OrderType::Market, "1.500", std::nullopt);
    // Asking for IOC by name must give the same body as leaving the time in force alone, because
    // the market configuration is already an IOC one.
    OrderRequest market_ioc = market;
    market_ioc.time_in_force = TimeInForce::Ioc;
    OrderRequest post_only = request(OrderType::Limit);
    post_only.post_only = true;
    // FOK selects another configuration, not a flag in the GTC one. The expected limit_limit_fok
    // has no post_only member, which is why the two options together are refused in the next test.
    OrderRequest fok = request(OrderType::Limit);
    fok.time_in_force = TimeInForce::Fok;
    // The sell stop is expected with STOP_DIRECTION_STOP_DOWN and the stop below, left at the
    // default side, with STOP_DIRECTION_STOP_UP.
    OrderRequest stop_limit = request(OrderType::StopLimit, "2", "99");
    stop_limit.side = Side::Sell;
    stop_limit.stop_price = dec("100.50");
    // A stop-market order that brings its own price is accepted: its 101 becomes the limit_price
    // of the stop-limit configuration. Without a price it is refused, as the next test shows.
    OrderRequest stop_market = request(OrderType::StopMarket, "2", "101");
    stop_market.stop_price = dec("100");
    stop_market.time_in_force = TimeInForce::Fok;  // not looked at for the stop kinds
    stop_market.post_only = true;
    const Case cases[] = {
        {market, R"({"market_market_ioc":{"base_size":"1.5"}})"},
        {market_ioc, R"({"market_market_ioc":{"base_size":"1.5"}})"},
        {request(OrderType::Limit), R"({"limit_limit_gtc":{"base_size":"0.5","limit_price":"30000","post_only":false}})"},
        {post_only, R"({"limit_limit_gtc":{"base_size":"0.5","limit_price":"30000","post_only":true}})"},
        {fok, R"({"limit_limit_fok":{"base_size":"0.5","limit_price":"30000"}})"},
        {stop_limit, R"({"stop_limit_stop_limit_gtc":{"base_size":"2","limit_price":"99","stop_direction":"STOP_DIRECTION_STOP_DOWN","stop_price":"100.5"}})"},
        {stop_market, R"({"stop_limit_stop_limit_gtc":{"base_size":"2","limit_price":"101","stop_direction":"STOP_DIRECTION_STOP_UP","stop_price":"100"}})"},
    };
    for (const Case& c : cases) {
        // A fresh adapter for each case keeps sent.at(0) the request of this case and the reply
        // queue free of leftovers.
        ScriptedCoinbase venue;
        venue.reply(placed);
        auto order = venue.adapter->place_order(c.order);
        // Must be ASSERT and not EXPECT, since the order is dereferenced below. The streamed
        // configuration tells which case failed.
        ASSERT_TRUE(order) << c.configuration;
        const net::HttpRequest& sent = venue.rest->sent.at(0);
        EXPECT_EQ(sent.url, "https://api.coinbase.test/api/v3/brokerage/orders");
        EXPECT_EQ(sent.body, R"({"client_order_id":"X","order_configuration":)" + c.configuration +
                                 R"(,"product_id":"BTC-USD","side":")" + (c.order.side == Side::Buy ? "BUY" : "SELL") + R"("})");
        // The placed order echoes the request: a stop-market order stays one.
        model::Order expected = accepted_order(c.order, "ord-1", "X");
        EXPECT_EQ(*order, expected);
    }
}

// Some requests break several rules at once, and the expected error then shows which check runs
// first. A new check in place_order has to be put where these winners stay the same.
TEST(CoinbaseOrders, RefusalsComeInTheirOrderBeforeAnythingIsSent) {
    struct Case {
        OrderRequest order;
        model::ExchangeError error;
    };
    const model::ExchangeError reduce = refusal("reduce_only on a spot order", "Coinbase Advanced Trade is spot-only and holds no positions to reduce");
    // Breaks three rules: reduce_only is set, the quantity is 0 and the price is absent. The
    // reduce_only refusal must win.
    OrderRequest reduce_zero = request(OrderType::Limit, "0", std::nullopt);
    reduce_zero.reduce_only = true;
    // The same request without reduce_only, so two faults remain. The quantity error must come
    // before the one for the absent price.
    OrderRequest zero_no_price = request(OrderType::Limit, "0", std::nullopt);
    // The stop price is valid here, so the zero price is the sole fault and shows that the check
    // for a positive price covers stop orders too.
    OrderRequest stop_zero = request(OrderType::StopLimit, "1", "0");
    stop_zero.stop_price = dec("1");
    // Has a price of 5, which leaves the absent stop price as the one thing to refuse.
    OrderRequest stop_without_stop = request(OrderType::StopMarket, "1", "5");
    // The reverse of the request above: the stop price is there and the price is not. The answer
    // is an unsupported feature and not an invalid order, because the request makes sense but has
    // no counterpart among the venue's configurations.
    OrderRequest stop_market_no_price = request(OrderType::StopMarket, "1", std::nullopt);
    stop_market_no_price.stop_price = dec("1");
    OrderRequest stp = request(OrderType::Limit);
    stp.self_trade_prevention = SelfTradePrevention::CancelMaker;
    // Two faults again, FOK and post_only on a market order. The time in force is reported, and
    // market_post below shows the post_only refusal standing alone.
    OrderRequest market_fok = request(OrderType::Market, "1", std::nullopt);
    market_fok.time_in_force = TimeInForce::Fok;
    market_fok.post_only = true;
    OrderRequest market_post = request(OrderType::Market, "1", std::nullopt);
    market_post.post_only = true;
    OrderRequest limit_ioc = request(OrderType::Limit);
    limit_ioc.time_in_force = TimeInForce::Ioc;
    // FOK alone and post_only alone are both accepted on a limit order in the test above; the
    // combination is what gets refused.
    OrderRequest fok_post = request(OrderType::Limit);
    fok_post.time_in_force = TimeInForce::Fok;
    fok_post.post_only = true;
    const Case cases[] = {
        {reduce_zero, reduce},
        {zero_no_price, model::ExchangeError::invalid_order("quantity must be positive")},
        {request(OrderType::Limit, "1", std::nullopt), model::ExchangeError::invalid_order("limit order requires a price")},
        {stop_zero, model::ExchangeError::invalid_order("price must be positive")},
        {stop_without_stop, model::ExchangeError::invalid_order("stop order requires a stop price")},
        {stop_market_no_price,
         refusal("a stop-market order",
                 "Coinbase's only trigger configuration is `stop_limit_stop_limit_gtc`, and choosing a limit price here would "
                 "decide how much slippage the caller's stop may take")},
        {stp, refusal("a per-order self-trade-prevention policy", "Coinbase sets self-trade prevention per portfolio")},
        {market_fok, refusal("a FOK time-in-force on a market order", "Coinbase's market configuration is `market_market_ioc`")},
        {market_post, refusal("post_only on a market order", "`post_only` belongs to the limit configurations")},
        {limit_ioc, refusal("an IOC time-in-force on a limit order", "Coinbase's limit configurations are GTC, GTD and FOK")},
        {fok_post, refusal("post_only together with a FOK time-in-force", "`limit_limit_fok` carries no post-only flag")},
    };
    for (const Case& c : cases) {
        // On a futures adapter too: the checks come before the market is.
        ScriptedCoinbase venue(model::MarketKind::UsdMFutures);
        EXPECT_EQ(failure_of(venue.adapter->place_order(c.order)), c.error);
        // No reply was queued either, so the error was made by the adapter itself.
        EXPECT_TRUE(venue.rest->sent.empty());
    }
}

// With N as the counter's start, the first order takes N, the refused one uses up N + 1 without
// being sent, and the third takes N + 2. The id is therefore drawn before the
// self-trade-prevention check refuses the order.
TEST(CoinbaseOrders, GeneratedClientIdsTakeOneCounterValueEachRefusedOrdersIncluded) {
    ScriptedCoinbase venue;
    // Two replies are enough for three orders, since the refused one reaches no transport and
    // takes none.
    venue.reply(placed).reply(placed);
    OrderRequest order = request(OrderType::Limit);
    // request() fills in the client id "X", and a given id would be used as it is, so it has to be
    // cleared for the adapter to generate one.
    order.client_order_id.reset();
    // Looking at the counter does not advance it: the first order below is expected to carry this
    // very value.
    const uint64_t start = CoinbaseAdapterAccess::next_client_id(*venue.adapter);
    EXPECT_EQ(start, test_clock_ms);
    auto first = venue.adapter->place_order(order);
    OrderRequest refused = order;
    refused.self_trade_prevention = SelfTradePrevention::CancelBoth;
    EXPECT_FALSE(venue.adapter->place_order(refused));
    auto third = venue.adapter->place_order(order);
    ASSERT_TRUE(first && third);
    EXPECT_EQ(first->client_order_id, "tvex-" + std::to_string(start));
    EXPECT_EQ(third->client_order_id, "tvex-" + std::to_string(start + 2));
    // Index 1 is the third order, because the refused one left no entry. The body must carry the
    // same id as the returned order, or the caller could not match the two.
    EXPECT_TRUE(venue.rest->sent.at(1).body->starts_with(R"({"client_order_id":"tvex-)" + std::to_string(start + 2) + R"(",)"));
}

TEST(CoinbaseOrders, PlacementRepliesGiveTheIdOrTheRejection) {
    // The expected value is either the order id or the error. A boolean false under "success"
    // makes a rejection, with "rejected" and an empty message standing in for members that are
    // absent or not strings. The text "false" is no boolean, so reading goes on to the id. A
    // success_response without an order_id falls back to the top level and gives "top", but one
    // whose order_id is the number 5 does not fall back and fails.
    const std::pair<std::string_view, std::expected<std::string, model::ExchangeError>> cases[] = {
        {R"({"success":false,"error_response":{"error":"INSUFFICIENT_FUND","message":"no money"}})",
         std::unexpected(model::ExchangeError::order_rejected("INSUFFICIENT_FUND", "no money"))},
        {R"({"success":false})", std::unexpected(model::ExchangeError::order_rejected("rejected", ""))},
        {R"({"success":false,"error_response":{"error":1,"message":2}})", std::unexpected(model::ExchangeError::order_rejected("rejected", ""))},
        {R"({"order_id":"top"})", std::string("top")},
        {R"({"success":true,"success_response":{"x":1},"order_id":"top"})", std::string("top")},
        {R"({"success":"false","order_id":"top"})", std::string("top")},
        {R"({"success_response":{"order_id":5},"order_id":"top"})", std::unexpected(model::ExchangeError::deserialization("missing order id"))},
        {R"({})", std::unexpected(model::ExchangeError::deserialization("missing order id"))},
        {R"(["order_id"])", std::unexpected(model::ExchangeError::deserialization("missing order id"))},
    };
    // Every reply comes with status 200, so it is the body that decides between id, rejection and
    // unreadable reply.
    for (const auto& [body, expected] : cases) {
        ScriptedCoinbase venue;
        venue.reply(body);
        auto order = venue.adapter->place_order(request(OrderType::Limit));
        if (expected) {
            ASSERT_TRUE(order) << body;
            EXPECT_EQ(order->id, *expected);
        } else {
            EXPECT_EQ(failure_of(order), expected.error()) << body;
        }
    }
}

// A cancellation succeeds only on the venue's word for it: the result of the order's id saying
// "success": true. One that says false is a rejection with its reason; anything else confirms
// nothing and fails, quoting the reply.
TEST(CoinbaseOrders, ACancelSucceedsOnlyOnItsResultsWord) {
    struct Case {
        std::string_view reply;
        // Empty means that the cancellation must succeed.
        std::optional<model::ExchangeError> error;
    };
    // The quoted reply is the parsed document written out again, not the raw bytes. A reply that
    // puts "success" before "order_id" is therefore quoted with "order_id" first, and the expected
    // texts below are in that order.
    const auto unconfirmed = [](std::string_view reply) {
        return model::ExchangeError::deserialization("cancel not confirmed (reply: " + std::string(reply) + ")");
    };
    // A boolean beside the matching order_id decides. The text "true", a success for 1111-11111, a
    // success without an order_id and an empty list all leave the cancellation unconfirmed. A
    // false without a failure_reason is still a rejection, with the reason "rejected".
    const Case cases[] = {
        {R"({"results":[{"success":true,"failure_reason":"UNKNOWN_CANCEL_FAILURE_REASON","order_id":"0000-00000"}]})",
         std::nullopt},
        // The result of this order, wherever it stands among the others.
        {R"({"results":[{"success":false,"failure_reason":"UNKNOWN_CANCEL_ORDER","order_id":"1111-11111"},{"success":true,"order_id":"0000-00000"}]})",
         std::nullopt},
        {R"({"results":[{"success":false,"failure_reason":"UNKNOWN_CANCEL_ORDER","order_id":"0000-00000"}]})",
         model::ExchangeError::order_rejected("UNKNOWN_CANCEL_ORDER", "")},
        {R"({"results":[{"success":false,"failure_reason":"DUPLICATE_CANCEL_REQUEST","order_id":"0000-00000"}]})",
         model::ExchangeError::order_rejected("DUPLICATE_CANCEL_REQUEST", "")},
        {R"({"results":[{"success":false,"order_id":"0000-00000"}]})", model::ExchangeError::order_rejected("rejected", "")},
        {R"({"results":[{"order_id":"0000-00000"}]})", unconfirmed(R"({"results":[{"order_id":"0000-00000"}]})")},
        {R"({"results":[{"success":"true","order_id":"0000-00000"}]})",
         unconfirmed(R"({"results":[{"order_id":"0000-00000","success":"true"}]})")},
        {R"({"results":[{"success":true,"order_id":"1111-11111"}]})",
         unconfirmed(R"({"results":[{"order_id":"1111-11111","success":true}]})")},
        {R"({"results":[{"success":true}]})", unconfirmed(R"({"results":[{"success":true}]})")},
        {R"({"results":[]})", unconfirmed(R"({"results":[]})")},
        {R"({})", unconfirmed("{}")},
        {R"(null)", unconfirmed("null")},
    };
    for (const Case& c : cases) {
        ScriptedCoinbase venue;
        venue.reply(c.reply);
        // This id is the one that the results are matched against, so the cases depend on it being
        // written the same way in their replies.
        auto cancelled = venue.adapter->cancel_order(btc_usd, "0000-00000");
        if (c.error) {
            EXPECT_EQ(failure_of(cancelled), *c.error) << c.reply;
        } else {
            EXPECT_TRUE(cancelled) << c.reply;
        }
    }
}

// A reply of status 200 that is an error page, an empty object or null confirms no placement,
// cancellation or query, and the error says so briefly.
TEST(CoinbaseOrders, AReplyThatIsNoConfirmationFailsEveryOrderOperation) {
    // More than 4096 bytes long, so that an error quoting the page uncut would be caught by the
    // size check below.
    const std::string page = "<html><head><title>502 Bad Gateway</title></head><body>" + std::string(4096, 'x') + "</body></html>";
    for (const std::string& body : {page, std::string("{}"), std::string("null")}) {
        ScriptedCoinbase venue;
        // One copy for each of the three operations that follow on the same venue.
        venue.reply(body).reply(body).reply(body);
        const std::string errors[] = {failure_of(venue.adapter->place_order(request(OrderType::Limit))).to_string(),
                                      failure_of(venue.adapter->cancel_order(btc_usd, "0000-00000")).to_string(),
                                      failure_of(venue.adapter->query_order(btc_usd, "0000-00000")).to_string()};
        for (const std::string& error : errors) {
            EXPECT_NE(error, model::ExchangeError::timeout().to_string()) << body.substr(0, 40);  // it failed
            // The failure message prints the first 200 bytes, so that an overlong error does not
            // flood the test output.
            EXPECT_LE(error.size(), exchanges::testing::short_error_bytes) << error.substr(0, 200);
        }
    }
}

// The four replies are taken in the order they were queued, so the calls must stay in the order
// cancel, query, list, list. The indices into sent follow that order as well.
TEST(CoinbaseOrders, CancelQueryAndOpenOrdersSendTheirRequests) {
    ScriptedCoinbase venue;
    venue.reply(R"({"results":[{"success":true,"failure_reason":"UNKNOWN_CANCEL_FAILURE_REASON","order_id":"id\"1"}]})")
        .reply(R"({"order":)" + std::string(order_object) + "}")
        .reply(R"({"orders":[)" + std::string(order_object) + "]}")
        .reply(R"({"orders":[)" + std::string(order_object) + "]}");
    // The id is the four characters id"1. The quote has to be escaped in the request body, and the
    // escaped id in the reply has to be unescaped before it can match; without the match the
    // cancellation would count as unconfirmed.
    ASSERT_TRUE(venue.adapter->cancel_order(btc_usd, R"(id"1)"));
    // The slash and the space must become %2F and %20, so that the id stays a single path segment.
    auto queried = venue.adapter->query_order(eth_usd, "a/b c");
    auto open_all = venue.adapter->open_orders(std::nullopt);
    // The ampersand would end the product_id parameter if it were sent as it is, hence the %26
    // expected in the URL.
    auto open_eth = venue.adapter->open_orders(model::Symbol{"ETH", "U&S"});
    const auto& sent = venue.rest->sent;
    EXPECT_EQ(sent[0].url, "https://api.coinbase.test/api/v3/brokerage/orders/batch_cancel");
    EXPECT_EQ(sent[0].body, R"({"order_ids":["id\"1"]})");
    EXPECT_EQ(sent[1].url, "https://api.coinbase.test/api/v3/brokerage/orders/historical/a%2Fb%20c");
    // The signed uri carries the path in its encoded form, exactly as in the URL. Signing the
    // unencoded id would give a token for a different path from the one requested.
    EXPECT_TRUE(token_claims(token_in(sent[1].headers[0].second))
                    .ends_with(R"("uri":"GET api.coinbase.test/api/v3/brokerage/orders/historical/a%2Fb%20c"})"));
    EXPECT_EQ(sent[2].url, "https://api.coinbase.test/api/v3/brokerage/orders/historical/batch?order_status=OPEN");
    EXPECT_EQ(sent[3].url,
              "https://api.coinbase.test/api/v3/brokerage/orders/historical/batch?order_status=OPEN&product_id=ETH-U%26S");

    // All three reads get the same order_object, so a single expected order serves them and just
    // its symbol changes.
    model::Order expected;
    expected.id = "0000-000000-000000";
    expected.client_order_id = "11111-000000-000000";
    // The query takes the market from its caller: ETH-USD is expected although the product id in
    // order_object names BTC-USD.
    expected.symbol = eth_usd;
    expected.side = Side::Buy;
    expected.order_type = OrderType::Limit;
    expected.status = OrderStatus::New;
    expected.quantity = dec("0.5");
    expected.filled_quantity = dec("0.25");
    expected.price = dec("30000");
    expected.average_price = dec("29999.5");
    ASSERT_TRUE(queried);
    EXPECT_EQ(*queried, expected);
    // Without a market each order carries the one its product id names.
    expected.symbol = btc_usd;
    EXPECT_EQ(*open_all, std::vector<model::Order>{expected});
    // When a market is asked for, it replaces the one named by the product id, as in the query.
    expected.symbol = model::Symbol{"ETH", "U&S"};
    EXPECT_EQ(*open_eth, std::vector<model::Order>{expected});
}

TEST(CoinbaseOrders, QueryAndListFailures) {
    ScriptedCoinbase venue;
    venue.reply(R"({"orders":[]})").reply(R"({"order":{"side":"BUY","status":"DONE","order_id":"1"}})");
    // A reply without an "order" member means that the order was not found. The error names the id
    // that was asked for, since the reply holds none.
    EXPECT_EQ(failure_of(venue.adapter->query_order(btc_usd, "x-1")), model::ExchangeError::not_found("order x-1"));
    EXPECT_EQ(failure_of(venue.adapter->query_order(btc_usd, "x-1")), model::ExchangeError::deserialization(R"(unknown status "DONE")"));
    // Percent-encoding leaves dots alone, and a segment ".." means the parent path, so this id is
    // refused. Both queued replies are already used up, and the call needs none.
    EXPECT_EQ(failure_of(venue.adapter->query_order(btc_usd, "..")), model::ExchangeError::invalid_order("order id is not a usable path segment"));
    // The first reply has an object where the array should be, which counts as missing. In the
    // second, a readable order is followed by one without a status, and the whole list fails
    // instead of coming back one order short.
    venue.reply(R"({"orders":{}})").reply(R"({"orders":[)" + std::string(order_object) + R"(,{"side":"BUY"}]})");
    EXPECT_EQ(failure_of(venue.adapter->open_orders(std::nullopt)), model::ExchangeError::deserialization("missing orders"));
    EXPECT_EQ(failure_of(venue.adapter->open_orders(std::nullopt)), model::ExchangeError::deserialization(R"(missing string field "status")"));
}

TEST(CoinbaseOrders, OrderObjectsReadByTheirRules) {
    // Goes straight to the order reader, with no adapter or transport. The symbol is passed in, so
    // these texts need no product id.
    const auto read = [](std::string_view text) {
        auto document = read_document(text);
        EXPECT_TRUE(document) << text;
        return coinbase_parse_order(btc_usd, *document);
    };
    // FOK limit: a market order with no price, its base size kept; an empty client id is none;
    // an average of 0 is none; the first configuration in key order gives the quantity.
    auto fok = read(R"({"side":"SELL","status":"CANCEL_QUEUED","order_id":"1","client_order_id":"","average_filled_price":"0","order_configuration":{"limit_limit_fok":{"base_size":"3","limit_price":"5"}}})");
    ASSERT_TRUE(fok);
    EXPECT_EQ(fok->order_type, OrderType::Market);
    EXPECT_EQ(fok->price, std::nullopt);
    EXPECT_EQ(fok->quantity, dec("3"));
    EXPECT_EQ(fok->client_order_id, std::nullopt);
    EXPECT_EQ(fok->average_price, std::nullopt);
    EXPECT_EQ(fok->status, OrderStatus::Canceled);
    EXPECT_EQ(fok->side, Side::Sell);
    // The text has no filled_size, and that reads as nothing filled, not as an error.
    EXPECT_EQ(fok->filled_quantity, dec("0"));
    // "limit_limit_gtd" sorts before "z", so the quantity is 2 and not 9, although z is written
    // first. The limit price of -1 is not positive and is dropped, while the order stays a limit
    // order.
    auto gtd = read(R"({"side":"BUY","status":"FILLED","order_id":"1","order_configuration":{"z":{"base_size":"9"},"limit_limit_gtd":{"base_size":"2","limit_price":"-1"}}})");
    EXPECT_EQ(gtd->order_type, OrderType::Limit);
    EXPECT_EQ(gtd->price, std::nullopt);
    EXPECT_EQ(gtd->quantity, dec("2"));
    // Unreadable optional parts do not fail the order: a configuration that is an array gives a
    // market order of quantity 0, and the filled size "x" gives 0.
    auto bare = read(R"({"side":"BUY","status":"PENDING","order_id":"1","order_configuration":[],"filled_size":"x"})");
    EXPECT_EQ(bare->order_type, OrderType::Market);
    EXPECT_EQ(bare->quantity, dec("0"));
    EXPECT_EQ(bare->filled_quantity, dec("0"));

    // The strict members are side, status and order_id. The empty array lacks all three and is
    // reported for the side, the first one read. An order_id of the wrong type counts as missing,
    // and the values are case-sensitive: "buy" and "open" are unknown.
    const std::pair<std::string_view, std::string_view> failures[] = {
        {R"([])", R"(missing string field "side")"},
        {R"({"status":"OPEN","order_id":"1"})", R"(missing string field "side")"},
        {R"({"side":"BUY","order_id":"1"})", R"(missing string field "status")"},
        {R"({"side":"BUY","status":"OPEN","order_id":2})", R"(missing string field "order_id")"},
        {R"({"side":"buy","status":"OPEN","order_id":"1"})", R"(unknown side "buy")"},
        {R"({"side":"BUY","status":"open","order_id":"1"})", R"(unknown status "open")"},
    };
    for (const auto& [text, message] : failures) EXPECT_EQ(failure_of(read(text)), model::ExchangeError::deserialization(std::string(message)));

    // Nine venue texts fold into five states. A queued or pending order already counts as New, and
    // a queued cancellation already as Canceled.
    const std::pair<std::string_view, OrderStatus> statuses[] = {
        {"OPEN", OrderStatus::New},           {"QUEUED", OrderStatus::New},       {"PENDING", OrderStatus::New},
        {"FILLED", OrderStatus::Filled},      {"CANCELLED", OrderStatus::Canceled}, {"CANCEL_QUEUED", OrderStatus::Canceled},
        {"FAILED", OrderStatus::Rejected},    {"REJECTED", OrderStatus::Rejected}, {"EXPIRED", OrderStatus::Expired}};
    for (const auto& [text, status] : statuses) EXPECT_EQ(coinbase_order_status(text), status);
}

}  // namespace coinbase_orders_test
}  // namespace tarvex::exchanges::coinbase
