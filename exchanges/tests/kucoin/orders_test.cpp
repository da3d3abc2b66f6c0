// Orders: the checks in their order, the body and endpoint of every order form, generated client
// ids, the cancel and query by id as one path segment, and the reading of order rows.
#include "kucoin/fixture.hpp"
#include "tarvex/exchanges/market_checks.hpp"

namespace tarvex::exchanges::kucoin {
namespace kucoin_orders_test {

using model::MarketKind;
using model::Order;
using model::OrderStatus;
using model::OrderType;
using model::Side;
using namespace testing;

// One order and the request it must produce. The views refer to string literals, which outlive the
// table; path is compared with the end of the URL, body with the whole text.
struct PlaceCase {
    std::string_view name;
    MarketKind market;
    OrderRequest request;
    std::string_view path;
    std::string_view body;
};

// Builds a request for BTC/USDT. Price and stop stay unset unless given, which the refusal tests
// use to leave out a required value.
OrderRequest order(OrderType type, Side side, std::string_view quantity, std::optional<std::string_view> price = {},
                   std::optional<std::string_view> stop = {}) {
    return order_request(btc_usdt, type, side, quantity, price, stop);
}

// Spot and futures differ in more than the host. A futures body has a leverage, its stops go to
// the ordinary order path with a stopPriceType, and BTC-USDT becomes XBTUSDTM; a spot stop goes to
// a path of its own. A buy stop is sent as entry and a sell stop as loss. Signs are checked for
// limit prices alone: a market order's price of -3 and a stop price of -5 both go out.
std::vector<PlaceCase> place_cases() {
    // Bodies are compared as text, so the alphabetical order of the keys matters, and so do the
    // decimals without trailing zeros: 1.5000 is sent as 1.5 and 300.10 as 300.1.
    return {
        {"spot limit buy, post-only", MarketKind::Spot,
         with(order(OrderType::Limit, Side::Buy, "1.5000", "300.10"), [](OrderRequest& r) { r.post_only = true; }),
         "/api/v1/orders",
         R"({"clientOid":"tvex-1700000000000","postOnly":true,"price":"300.1","side":"buy","size":"1.5","symbol":"BTC-USDT","type":"limit"})"},
        {"futures stop-market sell, reduce-only", MarketKind::UsdMFutures,
         with(order(OrderType::StopMarket, Side::Sell, "2", std::nullopt, "250"), [](OrderRequest& r) { r.reduce_only = true; }),
         "/api/v1/orders",
         R"({"clientOid":"tvex-1700000000000","leverage":"1","reduceOnly":true,"side":"sell","size":"2","stop":"loss","stopPrice":"250","stopPriceType":"MP","symbol":"XBTUSDTM","type":"market"})"},
        {"spot stop-limit buy", MarketKind::Spot, order(OrderType::StopLimit, Side::Buy, "1", "101", "100"),
         "/api/v1/stop-order",
         R"({"clientOid":"tvex-1700000000000","price":"101","side":"buy","size":"1","stop":"entry","stopPrice":"100","symbol":"BTC-USDT","type":"limit"})"},
        {"futures stop-limit buy", MarketKind::UsdMFutures, order(OrderType::StopLimit, Side::Buy, "1", "101", "-5"),
         "/api/v1/orders",
         R"({"clientOid":"tvex-1700000000000","leverage":"1","price":"101","side":"buy","size":"1","stop":"entry","stopPrice":"-5","stopPriceType":"MP","symbol":"XBTUSDTM","type":"limit"})"},
        {"lower-case btc is no XBT", MarketKind::UsdMFutures,
         with(order(OrderType::Market, Side::Buy, "1"), [](OrderRequest& r) { r.symbol = {"btc", "USDT"}; }),
         "/api/v1/orders",
         R"({"clientOid":"tvex-1700000000000","leverage":"1","side":"buy","size":"1","symbol":"btcUSDTM","type":"market"})"},
        {"market order with a price, IOC, cancel-maker", MarketKind::Spot,
         with(order(OrderType::Market, Side::Sell, "0.10", "-3"),
              [](OrderRequest& r) {
                  r.time_in_force = TimeInForce::Ioc;
                  // CancelMaker is sent as CO, CancelTaker as CN and CancelBoth as CB; swapping
                  // the first two would cancel the wrong side of a self-trade.
                  r.self_trade_prevention = SelfTradePrevention::CancelMaker;
              }),
         "/api/v1/orders",
         R"({"clientOid":"tvex-1700000000000","price":"-3","side":"sell","size":"0.1","stp":"CO","symbol":"BTC-USDT","timeInForce":"IOC","type":"market"})"},
        {"FOK, cancel-taker", MarketKind::Spot,
         with(order(OrderType::Limit, Side::Buy, "1", "2"),
              [](OrderRequest& r) {
                  r.time_in_force = TimeInForce::Fok;
                  r.self_trade_prevention = SelfTradePrevention::CancelTaker;
              }),
         "/api/v1/orders",
         R"({"clientOid":"tvex-1700000000000","price":"2","side":"buy","size":"1","stp":"CN","symbol":"BTC-USDT","timeInForce":"FOK","type":"limit"})"},
        {"cancel-both and a caller's id with a quote and a backslash", MarketKind::Spot,
         with(order(OrderType::Limit, Side::Buy, "1", "2"),
              [](OrderRequest& r) {
                  r.self_trade_prevention = SelfTradePrevention::CancelBoth;
                  // This id would close its string and add a second side field if it were pasted
                  // into the JSON. Escaped, it stays one value and the order remains a buy.
                  r.client_order_id = "my\"id\\,\"side\":\"sell";
              }),
         "/api/v1/orders",
         R"({"clientOid":"my\"id\\,\"side\":\"sell","price":"2","side":"buy","size":"1","stp":"CB","symbol":"BTC-USDT","type":"limit"})"},
        {"an empty caller's id is sent empty", MarketKind::Spot,
         with(order(OrderType::Market, Side::Buy, "1"), [](OrderRequest& r) { r.client_order_id = ""; }),
         "/api/v1/orders", R"({"clientOid":"","side":"buy","size":"1","symbol":"BTC-USDT","type":"market"})"},
    };
}

TEST(KucoinPlaceOrder, EachFormSendsItsBodyToItsEndpoint) {
    for (const PlaceCase& c : place_cases()) {
        // Each case gets its own adapter, whose id counter starts at the test clock; with a shared
        // one the second generated id would already end in 1.
        ScriptedKucoin venue(c.market);
        venue.rest->reply(200, place_reply);
        auto placed = venue.adapter->place_order(c.request);
        ASSERT_TRUE(placed) << c.name << ": " << placed.error().to_string();
        const net::HttpRequest& sent = venue.rest->sent.at(0);
        EXPECT_EQ(sent.method, net::HttpMethod::Post) << c.name;
        EXPECT_TRUE(sent.url.ends_with(c.path)) << c.name << " " << sent.url;
        EXPECT_EQ(sent.body, std::string(c.body)) << c.name;
        const std::string client = c.request.client_order_id.value_or("tvex-1700000000000");
        // The reply supplies the order id alone. Market, side, type, quantity and price are those
        // of the request, with the status New and nothing filled yet, because a placement says
        // nothing about fills.
        EXPECT_EQ(*placed, (Order{"5bd6e9286d99522a52e458de", client, c.request.symbol, c.request.side,
                                  c.request.order_type, OrderStatus::New, c.request.quantity, {}, c.request.price,
                                  std::nullopt}))
            << c.name;
    }
}

TEST(KucoinPlaceOrder, ConsecutiveIdsAndNoneTakenByARefusedOrAGivenOne) {
    ScriptedKucoin venue;
    // Three replies serve four calls, since the refused order does not use one up.
    venue.rest->reply(200, place_reply).reply(200, place_reply).reply(200, place_reply);
    const OrderRequest market = order(OrderType::Market, Side::Buy, "1");
    EXPECT_EQ(venue.adapter->place_order(market)->client_order_id, "tvex-1700000000000");
    // Refused before an id is drawn; otherwise the last order here would end in 2 instead of 1.
    EXPECT_FALSE(venue.adapter->place_order(order(OrderType::Limit, Side::Buy, "1")));  // no price
    EXPECT_EQ(venue.adapter->place_order(with(market, [](OrderRequest& r) { r.client_order_id = "own"; }))->client_order_id,
              "own");
    // Neither the refusal nor the caller's own id moved the counter, so the second generated id
    // follows the first directly.
    EXPECT_EQ(venue.adapter->place_order(market)->client_order_id, "tvex-1700000000001");
    EXPECT_EQ(venue.rest->sent.size(), 3u);
}

TEST(KucoinPlaceOrder, RefusalsComeInOrderAndSendNothing) {
    const std::string hedge_text =
        "KuCoin Futures is one-way only; PositionMode::Hedge cannot be" + std::string(27, ' ') + "expressed on its orders";
    // The text has a run of 27 blanks in its middle that is easy to lose in editing: 61
    // characters, 27 blanks and 23 characters make 111.
    ASSERT_EQ(hedge_text.size(), 111u);
    struct Case {
        AdapterConfig config;
        OrderRequest request;
        model::ExchangeError error;
    };
    // A zero quantity breaks a rule by itself, so pairing it with another fault shows which check
    // comes first. With reduce_only on spot or margin, and with hedge mode on futures, the other
    // fault is reported; alone, the quantity is. Likewise the stop-limit order lacking both prices
    // is refused for its limit price, so that check precedes the one for the stop price.
    const OrderRequest zero = order(OrderType::Market, Side::Buy, "0");
    const Case cases[] = {
        {config_for(MarketKind::Spot), with(zero, [](OrderRequest& r) { r.reduce_only = true; }),
         unsupported_feature("KuCoin", "reduce_only on a spot order",
                             "spot holds balances, not positions, and has none to reduce")},
        {config_for(MarketKind::Margin), with(zero, [](OrderRequest& r) { r.reduce_only = true; }),
         unsupported_feature("KuCoin", "reduce_only on a spot order",
                             "spot holds balances, not positions, and has none to reduce")},
        {config_for(MarketKind::UsdMFutures, false, PositionMode::Hedge), zero, model::ExchangeError::exchange("unsupported", hedge_text)},
        {config_for(MarketKind::UsdMFutures), zero, model::ExchangeError::invalid_order("quantity must be positive")},
        {config_for(MarketKind::Spot), order(OrderType::StopLimit, Side::Buy, "1"),
         model::ExchangeError::invalid_order("limit order requires a price")},
        {config_for(MarketKind::Spot), order(OrderType::Limit, Side::Buy, "1", "0"),
         model::ExchangeError::invalid_order("price must be positive")},
        {config_for(MarketKind::Spot), order(OrderType::StopMarket, Side::Buy, "1"),
         model::ExchangeError::invalid_order("stop order requires a stop price")},
    };
    for (const Case& c : cases) {
        ScriptedKucoin venue(c.config);
        EXPECT_EQ(failure_of(venue.adapter->place_order(c.request)), c.error) << c.error.to_string();
        EXPECT_TRUE(venue.rest->sent.empty());
        // The counter still stands at the clock, so a refused order has used up no id.
        EXPECT_EQ(KucoinAdapterAccess::next_client_id(*venue.adapter), test_clock);
    }
    // A coin-margined adapter passes the checks and ends at the market check, its id taken.
    ScriptedKucoin inverse(MarketKind::CoinMFutures);
    EXPECT_TRUE(failure_of(inverse.adapter->place_order(order(OrderType::Market, Side::Buy, "1"))).is<model::ExchangeError::Exchange>());
    EXPECT_TRUE(inverse.rest->sent.empty());
    // The id is drawn before the market check, so this failure leaves a gap in the sequence: ids
    // grow, but need not be consecutive on the venue's side.
    EXPECT_EQ(KucoinAdapterAccess::next_client_id(*inverse.adapter), test_clock + 1);
}

TEST(KucoinPlaceOrder, TheReplysDataIsReadAsThePlacement) {
    // A placement counts when a non-empty order id can be read. The array form gives it by
    // position, so a list holding id-1 succeeds. A repeated orderId is refused and not settled by
    // taking the first or the last, since the caller would then follow an order that may not be
    // the one placed.
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        // Data without an order id confirms no placement.
        {ok("{}"), std::nullopt},
        {ok(R"({"orderId":""})"), std::nullopt},
        {ok("null"), std::nullopt},
        {ok(R"(["id-1"])"), "id-1"},
        {ok(R"({"orderId":null})"), std::nullopt},
        {ok(R"({"orderId":"a","orderId":"b"})"), std::nullopt},
        {ok("7"), std::nullopt},
    };
    for (const auto& [reply, id] : cases) {
        ScriptedKucoin venue;
        venue.rest->reply(200, reply);
        auto placed = venue.adapter->place_order(order(OrderType::Market, Side::Buy, "1"));
        if (id) {
            ASSERT_TRUE(placed) << reply;
            EXPECT_EQ(placed->id, *id);
        } else {
            ASSERT_FALSE(placed) << reply;
            EXPECT_TRUE(placed.error().is<model::ExchangeError::Deserialization>()) << placed.error().to_string();
        }
    }
    ScriptedKucoin wrong;
    wrong.rest->reply(200, ok("7"));
    // Data of the wrong JSON type fails while being read, with its own text, before the question
    // of a missing id comes up.
    EXPECT_EQ(failure_of(wrong.adapter->place_order(order(OrderType::Market, Side::Buy, "1"))),
              model::ExchangeError::deserialization("invalid type: integer `7`, expected struct PlaceResult"));
}

// Before: the id went into the path unchanged, so "/", "?" or "#" sent another validly signed
// request, and an empty id named the whole collection. Now it is one encoded segment, and the
// ids that cannot be one are refused before anything is sent.
TEST(KucoinOrderPaths, CancelAndQueryEncodeTheIdAndRefuseDotAndEmptyIds) {
    ScriptedKucoin venue;
    // One reply for each request that is sent, in the order cancel, query, cancel.
    venue.rest->reply(200, ok(R"({"cancelledOrderIds":["5f3a"]})")).reply(200, order_reply).reply(200, ok(R"({"cancelledOrderIds":["%2e%2e"]})"));
    // The path names the order and not the market, so this made-up pair is accepted and leaves no
    // mark on the URL.
    ASSERT_TRUE(venue.adapter->cancel_order({"ANY", "THING"}, "5f3a"));
    ASSERT_TRUE(venue.adapter->query_order(btc_usdt, "5c35c027#x"));
    ASSERT_TRUE(venue.adapter->cancel_order(btc_usdt, "%2e%2e"));
    EXPECT_EQ(venue.rest->sent.at(0).url, "https://spot.rest.test/api/v1/orders/5f3a");
    EXPECT_EQ(venue.rest->sent.at(0).method, net::HttpMethod::Delete);
    EXPECT_FALSE(venue.rest->sent.at(0).body);
    EXPECT_EQ(venue.rest->sent.at(1).url, "https://spot.rest.test/api/v1/orders/5c35c027%23x");
    EXPECT_EQ(venue.rest->sent.at(1).method, net::HttpMethod::Get);
    // The percent sign is itself encoded, so decoding the segment once gives back the literal text
    // %2e%2e. Sent unchanged, it would decode to two dots, which many URL handlers take as a step
    // up.
    EXPECT_EQ(venue.rest->sent.at(2).url, "https://spot.rest.test/api/v1/orders/%252e%252e");
    // Encoding cannot help these three. An empty id leaves the path of the collection, and dots
    // are plain URL characters that encoding keeps, so . and .. could still be resolved away as
    // path steps and the signed path would not be the one served.
    for (std::string_view id : {"", ".", ".."}) {
        const model::ExchangeError refusal = model::ExchangeError::invalid_order("order id is not a usable path segment");
        EXPECT_EQ(failure_of(venue.adapter->cancel_order(btc_usdt, id)), refusal);
        EXPECT_EQ(failure_of(venue.adapter->query_order(btc_usdt, id)), refusal);
    }
    // The three requests above and no more: the six refusals sent nothing.
    EXPECT_EQ(venue.rest->sent.size(), 3u);
}

// Before: a cancel succeeded on any successful envelope, its data null or {}, and a placement
// on data without an order id. Now each succeeds only on the venue's confirmation: the order's
// id for a placement, the cancelled ids for a cancel, the order row for a query; anything else
// fails quoting the reply, short.
TEST(KucoinConfirmations, OnlyTheVenuesConfirmationIsASuccess) {
    const std::string page = "<html><body>" + std::string(4000, 'x') + "</body></html>";
    // The first three bodies are no envelope at all; the others are good envelopes whose data
    // confirms nothing. An empty cancelledOrderIds list and a bare string in its place both count
    // as no confirmation, even when the string is the id asked for.
    const std::vector<std::string> bodies = {page, "{}", "null", ok("null"), ok("{}"), ok("[]"), ok(R"({"orderId":""})"),
                                             ok(R"({"cancelledOrderIds":[]})"), ok(R"({"cancelledOrderIds":"5f3a"})")};
    for (MarketKind market : {MarketKind::Spot, MarketKind::UsdMFutures}) {
        for (const std::string& body : bodies) {
            SCOPED_TRACE(body.substr(0, 40));
            ScriptedKucoin venue(market);
            // The same body three times, because placement, cancel and query each use up one
            // reply.
            venue.rest->reply(200, body).reply(200, body).reply(200, body);
            const model::ExchangeError errors[] = {
                failure_of(venue.adapter->place_order(order(OrderType::Market, Side::Buy, "1"))),
                failure_of(venue.adapter->cancel_order(btc_usdt, "5f3a")),
                failure_of(venue.adapter->query_order(btc_usdt, "5f3a"))};
            for (const model::ExchangeError& error : errors) {
                EXPECT_TRUE(error.is<model::ExchangeError::Deserialization>()) << error.to_string();
                // The page is over 4000 characters long, so this bound holds only if the quoted
                // reply is cut; otherwise a whole HTML page would end up in an error text.
                EXPECT_LE(error.to_string().size(), 1024u);
            }
        }
        ScriptedKucoin venue(market);
        venue.rest->reply(200, ok("{}")).reply(200, ok(R"({"cancelledOrderIds":[]})"));
        EXPECT_EQ(failure_of(venue.adapter->place_order(order(OrderType::Market, Side::Buy, "1"))),
                  model::ExchangeError::deserialization("placement reply without an order id: {}"));
        // The quote shows the data inside the envelope, not the envelope around it.
        EXPECT_EQ(failure_of(venue.adapter->cancel_order(btc_usdt, "5f3a")),
                  model::ExchangeError::deserialization("cancel reply without cancelled order ids: {\"cancelledOrderIds\":[]}"));
        // A long reply is quoted short.
        ScriptedKucoin long_reply(market);
        // The filler is 1048576 characters, while the whole error text, quote included, must stay
        // within 1024.
        long_reply.rest->reply(200, ok(R"({"note":")" + std::string(1 << 20, 'x') + R"("})"));
        EXPECT_LE(failure_of(long_reply.adapter->cancel_order(btc_usdt, "5f3a")).to_string().size(), 1024u);
        // The venue's own confirmation is one.
        ScriptedKucoin confirmed(market);
        confirmed.rest->reply(200, ok(R"({"cancelledOrderIds":["5f3a"]})"));
        EXPECT_TRUE(confirmed.adapter->cancel_order(btc_usdt, "5f3a"));
    }
}

TEST(KucoinQueryOrder, ARowBecomesTheOrderOfTheCallersMarket) {
    ScriptedKucoin venue;
    venue.rest->reply(200, order_reply);
    // The order carries the market the caller passed in, here ETH and BTC.
    EXPECT_EQ(venue.adapter->query_order({"ETH", "BTC"}, "5c35c02703aa673ceec2a168"),
              (Order{"5c35c02703aa673ceec2a168", std::nullopt, {"ETH", "BTC"}, Side::Buy, OrderType::Limit,
                     OrderStatus::Filled, dec("2"), dec("2"), dec("10"), std::nullopt}));
}

// Wraps a minimal order row in a good envelope. fields is raw JSON members without braces. The
// comma is added only when there are some, because a trailing comma would make the JSON invalid. A
// test that needs another id, side, type or size writes the whole row, as adding it here would
// repeat a key.
std::string row(std::string_view fields) {
    return ok(R"({"id":"1","side":"buy","type":"limit","size":"1")" + std::string(fields.empty() ? "" : ",") +
              std::string(fields) + "}");
}

TEST(KucoinQueryOrder, StatusesFallbacksAndFailures) {
    // The status is worked out from three fields. An active order is PartiallyFilled if something
    // was dealt and New if not; an inactive one is Canceled if cancelExist is set and Filled
    // otherwise. So a cancel after a fill of 0.5 is Canceled, and a row with none of the three
    // fields reads as Filled, because a missing isActive counts as false.
    const std::pair<std::string_view, OrderStatus> statuses[] = {
        {R"("isActive":true,"dealSize":"0.5")", OrderStatus::PartiallyFilled},
        {R"("isActive":true,"dealSize":"0")", OrderStatus::New},
        {R"("isActive":true)", OrderStatus::New},
        {R"("isActive":false,"cancelExist":true,"dealSize":"0.5")", OrderStatus::Canceled},
        {R"("isActive":false,"cancelExist":false)", OrderStatus::Filled},
        {"", OrderStatus::Filled},
    };
    for (const auto& [fields, status] : statuses) {
        ScriptedKucoin venue;
        venue.rest->reply(200, row(fields));
        EXPECT_EQ(venue.adapter->query_order(btc_usdt, "1")->status, status) << fields;
    }
    // A price of 0 means no price and an empty clientOid means no client id. An unreadable
    // dealSize becomes 0, while an unreadable size fails the row in the table below.
    const std::pair<std::string_view, std::function<void(const Order&)>> fallbacks[] = {
        {R"("price":"0")", [](const Order& o) { EXPECT_EQ(o.price, std::nullopt); }},
        {R"("price":"12.50")", [](const Order& o) { EXPECT_EQ(o.price, dec("12.50")); }},
        {R"("dealSize":"abc")", [](const Order& o) { EXPECT_EQ(o.filled_quantity, dec("0")); }},
        {R"("clientOid":"")", [](const Order& o) { EXPECT_EQ(o.client_order_id, std::nullopt); }},
        {R"("clientOid":"c1")", [](const Order& o) { EXPECT_EQ(o.client_order_id, "c1"); }},
    };
    for (const auto& [fields, check] : fallbacks) {
        ScriptedKucoin venue;
        venue.rest->reply(200, row(fields));
        auto read = venue.adapter->query_order(btc_usdt, "1");
        ASSERT_TRUE(read) << fields;
        check(*read);
    }
    // Side and type must match exactly, so BUY in capitals is refused and not guessed at. A field
    // that may be absent may still not be null or of the wrong type: price is optional, but null
    // fails. The id is required.
    const std::pair<std::string, std::string> failures[] = {
        {ok(R"({"id":"1","side":"BUY","type":"limit","size":"1"})"), "unknown side \"BUY\""},
        {ok(R"({"id":"1","side":"buy","type":"stop","size":"1"})"), "unknown order type \"stop\""},
        {ok(R"({"id":"1","side":"buy","type":"limit","size":"abc"})"), "invalid decimal abc: "},
        {row(R"("isActive":"true")"), "invalid type: string \"true\", expected a boolean"},
        {row(R"("price":null)"), "invalid type: null, expected a string"},
        {ok(R"({"side":"buy","type":"limit","size":"1"})"), "missing field `id`"},
        {ok(R"(["1","","","buy","limit"])"), "invalid length 5, expected struct RawOrder with 10 elements"},
        {ok("[]"), "invalid length 0, expected struct RawOrder with 10 elements"},
        {ok("true"), "invalid type: boolean `true`, expected struct RawOrder"},
    };
    for (const auto& [reply, text] : failures) {
        ScriptedKucoin venue;
        venue.rest->reply(200, reply);
        const model::ExchangeError error = failure_of(venue.adapter->query_order(btc_usdt, "1"));
        ASSERT_TRUE(error.is<model::ExchangeError::Deserialization>()) << reply;
        EXPECT_TRUE(error.get_if<model::ExchangeError::Deserialization>()->text.starts_with(text)) << error.to_string();
    }
}

TEST(KucoinOpenOrders, TheQueryNamesTheMarketEncodedAndRowsKeepTheirOrder) {
    ScriptedKucoin venue;
    // The first two calls get the same page, so their results differ only through the market
    // passed in.
    venue.rest->reply(200, open_orders_reply).reply(200, open_orders_reply).reply(200, ok(R"({"items":[]})"));
    auto all = venue.adapter->open_orders(std::nullopt);
    ASSERT_TRUE(all);
    // Without a market the rows name their own. A text that does not split into two halves is kept
    // whole in the first and leaves the second empty, as in b2, rather than failing the list.
    EXPECT_EQ(*all, (std::vector<Order>{
                        {"a1", "tvex-7", {"ETH", "USDC"}, Side::Sell, OrderType::Limit, OrderStatus::PartiallyFilled,
                         dec("3"), dec("0.5"), dec("12.50"), std::nullopt},
                        {"b2", std::nullopt, {"XBTUSDTM", ""}, Side::Buy, OrderType::Market, OrderStatus::Canceled,
                         dec("1"), dec("0"), std::nullopt, std::nullopt}}));
    EXPECT_EQ(venue.rest->sent.at(0).url, "https://spot.rest.test/api/v1/orders?status=active");
    auto mine = venue.adapter->open_orders(btc_usdt);
    ASSERT_TRUE(mine);
    // Given a market, the caller's symbol replaces whatever the row says: both rows become
    // BTC/USDT, though the same page gave ETH/USDC a moment ago.
    EXPECT_EQ(mine->at(0).symbol, btc_usdt);
    EXPECT_EQ(mine->at(1).symbol, btc_usdt);
    EXPECT_EQ(venue.rest->sent.at(1).url, "https://spot.rest.test/api/v1/orders?status=active&symbol=BTC-USDT");
    EXPECT_EQ(venue.adapter->open_orders(model::Symbol{"A&B", "C"}), std::vector<Order>{});
    EXPECT_EQ(venue.rest->sent.at(2).url, "https://spot.rest.test/api/v1/orders?status=active&symbol=A%26B-C");

    // As with candles, one bad row fails the page: the second item has side x, and the good first
    // one is not returned. Leaving it out silently would hide an open order from the caller.
    const std::pair<std::string, std::string> failures[] = {
        {ok(R"({"currentPage":1})"), "missing field `items`"},
        {ok(R"({"items":{}})"), "invalid type: map, expected a sequence"},
        {ok(R"({"items":[{"id":"1","side":"buy","type":"limit","size":"1"},{"id":"2","side":"x","type":"limit","size":"1"}]})"),
         "unknown side \"x\""},
        {ok("[]"), "invalid length 0, expected struct OrderPage with 1 element"},
    };
    for (const auto& [reply, text] : failures) {
        ScriptedKucoin bad;
        bad.rest->reply(200, reply);
        const model::ExchangeError error = failure_of(bad.adapter->open_orders(std::nullopt));
        ASSERT_TRUE(error.is<model::ExchangeError::Deserialization>()) << reply;
        EXPECT_TRUE(error.get_if<model::ExchangeError::Deserialization>()->text.starts_with(text)) << error.to_string();
    }
}

TEST(KucoinFuturesOrders, OpenAndQueriedOrdersNameTheContractAndCountWholeContracts) {
    // A futures row as the venue sends it: sizes are numbers, the market is the contract.
    constexpr std::string_view futures_row =
        R"({"id":"5cdfc120b21023a909e5ad52","symbol":"XBTUSDTM","type":"limit","side":"buy","price":"3600","size":20,)"
        R"("value":"56.68197542","dealValue":"0","dealSize":5,"stp":"","stop":"","stopPriceType":"","stopTriggered":false,)"
        R"("stopPrice":null,"timeInForce":"GTC","postOnly":false,"hidden":false,"iceberg":false,"leverage":"20",)"
        R"("forceHold":false,"closeOrder":false,"visibleSize":null,"clientOid":"5ce24c16b210233c36ee321d","remark":null,)"
        R"("tags":null,"isActive":true,"cancelExist":false,"createdAt":1558167872000,"updatedAt":1558167872000,)"
        R"("endAt":1558167872000,"orderTime":1558167872000000000,"settleCurrency":"USDT","status":"active",)"
        R"("filledValue":"0","filledSize":5,"reduceOnly":false})";
    // The contract XBTUSDTM is turned back into BTC and USDT, unlike in the spot list, where the
    // name stayed whole. The row is active with 5 of 20 dealt, hence PartiallyFilled. Its null
    // stopPrice, visibleSize, remark and tags do not make it fail.
    const Order expected{"5cdfc120b21023a909e5ad52", "5ce24c16b210233c36ee321d", btc_usdt, Side::Buy, OrderType::Limit,
                         OrderStatus::PartiallyFilled, dec("20"), dec("5"), dec("3600"), std::nullopt};
    const std::string page = ok(R"({"currentPage":1,"pageSize":50,"totalNum":1,"totalPage":1,"items":[)" +
                                std::string(futures_row) + "]}");
    ScriptedKucoin venue(MarketKind::UsdMFutures);
    // The two list calls read the row inside a page's items; the query reads it directly as the
    // data.
    venue.rest->reply(200, page).reply(200, page).reply(200, ok(futures_row));
    EXPECT_EQ(venue.adapter->open_orders(btc_usdt), std::vector<Order>{expected});
    EXPECT_EQ(venue.rest->sent.at(0).url, "https://futures.rest.test/api/v1/orders?status=active&symbol=XBTUSDTM");
    // Without a market the row's contract names it.
    EXPECT_EQ(venue.adapter->open_orders(std::nullopt), std::vector<Order>{expected});
    EXPECT_EQ(venue.rest->sent.at(1).url, "https://futures.rest.test/api/v1/orders?status=active");
    EXPECT_EQ(venue.adapter->query_order(btc_usdt, "5cdfc120b21023a909e5ad52"), expected);
    EXPECT_EQ(venue.rest->sent.at(2).url, "https://futures.rest.test/api/v1/orders/5cdfc120b21023a909e5ad52");

    ScriptedKucoin fraction(MarketKind::UsdMFutures);
    // Size as text is accepted too, and a fraction is kept as 1.5, not rounded. The fallbacks
    // match spot: an unreadable dealSize is 0, a missing isActive gives Filled, and a missing
    // price gives none.
    fraction.rest->reply(200, ok(R"({"id":"1","side":"sell","type":"market","size":"1.5","dealSize":"x"})"));
    EXPECT_EQ(fraction.adapter->query_order(btc_usdt, "1"),
              (Order{"1", std::nullopt, btc_usdt, Side::Sell, OrderType::Market, OrderStatus::Filled, dec("1.5"), dec("0"),
                     std::nullopt, std::nullopt}));
    ScriptedKucoin refused(MarketKind::UsdMFutures);
    // Accepting numbers as well as text does not extend to null: the size has no fallback, so the
    // row fails.
    refused.rest->reply(200, ok(R"({"id":"1","side":"sell","type":"market","size":null})"));
    EXPECT_EQ(failure_of(refused.adapter->query_order(btc_usdt, "1")),
              model::ExchangeError::deserialization("invalid type: null, expected a string"));
}

}  // namespace kucoin_orders_test
}  // namespace tarvex::exchanges::kucoin
