// Orders over a scripted transport: the refusals in their order with nothing sent, the body's
// members in the venue's order, the order rows with their defaults and failures, the open orders
// page by page with and without a market, and the cancel.
#include "upbit/fixture.hpp"
#include "tarvex/exchanges/digests.hpp"
#include "tarvex/exchanges/market_checks.hpp"

namespace tarvex::exchanges::upbit {
namespace upbit_orders_test {

using model::Order;
using model::OrderStatus;
using model::OrderType;
using model::Side;
using namespace testing;

// The body a placement sends, and the hash its token carries.
std::optional<std::pair<std::string, std::string>> sent_for(const OrderRequest& r) {
    // A fresh venue for each request keeps the count below exact: one placement must send one
    // request, and nothing is left over from an earlier case.
    ScriptedUpbit venue;
    venue.reply(order_reply);
    auto placed = venue.adapter->place_order(r);
    // The checks run left to right, so the last request is looked at only once exactly one is
    // known to exist. A refused placement, a second request or a request without a body all give
    // nullopt, which the caller's assertion reports.
    if (!placed || venue.rest->sent.size() != 1 || !venue.last_sent().body) return std::nullopt;
    // Both halves come from the same request, so the body and the hash of its token can be
    // compared with one case's texts.
    return std::pair{*venue.last_sent().body, token_query_hash(venue.last_sent())};
}

// Each case holds the exact JSON body and the same members written as name=value pairs joined with
// "&". Both are compared as whole text, so a member moved, added or dropped fails the case even
// where the JSON would mean the same.
TEST(UpbitOrders, TheBodysMembersFollowTheVenuesOrderAndTheHashCoversThemAsTheyAre) {
    // The price "100.50" is expected as "100.5" in both texts: numbers go out without trailing
    // zeros, as "1.500" goes out as "1.5" in the first case.
    OrderRequest ioc = order_request(OrderType::Limit, Side::Sell, "2", "100.50");
    ioc.time_in_force = TimeInForce::Ioc;
    ioc.client_order_id = "c-1";
    OrderRequest fok = order_request(OrderType::Limit, Side::Buy, "1", "3");
    fok.time_in_force = TimeInForce::Fok;
    // 0.001 x 50000000 gives the 50000 to spend. IOC on a market order is accepted but adds no
    // time_in_force member, while FOK on a market order is refused, as the refusals test shows.
    OrderRequest market_ioc = order_request(OrderType::Market, Side::Buy, "0.001", "50000000");
    market_ioc.time_in_force = TimeInForce::Ioc;
    // An identifier that is set but empty is still sent, as "identifier":"" in the body and a bare
    // "identifier=" in the hashed text. Only an identifier that was never set is left out.
    OrderRequest empty_id = order_request(OrderType::Market, Side::Sell, "0.1");
    empty_id.client_order_id = "";
    // An identifier that would close its string and add a member, or add a pair to the hashed text.
    OrderRequest injecting = order_request(OrderType::Limit, Side::Buy, "1", "2");
    // In the body the quotes must come out escaped, so the whole value stays inside one string.
    // The hashed text takes the same value raw, with its quotes, "&" and "=" neither escaped nor
    // percent-encoded.
    injecting.client_order_id = R"(id","side":"ask&side=ask)";
    struct Case {
        OrderRequest request;
        std::string body, hashed;
    };
    // A market sell sends its volume, and also its price when the request has one: the sell at "9"
    // carries it, the sell with the empty identifier has none. A market buy is the case that turns
    // into ord_type "price", here 0.5 x 68000000 = 34000000.
    const std::vector<Case> cases = {
        {order_request(OrderType::Limit, Side::Buy, "1.500", "100"),
         R"({"market":"KRW-BTC","side":"bid","ord_type":"limit","volume":"1.5","price":"100"})", std::string(limit_query)},
        {ioc, R"({"market":"KRW-BTC","side":"ask","ord_type":"limit","volume":"2","price":"100.5","time_in_force":"ioc","identifier":"c-1"})",
         "market=KRW-BTC&side=ask&ord_type=limit&volume=2&price=100.5&time_in_force=ioc&identifier=c-1"},
        {fok, R"({"market":"KRW-BTC","side":"bid","ord_type":"limit","volume":"1","price":"3","time_in_force":"fok"})",
         "market=KRW-BTC&side=bid&ord_type=limit&volume=1&price=3&time_in_force=fok"},
        // A market buy names the total to spend, quantity x price, as its price and has no volume.
        {order_request(OrderType::Market, Side::Buy, "0.5", "68000000"),
         R"({"market":"KRW-BTC","side":"bid","ord_type":"price","price":"34000000"})",
         "market=KRW-BTC&side=bid&ord_type=price&price=34000000"},
        {order_request(OrderType::Market, Side::Sell, "0.25", "9"),
         R"({"market":"KRW-BTC","side":"ask","ord_type":"market","volume":"0.25","price":"9"})",
         "market=KRW-BTC&side=ask&ord_type=market&volume=0.25&price=9"},
        {market_ioc, R"({"market":"KRW-BTC","side":"bid","ord_type":"price","price":"50000"})",
         "market=KRW-BTC&side=bid&ord_type=price&price=50000"},
        {empty_id, R"({"market":"KRW-BTC","side":"ask","ord_type":"market","volume":"0.1","identifier":""})",
         "market=KRW-BTC&side=ask&ord_type=market&volume=0.1&identifier="},
        {injecting, R"({"market":"KRW-BTC","side":"bid","ord_type":"limit","volume":"1","price":"2","identifier":"id\",\"side\":\"ask&side=ask"})",
         R"(market=KRW-BTC&side=bid&ord_type=limit&volume=1&price=2&identifier=id","side":"ask&side=ask)"},
    };
    for (const Case& c : cases) {
        const auto sent = sent_for(c.request);
        // The optional is dereferenced below, so a case that sent nothing has to stop the test
        // here.
        ASSERT_TRUE(sent) << c.body;
        EXPECT_EQ(sent->first, c.body);
        // The token's hash is the hex of the SHA-512 over the pair text, not over the JSON body,
        // so the two expected texts of a case have to be kept in step.
        EXPECT_EQ(sent->second, hex_encode(digest_bytes(sha512(c.hashed)))) << c.hashed;
    }
}

// The venue's answer to a new order, as the venue writes it.
TEST(UpbitOrders, TheVenuesNewOrderReplyReads) {
    ScriptedUpbit venue;
    // The reply comes with status 201, and the order is still expected to read: success is not
    // tied to 200.
    venue.rest->reply(201, std::string(new_order_reply));
    auto placed = venue.adapter->place_order(order_request(OrderType::Limit, Side::Sell, "1", "140000000"));
    // The comparison is against an optional, so a request without a body fails here instead of
    // being dereferenced.
    EXPECT_EQ(venue.last_sent().body,
              std::optional<std::string>(R"({"market":"KRW-BTC","side":"ask","ord_type":"limit","volume":"1","price":"140000000"})"));
    // The values are matched by position, so reordering the members of Order changes what this
    // line says. Quantity and filled quantity stand side by side with the same type, and a swap of
    // those two would still compile.
    EXPECT_EQ(placed, (Order{std::string(order_uuid), std::nullopt, btc_krw, Side::Sell, OrderType::Limit, OrderStatus::New,
                             dec("1.0"), dec("0.0"), dec("140000000"), std::nullopt}));
}

// The request sets no client order id, so the expected "c-1" can only come from the reply. The
// symbol is the one the caller asked for.
TEST(UpbitOrders, APlacedOrderIsReadFromTheReplyWithTheRequestedSymbol) {
    ScriptedUpbit venue;
    venue.reply(order_reply);
    auto placed = venue.adapter->place_order(order_request(OrderType::Limit, Side::Buy, "1.5", "100"));
    // Members not set below are compared at their defaults, so a value the adapter fills in beyond
    // these fails the test.
    Order expected;
    expected.id = std::string(order_uuid);
    expected.client_order_id = "c-1";
    expected.symbol = btc_krw;
    expected.side = Side::Buy;
    expected.order_type = OrderType::Limit;
    // With 0.5 of 1.5 filled the order is still New: a partial fill does not change the status by
    // itself.
    expected.status = OrderStatus::New;
    expected.quantity = dec("1.5");
    expected.filled_quantity = dec("0.5");
    expected.price = dec("100.0");
    EXPECT_EQ(placed, expected);
}

// Most requests here break more than one rule, and the expected error tells which check comes
// first. Moving a check in the adapter therefore changes the error of one of these cases, even
// though the order would still be refused.
TEST(UpbitOrders, RefusalsComeInTheirOrderAndNothingIsSent) {
    // The runs of spaces belong to the message. The error is compared as exact text, so tidying
    // them here breaks the two stop cases.
    const std::string stop_text =
        "Upbit: trigger (stop) orders are not implemented on this path;                  sending one without its "
        "trigger price would execute immediately                  instead of resting";
    const model::ExchangeError stop = model::ExchangeError::exchange("unsupported", stop_text);
    // The message is put together by unsupported_feature, so the cases below fix only the feature
    // and the reason, not the sentence around them.
    const auto refused = [](std::string_view feature, std::string_view reason) {
        return unsupported_feature("Upbit", feature, reason);
    };
    // Stop and post-only at once: the stop refusal has to win. The stop market order below does
    // the same against a quantity of 0.
    OrderRequest stop_post = order_request(OrderType::StopLimit, Side::Buy, "1", "1");
    stop_post.post_only = true;
    OrderRequest stop_market = order_request(OrderType::StopMarket, Side::Sell, "0");
    // A quantity of 0 with post-only set shows that the quantity is checked before the unsupported
    // flags.
    OrderRequest zero_post = order_request(OrderType::Limit, Side::Buy, "0", "1");
    zero_post.post_only = true;
    OrderRequest post = order_request(OrderType::Limit, Side::Buy, "1", "1");
    // Post-only is refused ahead of reduce-only.
    post.post_only = true;
    post.reduce_only = true;
    OrderRequest stp = order_request(OrderType::Limit, Side::Buy, "1", "1");
    // The self-trade policy is refused ahead of reduce-only too, so reduce-only is the last of
    // these three flags to be looked at.
    stp.self_trade_prevention = SelfTradePrevention::CancelMaker;
    stp.reduce_only = true;
    OrderRequest reduce = order_request(OrderType::Market, Side::Sell, "1");
    // Reduce-only is refused ahead of FOK on a market order.
    reduce.reduce_only = true;
    reduce.time_in_force = TimeInForce::Fok;
    // This market buy has no price either, so it shows that the FOK refusal comes before the check
    // for a price.
    OrderRequest market_fok = order_request(OrderType::Market, Side::Buy, "1");
    market_fok.time_in_force = TimeInForce::Fok;
    const std::vector<std::pair<OrderRequest, model::ExchangeError>> cases = {
        {stop_post, stop},
        {stop_market, stop},
        {zero_post, model::ExchangeError::invalid_order("quantity must be positive")},
        {order_request(OrderType::Limit, Side::Buy, "-1", "1"), model::ExchangeError::invalid_order("quantity must be positive")},
        {order_request(OrderType::Limit, Side::Buy, "1"), model::ExchangeError::invalid_order("limit order requires a price")},
        {order_request(OrderType::Limit, Side::Buy, "1", "0"), model::ExchangeError::invalid_order("price must be positive")},
        {post, refused("post_only", "Upbit's order API carries no post-only flag")},
        {stp, refused("a self-trade-prevention policy", "Upbit's order API carries no STP field")},
        {reduce, refused("reduce_only", "Upbit is spot-only and has no positions to reduce")},
        {market_fok, refused("a FOK time-in-force on a market order", "Upbit accepts time_in_force only on a limit order")},
        {order_request(OrderType::Market, Side::Buy, "1"),
         model::ExchangeError::invalid_order(
             "Upbit: a spot market buy requires a price; the venue spends quantity x price of the quote currency")},
        {order_request(OrderType::Market, Side::Buy, "1", "0"),
         model::ExchangeError::invalid_order("Upbit: the price of a spot market buy must be positive")},
    };
    for (const auto& [r, expected] : cases) {
        // Built for futures and without credentials: the order checks still come first.
        ScriptedUpbit venue(model::MarketKind::UsdMFutures, std::nullopt);
        EXPECT_EQ(venue.adapter->place_order(r), std::unexpected(expected)) << expected.to_string();
        // The error alone would not prove this: a request could have gone out before the refusal
        // was returned.
        EXPECT_TRUE(venue.rest->sent.empty());
    }
}

TEST(UpbitOrders, OrderRowsTakeTheirDefaultsAndFailOnAnUnknownSideOrState) {
    // The document is dereferenced unchecked, so the texts given here must be well-formed JSON.
    // The symbol is passed in and not read from the row.
    const auto parse = [](std::string_view text) { return upbit_parse_order(*read_document(text), btc_krw); };
    // A row that fails to read turns into Rejected, which none of the states below expects, so a
    // failure shows up as a wrong status.
    const auto status_of = [&](std::string_view state) {
        auto order = parse(R"({"side":"ask","state":")" + std::string(state) + R"("})");
        return order ? order->status : OrderStatus::Rejected;
    };
    EXPECT_EQ(status_of("wait"), OrderStatus::New);
    EXPECT_EQ(status_of("watch"), OrderStatus::New);
    EXPECT_EQ(status_of("done"), OrderStatus::Filled);
    EXPECT_EQ(status_of("cancel"), OrderStatus::Canceled);
    EXPECT_EQ(parse(R"({"side":"ask","state":"gone"})"),
              std::unexpected(model::ExchangeError::deserialization("unknown state \"gone\"")));
    // A state that is present but empty is an unknown state, while a row with no state at all
    // reads with the default status, as the bare row below does.
    EXPECT_EQ(parse(R"({"side":"bid","state":""})"), std::unexpected(model::ExchangeError::deserialization("unknown state \"\"")));
    // The side is checked first.
    EXPECT_EQ(parse(R"({"side":"BID","state":"gone"})"),
              std::unexpected(model::ExchangeError::deserialization("unknown side \"BID\"")));
    // An object without a side and a document that is no object both end in the same error, with
    // the side taken as empty text.
    EXPECT_EQ(parse("{}"), std::unexpected(model::ExchangeError::deserialization("unknown side \"\"")));
    EXPECT_EQ(parse("[]"), std::unexpected(model::ExchangeError::deserialization("unknown side \"\"")));
    // The quote inside the side is escaped again in the error text, so the quoted value keeps
    // clear ends.
    EXPECT_EQ(parse(R"({"side":"a\"b"})"), std::unexpected(model::ExchangeError::deserialization(R"(unknown side "a\"b")")));

    // What a row with nothing but its side gives: a limit order, with every member not set here at
    // its default.
    Order bare;
    bare.symbol = btc_krw;
    bare.side = Side::Sell;
    bare.order_type = OrderType::Limit;
    EXPECT_EQ(parse(R"({"side":"ask"})"), bare);
    // A price that is null, zero, negative or no number is taken as no price: the order equals the
    // bare one, and the row does not fail.
    for (std::string_view price : {R"("price":null)", R"("price":"0")", R"("price":"-1")", R"("price":"x")"})
        EXPECT_EQ(parse(R"({"side":"ask",)" + std::string(price) + "}"), bare) << price;
    // Both "price" and "market" read as a market order. The volumes are given once as a JSON
    // number and once as text, in opposite members, and must read alike. The empty identifier in
    // the first row gives no client order id.
    Order market = bare;
    market.order_type = OrderType::Market;
    market.quantity = dec("2");
    market.filled_quantity = dec("0.5");
    market.id = "u";
    EXPECT_EQ(parse(R"({"side":"ask","ord_type":"price","uuid":"u","identifier":"","volume":2,"executed_volume":"0.5"})"),
              market);
    EXPECT_EQ(parse(R"({"side":"ask","ord_type":"market","uuid":"u","volume":"2","executed_volume":0.5})"), market);
    // An unknown ord_type falls back to Limit and an unreadable volume to the default quantity.
    // Only the side and the state are strict.
    EXPECT_EQ(parse(R"({"side":"ask","ord_type":"best","volume":"x"})"), bare);
}

// A page of `count` open orders "{first}" on, each of its own market.
std::string open_page(size_t first, size_t count) {
    std::string rows = "[";
    // The uuid is the running number itself, so open_page(99, 2) holds the orders "99" and "100"
    // and overlaps a first page of 0 to 99 by one.
    for (size_t i = first; i < first + count; ++i)
        rows += (i > first ? "," : "") + (R"({"uuid":")" + std::to_string(i) + R"(","side":"bid","state":"wait","market":"KRW-C)" +
                                           std::to_string(i) + R"("})");
    return rows + "]";
}

// Gives the same numbers as the uuids of open_page, so an expected list can be written as a range:
// ids_from(0, 201) is "0" to "200".
std::vector<std::string> ids_from(size_t first, size_t count) {
    std::vector<std::string> ids;
    for (size_t i = first; i < first + count; ++i) ids.push_back(std::to_string(i));
    return ids;
}

// The rows name KRW-ETH and BTC-XRP, yet both orders get the symbol that was asked for. Two rows
// are fewer than 100, so the one request is also the last.
TEST(UpbitOrders, OpenOrdersWithAMarketGiveItToEveryOrder) {
    ScriptedUpbit venue;
    venue.reply(R"([{"uuid":"a","side":"bid","market":"KRW-ETH"},{"uuid":"b","side":"ask","state":"watch","market":"BTC-XRP"}])");
    auto orders = venue.adapter->open_orders(btc_krw);
    ASSERT_TRUE(orders) << orders.error().to_string();
    ASSERT_EQ(venue.rest->sent.size(), 1u);
    EXPECT_EQ(venue.last_sent().url,
              "https://api.upbit.test/v1/orders/open?market=KRW-BTC&states[]=wait&states[]=watch&page=1&limit=100");
    // The hash covers the page and the limit along with the rest of the query, so every page needs
    // a token of its own.
    EXPECT_EQ(token_query_hash(venue.last_sent()),
              hex_encode(digest_bytes(sha512(std::string(states_hashed) + "&page=1&limit=100"))));
    EXPECT_FALSE(venue.last_sent().body);
    ASSERT_EQ(orders->size(), 2u);
    EXPECT_EQ((*orders)[0].symbol, btc_krw);
    EXPECT_EQ((*orders)[1].symbol, btc_krw);
}

TEST(UpbitOrders, OpenOrdersWithoutAMarketReadEachOrdersOwn) {
    ScriptedUpbit venue;
    venue.reply(R"([{"uuid":"a","side":"bid","market":"KRW-ETH"},{"uuid":"b","side":"ask"}])");
    auto orders = venue.adapter->open_orders(std::nullopt);
    ASSERT_TRUE(orders) << orders.error().to_string();
    EXPECT_EQ(venue.last_sent().url, "https://api.upbit.test/v1/orders/open?states[]=wait&states[]=watch&page=1&limit=100");
    ASSERT_EQ(orders->size(), 2u);
    // The venue's code has the quote currency first, the Symbol the base first: "KRW-ETH" becomes
    // ETH, KRW. The row without a market gets an empty symbol and does not fail the list.
    EXPECT_EQ((*orders)[0].symbol, (model::Symbol{"ETH", "KRW"}));
    EXPECT_EQ((*orders)[1].symbol, (model::Symbol{"", ""}));
    // An empty array is a good answer with no orders, whereas an object in place of the array is a
    // failure. In the last reply the first row reads, but the second row's side fails the whole
    // list.
    venue.reply("[]");
    EXPECT_EQ(venue.adapter->open_orders(std::nullopt), std::vector<Order>{});
    venue.reply(R"({"orders":[]})");
    EXPECT_EQ(venue.adapter->open_orders(std::nullopt), std::unexpected(model::ExchangeError::deserialization("missing orders")));
    venue.reply(R"([{"side":"bid"},{"side":"sell"}])");
    EXPECT_EQ(venue.adapter->open_orders(std::nullopt),
              std::unexpected(model::ExchangeError::deserialization("unknown side \"sell\"")));
}

// Every page is read until one holds less than 100 orders; an order that a newer one pushed onto
// the next page is listed once; a failure on any page fails the whole list.
TEST(UpbitOrders, OpenOrdersReadEveryPage) {
    struct Case {
        const char* what;
        std::vector<std::string> pages;
        std::vector<std::string> ids;
    };
    // The shifted case sends 102 rows for 101 orders: "99" closes the first page and opens the
    // second, and it must be listed once, in its first place.
    std::vector<std::string> shifted_ids = ids_from(0, 100);
    shifted_ids.push_back("100");
    // A page of exactly 100 does not tell whether more follow, so the second case needs one more
    // request, which "[]" answers. That empty page ends the list and is no error, unlike a full
    // page with nothing new.
    const std::vector<Case> cases = {
        {"two and a bit", {open_page(0, 100), open_page(100, 100), open_page(200, 1)}, ids_from(0, 201)},
        {"a whole last page", {open_page(0, 100), "[]"}, ids_from(0, 100)},
        {"one shifted on", {open_page(0, 100), open_page(99, 2)}, shifted_ids},
    };
    for (const Case& c : cases) {
        ScriptedUpbit venue;
        for (const std::string& page : c.pages) venue.reply(page);
        auto orders = venue.adapter->open_orders(std::nullopt);
        ASSERT_TRUE(orders) << c.what << ": " << orders.error().to_string();
        EXPECT_EQ(ids_of(*orders), c.ids) << c.what;
        // The count shows that reading stops at the first short page. The pages are numbered from
        // 1, hence the i + 1 in the address.
        ASSERT_EQ(venue.rest->sent.size(), c.pages.size()) << c.what;
        for (size_t i = 0; i < c.pages.size(); ++i)
            EXPECT_EQ(venue.rest->sent[i].url, "https://api.upbit.test/v1/orders/open?states[]=wait&states[]=watch&page=" +
                                                   std::to_string(i + 1) + "&limit=100");
    }

    // The first page reads well and the second is answered with 429. The 100 orders already read
    // are dropped, so a caller never takes part of the list for all of it.
    ScriptedUpbit failing;
    failing.reply(open_page(0, 100));
    failing.rest->reply(429, "");
    EXPECT_EQ(failing.adapter->open_orders(btc_krw), std::unexpected(model::ExchangeError::rate_limited()));

    // A venue that answers every page alike would never end the list.
    ScriptedUpbit repeating;
    repeating.reply(open_page(0, 100)).reply(open_page(0, 100)).reply(open_page(0, 100));
    EXPECT_EQ(repeating.adapter->open_orders(std::nullopt),
              std::unexpected(model::ExchangeError::deserialization("open orders page 2 holds no order not listed before")));
    // The second page repeats all 100 orders and the list fails there; the third queued reply is
    // never asked for. One new order on the page, as in the shifted case, is enough to go on.
    EXPECT_EQ(repeating.rest->sent.size(), 2u);
}

// Success does not depend on the state in the reply, which is still "wait" here. On failure the
// 404 becomes not_found with the venue's message as its text, not the venue's error name.
TEST(UpbitOrders, ACancelSucceedsOnTheOrderItCancelsAndPassesTheVenuesError) {
    ScriptedUpbit venue;
    venue.reply(R"({"uuid":"U","side":"bid","ord_type":"limit","state":"wait","market":"KRW-BTC"})");
    EXPECT_TRUE(venue.adapter->cancel_order(btc_krw, "U"));
    // Only the order's uuid is sent; the symbol given to cancel_order does not appear in the
    // request.
    EXPECT_EQ(venue.last_sent().url, "https://api.upbit.test/v1/order?uuid=U");
    EXPECT_FALSE(venue.last_sent().body);
    venue.rest->reply(404, R"({"error":{"name":"order_not_found","message":"no such order"}})");
    EXPECT_EQ(venue.adapter->cancel_order(btc_krw, "U"), std::unexpected(model::ExchangeError::not_found("no such order")));
}

}  // namespace upbit_orders_test
}  // namespace tarvex::exchanges::upbit
