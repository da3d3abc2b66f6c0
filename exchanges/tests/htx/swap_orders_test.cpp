// Linear-swap orders and balances on the V5 interfaces over a scripted transport, read from the
// venue's own replies: the place bodies by type, time in force and position mode, the query of a
// resting, a cancelled and a part-filled order, the order rows' texts, the open orders of one
// market or of all, page by page, and one balance per currency.
#include "htx/fixture.hpp"

namespace tarvex::exchanges::htx {
namespace htx_swap_orders_test {

using model::ExchangeError;
using model::MarketKind;
using model::Order;
using model::OrderStatus;
using model::OrderType;
using model::Side;
using namespace testing;

// Each caller takes a venue of its own, so scripted replies and recorded requests don't carry over
// from one case to the next. One-way is the default position mode; the placement cases are the
// ones that pass hedge.
ScriptedHtx swap_venue(PositionMode mode = PositionMode::OneWay) {
    return ScriptedHtx(MarketKind::UsdMFutures, test_credentials(), true, mode);
}

// The base request that the placement cases alter. It leaves the side, time in force and flags at
// their defaults, and the expected bodies count on that default side being buy. The trailing zero
// in 300.10 is deliberate input: the venue gets the price as "300.1".
OrderRequest limit_buy() {
    OrderRequest r;
    r.symbol = btc_usdt;
    r.order_type = OrderType::Limit;
    r.quantity = dec("1.5");
    r.price = dec("300.10");
    return r;
}

// The text of `reply` with each `from` replaced by its `to`, once.
std::string edited(std::string_view reply, std::initializer_list<std::pair<std::string_view, std::string_view>> edits) {
    // Edits run in order, each on the text the earlier ones left, and each changes the first match
    // alone. A `from` that isn't found fails the test but leaves the text as it was, so a fixture
    // whose wording changes shows up here and not as a puzzling result later.
    std::string text(reply);
    for (const auto& [from, to] : edits) {
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) text.replace(at, from.size(), to);
    }
    return text;
}

// The "data" object of a single-order reply.
std::string data_of(std::string_view reply) {
    // The 7 is the length of `"data":`, so the copy starts at the value itself.
    const size_t start = reply.find("\"data\":") + 7;
    // The end is searched from the back, so the reply must carry its "ts" member right after the
    // data. The copy is a string of its own and doesn't depend on the reply's storage.
    return std::string(reply.substr(start, reply.rfind(",\"ts\":") - start));
}

// The bodies are compared as whole text, so a member too many, a member missing or a changed order
// fails the case. The members stand in alphabetical order, which is the order to keep when a new
// one is added to an expected body.
TEST(HtxSwapPlacement, BodiesByTypeTimeInForceAndPositionMode) {
    // `edit` changes a fresh limit_buy() before it is placed, so a case spells out just what
    // differs from the base request.
    struct Case {
        PositionMode mode;
        std::function<void(OrderRequest&)> edit;
        std::string_view body;
    };
    const auto one_way = PositionMode::OneWay;
    const auto hedge = PositionMode::Hedge;
    // Volumes are whole numbers, and the quantities are picked to pin the rounding: 1.5 goes out
    // as 2, which rules out cutting off, 2.5 also as 2, which rules out rounding halves up, and
    // 2.6 as 3. In hedge mode the position side follows from side and reduce_only together: a buy
    // opens long and a sell opens short, while a reducing sell closes long and a reducing buy
    // closes short.
    const Case cases[] = {
        {one_way, [](OrderRequest&) {},
         R"({"contract_code":"BTC-USDT","margin_mode":"cross","position_side":"both","price":"300.1","reduce_only":0,"side":"buy","type":"limit","volume":2})"},
        {one_way, [](OrderRequest& r) { r.side = Side::Sell; r.reduce_only = true; r.time_in_force = TimeInForce::Ioc; },
         R"({"contract_code":"BTC-USDT","margin_mode":"cross","position_side":"both","price":"300.1","reduce_only":1,"side":"sell","time_in_force":"ioc","type":"limit","volume":2})"},
        // A market order sends no price, even one the request holds.
        {one_way, [](OrderRequest& r) { r.order_type = OrderType::Market; r.time_in_force = TimeInForce::Fok; r.quantity = dec("2.5"); },
         R"({"contract_code":"BTC-USDT","margin_mode":"cross","position_side":"both","reduce_only":0,"side":"buy","time_in_force":"fok","type":"market","volume":2})"},
        {one_way, [](OrderRequest& r) { r.post_only = true; r.quantity = dec("2.6"); },
         R"({"contract_code":"BTC-USDT","margin_mode":"cross","position_side":"both","price":"300.1","reduce_only":0,"side":"buy","type":"post_only","volume":3})"},
        // Hedge mode: the position side names the position opened or closed; no reduce_only.
        {hedge, [](OrderRequest&) {},
         R"({"contract_code":"BTC-USDT","margin_mode":"cross","position_side":"long","price":"300.1","side":"buy","type":"limit","volume":2})"},
        {hedge, [](OrderRequest& r) { r.side = Side::Sell; },
         R"({"contract_code":"BTC-USDT","margin_mode":"cross","position_side":"short","price":"300.1","side":"sell","type":"limit","volume":2})"},
        {hedge, [](OrderRequest& r) { r.side = Side::Sell; r.reduce_only = true; },
         R"({"contract_code":"BTC-USDT","margin_mode":"cross","position_side":"long","price":"300.1","side":"sell","type":"limit","volume":2})"},
        {hedge, [](OrderRequest& r) { r.reduce_only = true; r.order_type = OrderType::Market; },
         R"({"contract_code":"BTC-USDT","margin_mode":"cross","position_side":"short","side":"buy","type":"market","volume":2})"},
    };
    for (const Case& c : cases) {
        ScriptedHtx venue = swap_venue(c.mode);
        venue.reply(v5_place_reply);
        OrderRequest r = limit_buy();
        c.edit(r);
        auto order = venue.adapter->place_order(r);
        // A fatal check, since the order is dereferenced below; the same goes for the count of
        // requests before sent[0] is taken.
        ASSERT_TRUE(order) << order.error().to_string();
        ASSERT_EQ(venue.rest->sent.size(), 1u);
        const net::HttpRequest& sent = venue.rest->sent[0];
        EXPECT_EQ(sent.method, net::HttpMethod::Post);
        EXPECT_EQ(path_of(sent), "/v5/trade/order");
        EXPECT_EQ(params_of(sent), "");
        EXPECT_EQ(sent.body, c.body);
        // The order returned is built from the request and the id in the reply. Its quantity is
        // the caller's 1.5 though the body said 2, and a market order still shows the price the
        // request held though none was sent. Nothing is filled yet, so there is no average price.
        EXPECT_EQ(*order, (Order{"1550915326489534464", std::nullopt, btc_usdt, r.side, r.order_type, OrderStatus::New, r.quantity,
                                 dec("0"), r.price, std::nullopt}));
    }

    // The client id goes out as the venue's number, from 1 to 2^63 - 1; any other is left out,
    // and the order keeps the caller's.
    const std::pair<std::string_view, std::string_view> client_ids[] = {
        {"1", R"("client_order_id":1,)"},
        {"+42", R"("client_order_id":42,)"},
        {"9223372036854775807", R"("client_order_id":9223372036854775807,)"},
        {"0", ""},
        {"9223372036854775808", ""},
        {"18446744073709551616", ""},
        {"-1", ""},
        {"abc", ""},
        {"", ""},
    };
    // The values sit on both sides of the limit: 9223372036854775807 is 2^63 - 1 and goes out, one
    // more does not. 18446744073709551616 is 2^64, too large even for an unsigned 64-bit number,
    // and must be left out and not wrap round to a small one. "+42" is sent as 42, without its
    // sign.
    for (const auto& [client, member] : client_ids) {
        ScriptedHtx venue = swap_venue();
        venue.reply(v5_place_reply);
        OrderRequest r = limit_buy();
        r.client_order_id = std::string(client);
        auto order = venue.adapter->place_order(r);
        ASSERT_TRUE(order) << client;
        // `member` brings its own trailing comma, so the body is well formed with or without it.
        // It comes first because client_order_id sorts before contract_code, and it is a bare
        // number, not a quoted one.
        EXPECT_EQ(venue.rest->sent.at(0).body, R"({)" + std::string(member) +
                                                   R"("contract_code":"BTC-USDT","margin_mode":"cross","position_side":"both","price":"300.1","reduce_only":0,"side":"buy","type":"limit","volume":2})")
            << client;
        // Comparing an optional with a plain text is false when the optional holds nothing, so
        // this also proves that an id left out of the body isn't dropped from the order.
        EXPECT_EQ(order->client_order_id, client);
    }
}

// The rows follow the reply inwards: the envelope's code, then the data object, then the order id.
// A failure at one level gives that level's error, so a refusal by the venue keeps its code and
// message, while a success without a usable order is a deserialization error.
TEST(HtxSwapPlacement, ARefusalOrAReplyNamingNoOrderIsAnError) {
    // The expected value is the order id on success. The last row shows that an id may come as a
    // number as well as a text; -1 is a number too but is refused as no id.
    const std::pair<std::string, std::expected<std::string, ExchangeError>> replies[] = {
        {R"({"code":1067,"message":"Illegal parameter margin_mode.","data":null,"ts":1793504784995})",
         std::unexpected(ExchangeError::exchange("1067", "Illegal parameter margin_mode."))},
        {std::string(v1_discontinued_reply),
         std::unexpected(ExchangeError::exchange("6023", "The new feature is temporarily unavailable."))},
        // The v1 envelope's success is none on V5.
        {R"({"status":"ok","data":{"order_id":"1"}})", std::unexpected(ExchangeError::exchange("", ""))},
        {R"({"code":200,"message":"Success","data":null})", std::unexpected(ExchangeError::deserialization("missing order data"))},
        {R"({"code":200,"message":"Success","data":{}})", std::unexpected(ExchangeError::deserialization("missing order id"))},
        {R"({"code":200,"message":"Success","data":{"order_id":""}})", std::unexpected(ExchangeError::deserialization("missing order id"))},
        {R"({"code":200,"message":"Success","data":{"order_id":-1}})", std::unexpected(ExchangeError::deserialization("missing order id"))},
        {R"({"code":200,"message":"Success","data":{"order_id":1550915326489534464}})", "1550915326489534464"},
    };
    // Each reply gets a new venue and the same request, so the outcome depends on the reply alone.
    for (const auto& [reply, expected] : replies) {
        ScriptedHtx venue = swap_venue();
        venue.reply(reply);
        auto order = venue.adapter->place_order(limit_buy());
        if (expected) {
            ASSERT_TRUE(order) << reply;
            EXPECT_EQ(order->id, *expected);
        } else {
            EXPECT_EQ(failure_of(order), expected.error()) << reply;
        }
    }
}

TEST(HtxSwapOrders, AQueryReadsTheVenuesOrderBySignedParameters) {
    const Order resting{"1566430900657094661", "577024280439101322", eth_usdt, Side::Buy, OrderType::Limit, OrderStatus::New,
                        dec("1"), dec("0"), dec("1500"), std::nullopt};
    // Copied from the resting order so that the status is the one difference, id included.
    Order cancelled = resting;
    cancelled.status = OrderStatus::Canceled;
    // A part fill, in the fields the venue defines, of the resting order and of the cancelled one.
    const auto part_of = [](std::string_view reply, std::string_view state, std::string_view part_state) {
        // The leading quote in `"volume":"1"` keeps that edit from matching inside "trade_volume".
        // The result is an order for 3 of which 1 is filled at 1499.5. The state is passed in, as
        // the two replies start from different ones.
        return edited(reply, {{R"("volume":"1")", R"("volume":"3")"},
                              {state, part_state},
                              {R"("trade_avg_price":"0")", R"("trade_avg_price":"1499.5")"},
                              {R"("trade_volume":"0")", R"("trade_volume":"1")"}});
    };
    const std::string part_filled = part_of(v5_resting_order_reply, R"("state":"new")", R"("state":"partially_filled")");
    Order partly = resting;
    partly.status = OrderStatus::PartiallyFilled;
    partly.quantity = dec("3");
    partly.filled_quantity = dec("1");
    partly.average_price = dec("1499.5");
    const std::string part_cancelled =
        part_of(v5_cancelled_order_reply, R"("state":"canceled")", R"("state":"partially_canceled")");
    // A partly cancelled order has no status of its own: it reads as Canceled, and the filled
    // quantity of 1 out of 3 is what tells it from an order cancelled without a fill.
    Order partly_cancelled = partly;
    partly_cancelled.status = OrderStatus::Canceled;
    // Two replies mean that the order isn't there: the venue's own refusal, which keeps its
    // message, and a success whose data is null, where the error names the id asked for. An array
    // in place of the object is a malformed reply and must not pass for a missing order.
    const std::pair<std::string, std::expected<Order, ExchangeError>> replies[] = {
        {std::string(v5_resting_order_reply), resting},
        // A done order's "id" is null: its id is "order_id".
        {std::string(v5_cancelled_order_reply), cancelled},
        {part_filled, partly},
        {part_cancelled, partly_cancelled},
        {std::string(v5_not_found_reply), std::unexpected(ExchangeError::not_found("The order does not exist."))},
        {R"({"code":200,"message":"Success","data":null})", std::unexpected(ExchangeError::not_found("order 1566430900657094661"))},
        {R"({"code":200,"message":"Success","data":[]})", std::unexpected(ExchangeError::deserialization("missing order data"))},
    };
    for (const auto& [reply, expected] : replies) {
        ScriptedHtx venue = swap_venue();
        venue.reply(reply);
        EXPECT_EQ(venue.adapter->query_order(eth_usdt, "1566430900657094661"), expected) << reply;
        // printf '%s\n%s\n%s\n%s' GET api.linear.htx.test /v5/trade/order "$Q&contract_code=ETH-USDT&order_id=1566430900657094661" |
        //   openssl dgst -sha256 -hmac htx-secret-9a8b7c6d -binary | openssl base64
        // (Q: the four signature parameters of signature_query(), as in the signing tests)
        const net::HttpRequest& sent = venue.rest->sent.at(0);
        EXPECT_EQ(sent.method, net::HttpMethod::Get);
        // The whole URL is compared because the signature covers the method, host, path and sorted
        // parameters. It is a fixed text, so a change to any of these, to the test credentials or
        // to the signed time needs it worked out again with the command above. Base64 can hold
        // "+", "/" and "=", hence the percent encoding.
        EXPECT_EQ(sent.url, "https://api.linear.htx.test/v5/trade/order?" + signature_query() +
                                "&contract_code=ETH-USDT&order_id=1566430900657094661&Signature=" +
                                percent_encode("Ku09TQTu4btXCsPLDhguQpDuLeIsNs/okU2PHkLPe+Q="));
        EXPECT_FALSE(sent.body);
    }
    // An empty id names no order; nothing is sent.
    ScriptedHtx venue = swap_venue();
    EXPECT_EQ(failure_of(venue.adapter->query_order(eth_usdt, "")), ExchangeError::invalid_order("order id is empty"));
    EXPECT_EQ(failure_of(venue.adapter->cancel_order(eth_usdt, "")), ExchangeError::invalid_order("order id is empty"));
    // No reply was scripted for these two calls; the empty record shows that the id is checked
    // before any request goes out.
    EXPECT_TRUE(venue.rest->sent.empty());
}

// Rows go straight to the row reader here, without a transport, so a fault can be pinned to one
// member and its exact error text.
TEST(HtxSwapOrderRows, TheRowsTextsAreTheVenuesOnly) {
    const std::string row = data_of(v5_resting_order_reply);
    // Edits the good row, parses it and reads it. The edited text must still be valid JSON,
    // because the parsed document is dereferenced unchecked. Without a second argument the row is
    // read as one of a query for ETH-USDT.
    const auto read = [&](std::initializer_list<std::pair<std::string_view, std::string_view>> edits,
                          const std::optional<model::Symbol>& symbol = eth_usdt) {
        return htx_swap_order_from_row(symbol, *read_document(edited(row, edits)));
    };
    // Six venue states fall on five statuses, as both cancelled states become Canceled.
    const std::pair<std::string_view, OrderStatus> states[] = {
        {"new", OrderStatus::New},       {"partially_filled", OrderStatus::PartiallyFilled},
        {"filled", OrderStatus::Filled}, {"partially_canceled", OrderStatus::Canceled},
        {"canceled", OrderStatus::Canceled}, {"rejected", OrderStatus::Rejected}};
    for (const auto& [state, status] : states) {
        const std::string member = R"("state":")" + std::string(state) + "\"";
        // For "new" the edit puts back the same text, so the unaltered row is checked in the same
        // loop.
        EXPECT_EQ(read({{R"("state":"new")", member}})->status, status) << state;
    }
    // Each fault is one member replaced; "unread" stands where the member is taken away.
    const std::tuple<std::string_view, std::string_view, std::string> faults[] = {
        {R"("state":"new")", R"("state":"NEW")", R"(unknown state "NEW")"},
        {R"("state":"new")", R"("state":"submitted")", R"(unknown state "submitted")"},
        {R"("state":"new")", R"("state":3)", "unknown state 3"},
        {R"("state":"new")", R"("state":null)", "unknown state null"},
        {R"("state":"new")", R"("unread":0)", R"(missing field "state")"},
        {R"("type":"limit")", R"("type":"optimal_5")", R"(unknown order type "optimal_5")"},
        {R"("type":"limit")", R"("type":"LIMIT")", R"(unknown order type "LIMIT")"},
        {R"("side":"buy")", R"("side":"long")", R"(unknown side "long")"},
        {R"("order_id":"1566430900657094661")", R"("unread":0)", "missing order id"},
        {R"("order_id":"1566430900657094661")", R"("order_id":"")", "missing order id"},
        {R"("volume":"1")", R"("unread":0)", R"(missing field "volume")"},
        {R"("trade_volume":"0")", R"("unread":0)", R"(missing field "trade_volume")"},
        {R"("trade_volume":"0")", R"("trade_volume":"x")", "invalid decimal x: invalid character"},
    };
    // The whole error is compared. An unknown value is quoted as it stood in the JSON, so a text
    // keeps its quotes while 3 and null have none. Matching is by exact case: "NEW" and "LIMIT"
    // are refused although "new" and "limit" are known.
    for (const auto& [from, to, error] : faults)
        EXPECT_EQ(read({{from, to}}), std::unexpected(ExchangeError::deserialization(error))) << to;
    // Several tolerated forms in one row: post_only is read as a limit order, a null client id as
    // none, and a numeric order id as the same digits in text. All 19 digits must survive, which a
    // trip through a double would not allow.
    auto post_only = read({{R"("type":"limit")", R"("type":"post_only")"}, {R"("client_order_id":"577024280439101322")", R"("client_order_id":null)"},
                           {R"("order_id":"1566430900657094661")", R"("order_id":1566430900657094661)"}, {R"("price":"1500")", R"("price":"")"}});
    ASSERT_TRUE(post_only) << post_only.error().to_string();
    EXPECT_EQ(post_only->order_type, OrderType::Limit);
    EXPECT_EQ(post_only->id, "1566430900657094661");
    EXPECT_FALSE(post_only->client_order_id);
    EXPECT_FALSE(post_only->price);
    EXPECT_EQ(read({{R"("type":"limit")", R"("type":"market")"}, {R"("side":"buy")", R"("side":"sell")"}})->side, Side::Sell);

    // Without a market asked, the row's contract code names it.
    EXPECT_EQ(read({}, std::nullopt)->symbol, eth_usdt);
    EXPECT_EQ(read({{R"("contract_code":"ETH-USDT")", R"("contract_code":"ETHUSDT")"}}, std::nullopt),
              std::unexpected(ExchangeError::deserialization(R"(unknown contract code "ETHUSDT")")));
    EXPECT_EQ(read({{R"("contract_code":"ETH-USDT")", R"("contract":"ETH-USDT")"}}, std::nullopt),
              std::unexpected(ExchangeError::deserialization(R"(missing string field "contract_code")")));
    // When a market was asked for, its symbol is used as it stands and the row's contract code
    // isn't held against it: a BTC-USDT row still reads as ETH-USDT here.
    EXPECT_EQ(read({{R"("contract_code":"ETH-USDT")", R"("contract_code":"BTC-USDT")"}})->symbol, eth_usdt);
}

// `count` open rows made from the venue's own, with ids from `first` on.
std::string open_rows(uint64_t first, size_t count, std::string_view last_id = "") {
    // Cuts the first row out of the two-order reply: `start` is its opening brace, and the search
    // for "},{" finds its closing one, with the + 1 taking that brace in. The fixture must
    // therefore hold at least two rows.
    const std::string reply(v5_two_open_orders_reply);
    const size_t start = reply.find("[{") + 1;
    const std::string row = reply.substr(start, reply.find("},{", start) + 1 - start);
    std::string rows = "[";
    for (size_t i = 0; i < count; ++i) {
        const std::string id = std::to_string(first + i);
        std::string text = row;
        // Replaces the 19 digits of the fixture's id wherever they occur, so every member built on
        // it changes together. The loop ends because the ids put in are far shorter and can't
        // contain the text searched for.
        for (size_t at; (at = text.find("1550497891998535681")) != std::string::npos;) text.replace(at, 19, id);
        // Swaps the last row's whole "id" member for `last_id`, leaving its "order_id" alone, as
        // the leading quote keeps the search off that name. The 7 counts `"id":"` and the closing
        // quote, so with id 1099 the 11 characters of `"id":"1099"` are replaced.
        if (i + 1 == count && !last_id.empty()) text.replace(text.find(R"("id":")" + id + "\""), 7 + id.size(), last_id);
        rows += (i == 0 ? "" : ",") + text;
    }
    return rows + "]";
}

TEST(HtxSwapOrders, OpenOrdersOfOneMarketOrOfAll) {
    ScriptedHtx venue = swap_venue();
    // Replies are used up in the order queued, one per call below: none, two for one market, two
    // for all. Two rows are fewer than the limit of 100, so no call asks for a second page.
    venue.reply(v5_no_open_orders_reply).reply(v5_two_open_orders_reply).reply(v5_two_open_orders_reply);
    EXPECT_EQ(venue.adapter->open_orders(eth_usdt), std::vector<Order>{});
    auto mine = venue.adapter->open_orders(eth_usdt);
    ASSERT_TRUE(mine) << mine.error().to_string();
    const Order first{"1550497891998535681", "577024242451838431", eth_usdt, Side::Buy, OrderType::Limit, OrderStatus::New,
                      dec("1"), dec("0"), dec("1000"), std::nullopt};
    Order second = first;
    second.id = "1550512244980690944";
    second.client_order_id = "577024242486035090";
    EXPECT_EQ(*mine, (std::vector<Order>{first, second}));
    // Every market: the query names none, and each order its own.
    auto all = venue.adapter->open_orders(std::nullopt);
    ASSERT_TRUE(all) << all.error().to_string();
    EXPECT_EQ(*all, (std::vector<Order>{first, second}));
    // The first two requests asked for ETH-USDT and carry its contract code; the third must leave
    // it out.
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(venue.rest->sent[i].method, net::HttpMethod::Get);
        EXPECT_EQ(path_of(venue.rest->sent[i]), "/v5/trade/order/opens");
        EXPECT_EQ(params_of(venue.rest->sent[i]), i < 2 ? "&contract_code=ETH-USDT&limit=100" : "&limit=100");
    }

    ScriptedHtx refused = swap_venue();
    // An object where the list belongs is an error and not an empty result, so a malformed reply
    // can't be taken for having no open orders. The second reply answers the second call.
    refused.reply(R"({"code":200,"message":"Success","data":{}})").reply(v5_not_found_reply);
    EXPECT_EQ(failure_of(refused.adapter->open_orders(std::nullopt)), ExchangeError::deserialization("missing orders"));
    EXPECT_EQ(failure_of(refused.adapter->open_orders(std::nullopt)), ExchangeError::not_found("The order does not exist."));
}

// A page of 100 rows may have more behind it, so the next request passes the last row's id as
// `from`; a shorter page ends the reading. With 100, 100 and 3 rows from id 1000 on, the requests
// continue from 1099 and 1199 and give 203 orders.
TEST(HtxSwapOrders, OpenOrdersAreReadPageByPageUntilAShortOne) {
    const auto page = [](const std::string& rows) { return R"({"code":200,"message":"Success","data":)" + rows + R"(,"ts":1})"; };
    // `orders` is the number of orders expected, or the error that stands in place of the whole
    // list: a failure on a later page doesn't return the pages already read.
    struct Case {
        std::string_view name;
        std::vector<std::string> pages;
        std::expected<size_t, ExchangeError> orders;
        std::vector<std::string> params;  // of each request
    };
    const std::string first = "&limit=100";
    // In the overlapping case the pages hold 1000 to 1099, 1099 to 1198 and 1198 alone: 201 rows
    // but 199 orders, as 1099 and 1198 come twice. In the repeated case the second page ends in
    // 1099 again, the very id it was asked from, and reading on would ask the same thing for ever,
    // so it is an error.
    const Case cases[] = {
        {"three pages", {page(open_rows(1000, 100)), page(open_rows(1100, 100)), page(open_rows(1200, 3))}, 203,
         {first, "&direct=next&from=1099&limit=100", "&direct=next&from=1199&limit=100"}},
        {"a full page, then none", {page(open_rows(1000, 100)), page("[]")}, 100, {first, "&direct=next&from=1099&limit=100"}},
        // A venue whose page starts at its `from` row: that order is read once.
        {"pages that overlap", {page(open_rows(1000, 100)), page(open_rows(1099, 100)), page(open_rows(1198, 1))}, 199,
         {first, "&direct=next&from=1099&limit=100", "&direct=next&from=1198&limit=100"}},
        {"a full page ending in a done order", {page(open_rows(1000, 100, R"("id":null)"))},
         std::unexpected(ExchangeError::deserialization("open orders page ends in an order without an id to page from")), {first}},
        {"a full page ending in a row without id", {page(open_rows(1000, 100, R"("query":1)"))},
         std::unexpected(ExchangeError::deserialization("open orders page ends in an order without an id to page from")), {first}},
        {"the same page again", {page(open_rows(1000, 100)), page(open_rows(1000, 100))},
         std::unexpected(ExchangeError::deserialization(R"(open orders pages do not advance past id "1099")")),
         {first, "&direct=next&from=1099&limit=100"}},
        {"a later page refused", {page(open_rows(1000, 100)), std::string(v1_discontinued_reply)},
         std::unexpected(ExchangeError::exchange("6023", "The new feature is temporarily unavailable.")),
         {first, "&direct=next&from=1099&limit=100"}},
    };
    for (const Case& c : cases) {
        ScriptedHtx venue = swap_venue();
        for (const std::string& body : c.pages) venue.reply(body);
        auto orders = venue.adapter->open_orders(std::nullopt);
        if (c.orders) {
            ASSERT_TRUE(orders) << c.name << ": " << orders.error().to_string();
            EXPECT_EQ(orders->size(), *c.orders) << c.name;
            std::vector<std::string> expected;
            // Each successful case starts at id 1000, so the ids must run on from there without a
            // gap, a repeat or a change of order.
            for (size_t i = 0; i < *c.orders; ++i) expected.push_back(std::to_string(1000 + i));
            EXPECT_EQ(ids(*orders), expected) << c.name;
        } else {
            EXPECT_EQ(failure_of(orders), c.orders.error()) << c.name;
        }
        // The count proves that reading stops where it should, with no request after a short page
        // or an error. It is fatal because the loop below indexes the requests by it.
        ASSERT_EQ(venue.rest->sent.size(), c.params.size()) << c.name;
        for (size_t i = 0; i < c.params.size(); ++i) EXPECT_EQ(params_of(venue.rest->sent[i]), c.params[i]) << c.name;
    }
}

// Answers every page of open orders with a full page of orders after its `from`.
class EndlessPages final : public net::HttpTransport {
public:
    // The counter is shared because the adapter takes over the transport; the test keeps the other
    // pointer to read it afterwards.
    explicit EndlessPages(std::shared_ptr<size_t> asked) : asked_(std::move(asked)) {}
    net::HttpResult execute(const net::HttpRequest& request) const override {
        // execute() is const, but the count lies behind the pointer and can still change.
        ++*asked_;
        const size_t from_at = request.url.find("&from=");
        // The 6 is the length of "&from=", and stoull stops at the "&" of the next parameter. The
        // first request has no `from` and gets ids 1 to 100; the next asks from 100 and gets 101
        // to 200.
        const uint64_t first = from_at == std::string::npos ? 1 : std::stoull(request.url.substr(from_at + 6)) + 1;
        std::string rows;
        // The rows carry no contract code, which is enough only while the caller asks for one
        // market. A query for all markets would fail on the missing field before any paging limit
        // was reached.
        for (uint64_t id = first; id < first + 100; ++id)
            rows += (rows.empty() ? R"({"id":)" : R"(,{"id":)") + std::to_string(id) + R"(,"order_id":)" + std::to_string(id) +
                    R"(,"side":"buy","type":"limit","state":"new","volume":"1","trade_volume":"0"})";
        return net::HttpResponse{{}, R"({"code":200,"message":"Success","data":[)" + rows + "]}", 200};
    }

private:
    std::shared_ptr<size_t> asked_;
};

// Every page is full and moves on from the last, so neither a short page nor the check for pages
// that don't advance can end the reading; the cap on pages has to. The adapter is set up by hand
// because the pages are made on demand and not scripted.
TEST(HtxSwapOrders, AVenueThatNeverEndsItsPagesIsLeftAfterAThousand) {
    AdapterSetup<HtxEndpoints> setup;
    auto asked = std::make_shared<size_t>(0);
    setup.transport = std::make_unique<EndlessPages>(asked);
    setup.clock = [] { return test_clock_ms; };
    setup.endpoints = test_endpoints();
    HtxAdapter adapter(std::move(setup), config_for(MarketKind::UsdMFutures), test_credentials());
    EXPECT_EQ(failure_of(adapter.open_orders(btc_usdt)), ExchangeError::deserialization("open orders run past 1000 pages"));
    // Exactly 1000 requests: the thousandth page ends at id 100000 and is still full, and the
    // error comes without asking for another. The orders read so far are given up with it.
    EXPECT_EQ(*asked, 1000u);
}

TEST(HtxSwapBalances, OneBalancePerCurrencyAsTheVenueGivesIt) {
    ScriptedHtx venue = swap_venue();
    venue.reply(v5_balance_reply);
    // "available" is read as it stands, negative where the currency owes.
    EXPECT_EQ(venue.adapter->balances(), (std::vector<model::Balance>{{"USDT", dec("-0.0050448676"), dec("2.8999998")},
                                                                      {"BTC", dec("1"), dec("0")}}));
    const net::HttpRequest& sent = venue.rest->sent.at(0);
    EXPECT_EQ(sent.method, net::HttpMethod::Get);
    EXPECT_EQ(path_of(sent), "/v5/account/balance");
    EXPECT_EQ(params_of(sent), "");
    EXPECT_FALSE(sent.body);

    // The data must be an object with a list of details. The last three replies each spoil one
    // member, and the call then fails as a whole instead of leaving out the currency it can't
    // read, so a balance is never silently missing.
    const std::pair<std::string, ExchangeError> faults[] = {
        {R"({"code":200,"data":{"details":{}},"message":"Success"})", ExchangeError::deserialization("missing account data")},
        {R"({"code":200,"data":[],"message":"Success"})", ExchangeError::deserialization("missing account data")},
        {edited(v5_balance_reply, {{R"("currency":"BTC")", R"("currency":1)"}}),
         ExchangeError::deserialization(R"(missing string field "currency")")},
        {edited(v5_balance_reply, {{R"("initial_margin":"0")", R"("margin":"0")"}}),
         ExchangeError::deserialization(R"(missing field "initial_margin")")},
        {edited(v5_balance_reply, {{R"("available":"1")", R"("available":null)"}}), ExchangeError::deserialization("not a number: null")},
    };
    for (const auto& [reply, error] : faults) {
        ScriptedHtx faulty = swap_venue();
        faulty.reply(reply);
        EXPECT_EQ(failure_of(faulty.adapter->balances()), error) << reply;
    }
}

}  // namespace htx_swap_orders_test
}  // namespace tarvex::exchanges::htx
