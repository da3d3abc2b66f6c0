// Orders: the local checks, the exact bodies of the plain and the trigger path, the placement
// replies, cancelling, querying, the open orders and the order rows.
#include "okx/fixture.hpp"
#include "tarvex/exchanges/decimals.hpp"

namespace tarvex::exchanges::okx {
namespace okx_orders_test {

using model::MarketKind;
using model::OrderType;
using model::Side;
using namespace testing;

// Checks order handling through scripted replies: the exact body of each kind of order, local
// refusals, and how placement, cancel, query and open-order replies become results or errors. An
// order is built by order(), altered by small lambdas through with(), and placed on a fresh
// ScriptedOkx whose config sets the market and position mode. Stop orders take the trigger path
// and the others the plain one; the two differ in body and in how their replies are read, so each
// has its own tests. The row conversion is also called directly, without an adapter.
OrderRequest order(OrderType type, Side side, std::string_view quantity, std::optional<std::string_view> price = {},
                   std::optional<std::string_view> stop = {}) {
    return order_request(btc_usdt, type, side, quantity, price, stop);
}

// One order and the request it must become. The config decides the instrument name, tdMode and
// posSide, and the path also selects the scripted reply, so it has to be one of the two constants
// below.
struct BodyCase {
    std::string_view name;
    AdapterConfig config;
    OrderRequest request;
    std::string_view path;
    std::string_view body;
};

const AdapterConfig spot = config_for(MarketKind::Spot);
const AdapterConfig swap = config_for(MarketKind::UsdMFutures);
// The false is the demo flag, which has to be passed to reach the position mode behind it.
const AdapterConfig hedge = config_for(MarketKind::UsdMFutures, false, PositionMode::Hedge);
const AdapterConfig isolated = isolated_config_for(MarketKind::UsdMFutures);
constexpr std::string_view plain = "/api/v5/trade/order";
constexpr std::string_view trigger = "/api/v5/trade/order-algo";

// These change an order in place and are handed to with(), which gives back the altered order, so
// they can be nested: with(with(x, fok), post_only) sets both.
const auto ioc = [](OrderRequest& r) { r.time_in_force = TimeInForce::Ioc; };
const auto fok = [](OrderRequest& r) { r.time_in_force = TimeInForce::Fok; };
const auto post_only = [](OrderRequest& r) { r.post_only = true; };
const auto reduce = [](OrderRequest& r) { r.reduce_only = true; };

// Bodies are compared as text, so the keys have to stay in alphabetical order. Spot orders carry
// tdMode cash, swaps cross or isolated. tgtCcy base_ccy appears on spot orders that execute at
// market, buy or sell, and is absent from limit orders and from swaps.
std::vector<BodyCase> body_cases() {
    // In hedge mode posSide depends on the side and on reduce-only: an opening buy is long and an
    // opening sell short, while a reduce-only sell acts on the long and a reduce-only buy on the
    // short. The plain path then leaves reduceOnly out, but the trigger path sends it along with
    // posSide. For limit orders post-only, IOC and FOK each replace ordType; a market order with
    // IOC stays market and still sends its price.
    return {
        {"market", spot, order(OrderType::Market, Side::Buy, "1"), plain,
         R"({"instId":"BTC-USDT","ordType":"market","side":"buy","sz":"1","tdMode":"cash","tgtCcy":"base_ccy"})"},
        {"market ioc with a price", spot, with(order(OrderType::Market, Side::Sell, "2", "100"), ioc), plain,
         R"({"instId":"BTC-USDT","ordType":"market","px":"100","side":"sell","sz":"2","tdMode":"cash","tgtCcy":"base_ccy"})"},
        {"limit", spot, order(OrderType::Limit, Side::Buy, "0.50", "300.10"), plain,
         R"({"instId":"BTC-USDT","ordType":"limit","px":"300.1","side":"buy","sz":"0.5","tdMode":"cash"})"},
        {"limit post-only", spot, with(order(OrderType::Limit, Side::Buy, "1", "5"), post_only), plain,
         R"({"instId":"BTC-USDT","ordType":"post_only","px":"5","side":"buy","sz":"1","tdMode":"cash"})"},
        {"limit ioc", spot, with(order(OrderType::Limit, Side::Buy, "1", "5"), ioc), plain,
         R"({"instId":"BTC-USDT","ordType":"ioc","px":"5","side":"buy","sz":"1","tdMode":"cash"})"},
        {"limit fok", spot, with(order(OrderType::Limit, Side::Buy, "1", "5"), fok), plain,
         R"({"instId":"BTC-USDT","ordType":"fok","px":"5","side":"buy","sz":"1","tdMode":"cash"})"},
        {"one-way reduce-only", swap, with(order(OrderType::Market, Side::Sell, "1"), reduce), plain,
         R"({"instId":"BTC-USDT-SWAP","ordType":"market","reduceOnly":true,"side":"sell","sz":"1","tdMode":"cross"})"},
        {"isolated", isolated, order(OrderType::Market, Side::Buy, "1"), plain,
         R"({"instId":"BTC-USDT-SWAP","ordType":"market","side":"buy","sz":"1","tdMode":"isolated"})"},
        {"hedge buy", hedge, order(OrderType::Market, Side::Buy, "1"), plain,
         R"({"instId":"BTC-USDT-SWAP","ordType":"market","posSide":"long","side":"buy","sz":"1","tdMode":"cross"})"},
        {"hedge sell", hedge, order(OrderType::Market, Side::Sell, "1"), plain,
         R"({"instId":"BTC-USDT-SWAP","ordType":"market","posSide":"short","side":"sell","sz":"1","tdMode":"cross"})"},
        {"hedge reduce-only sell", hedge, with(order(OrderType::Market, Side::Sell, "1"), reduce), plain,
         R"({"instId":"BTC-USDT-SWAP","ordType":"market","posSide":"long","side":"sell","sz":"1","tdMode":"cross"})"},
        {"hedge reduce-only buy", hedge, with(order(OrderType::Limit, Side::Buy, "1", "7"), reduce), plain,
         R"({"instId":"BTC-USDT-SWAP","ordType":"limit","posSide":"short","px":"7","side":"buy","sz":"1","tdMode":"cross"})"},
        {"cancel maker", spot,
         with(order(OrderType::Market, Side::Buy, "1"), [](OrderRequest& r) { r.self_trade_prevention = SelfTradePrevention::CancelMaker; }),
         plain, R"({"instId":"BTC-USDT","ordType":"market","side":"buy","stpMode":"cancel_maker","sz":"1","tdMode":"cash","tgtCcy":"base_ccy"})"},
        {"cancel taker", spot,
         with(order(OrderType::Market, Side::Buy, "1"), [](OrderRequest& r) { r.self_trade_prevention = SelfTradePrevention::CancelTaker; }),
         plain, R"({"instId":"BTC-USDT","ordType":"market","side":"buy","stpMode":"cancel_taker","sz":"1","tdMode":"cash","tgtCcy":"base_ccy"})"},
        {"cancel both, client id with a quote", spot,
         with(order(OrderType::Limit, Side::Sell, "3", "9"),
              [](OrderRequest& r) {
                  r.self_trade_prevention = SelfTradePrevention::CancelBoth;
                  // The id contains text that looks like a second px member. Escaped, it stays
                  // inside the clOrdId string and the price remains 9.
                  r.client_order_id = "a\",\"px\":\"1\\";
              }),
         plain,
         R"({"clOrdId":"a\",\"px\":\"1\\","instId":"BTC-USDT","ordType":"limit","px":"9","side":"sell","stpMode":"cancel_both","sz":"3","tdMode":"cash"})"},
        {"stop market reduce-only", swap, with(order(OrderType::StopMarket, Side::Sell, "1", {}, "250"), reduce), trigger,
         R"({"instId":"BTC-USDT-SWAP","ordType":"conditional","reduceOnly":true,"side":"sell","slOrdPx":"-1","slTriggerPx":"250","sz":"1","tdMode":"cross"})"},
        {"stop market with a price", swap, with(order(OrderType::StopMarket, Side::Sell, "1", "249.9", "250"), reduce), trigger,
         R"({"instId":"BTC-USDT-SWAP","ordType":"conditional","reduceOnly":true,"side":"sell","slOrdPx":"249.9","slTriggerPx":"250","sz":"1","tdMode":"cross"})"},
        {"hedge stop reduce-only", hedge, with(order(OrderType::StopLimit, Side::Sell, "1", "249", "250"), reduce), trigger,
         R"({"instId":"BTC-USDT-SWAP","ordType":"conditional","posSide":"long","reduceOnly":true,"side":"sell","slOrdPx":"249","slTriggerPx":"250","sz":"1","tdMode":"cross"})"},
        {"hedge stop", hedge, order(OrderType::StopMarket, Side::Buy, "1", {}, "250"), trigger,
         R"({"instId":"BTC-USDT-SWAP","ordType":"conditional","posSide":"long","side":"buy","slOrdPx":"-1","slTriggerPx":"250","sz":"1","tdMode":"cross"})"},
        {"stop limit ignores post-only, fok and the policy", spot,
         with(order(OrderType::StopLimit, Side::Buy, "2", "10", "11"),
              [](OrderRequest& r) {
                  // None of these three settings leaves a trace in the trigger body and none
                  // causes a refusal. The client id is still sent, under algoClOrdId in place of
                  // clOrdId.
                  r.post_only = true;
                  r.time_in_force = TimeInForce::Fok;
                  r.self_trade_prevention = SelfTradePrevention::CancelBoth;
                  r.client_order_id = "s\"1";
              }),
         trigger,
         R"({"algoClOrdId":"s\"1","instId":"BTC-USDT","ordType":"conditional","side":"buy","slOrdPx":"10","slTriggerPx":"11","sz":"2","tdMode":"cash"})"},
        // Spot sizes a market buy in the quote currency unless told otherwise, a triggered one too.
        {"spot stop market buy", spot, order(OrderType::StopMarket, Side::Buy, "0.1", {}, "250"), trigger,
         R"({"instId":"BTC-USDT","ordType":"conditional","side":"buy","slOrdPx":"-1","slTriggerPx":"250","sz":"0.1","tdMode":"cash","tgtCcy":"base_ccy"})"},
        // A limit price once triggered: no market order.
        {"spot stop market with a price", spot, order(OrderType::StopMarket, Side::Buy, "0.1", "249", "250"), trigger,
         R"({"instId":"BTC-USDT","ordType":"conditional","side":"buy","slOrdPx":"249","slTriggerPx":"250","sz":"0.1","tdMode":"cash"})"},
        {"stop with a negative trigger", spot, order(OrderType::StopMarket, Side::Sell, "1", {}, "-5"), trigger,
         R"({"instId":"BTC-USDT","ordType":"conditional","side":"sell","slOrdPx":"-1","slTriggerPx":"-5","sz":"1","tdMode":"cash","tgtCcy":"base_ccy"})"},
    };
}

TEST(OkxPlaceOrder, SendsTheExactBodyOfEachOrder) {
    for (const BodyCase& c : body_cases()) {
        SCOPED_TRACE(c.name);
        ScriptedOkx venue(c.config);
        // The reply has to fit the path, as the plain one names its order in ordId and the trigger
        // one in algoId. Each reader would report a missing id on the other's reply.
        venue.reply_data(c.path == plain ? place_data : algo_data);
        ASSERT_TRUE(venue.adapter->place_order(c.request)) << failure_of(venue.adapter->place_order(c.request)).to_string();
        const net::HttpRequest& sent = venue.rest->sent.at(0);
        EXPECT_EQ(sent.method, net::HttpMethod::Post);
        EXPECT_EQ(sent.url, "https://rest.okx.test" + std::string(c.path));
        // An exact match of text: a changed key order, number format or extra member fails the
        // case even if the JSON means the same.
        EXPECT_EQ(sent.body, std::string(c.body));
    }
}

// Several cases break more than one rule at once, and the expected text shows which check comes
// first. Reordering the checks in the adapter would change the reported reason.
TEST(OkxPlaceOrder, RefusalsComeInOrderAndSendNothing) {
    struct Case {
        AdapterConfig config;
        OrderRequest request;
        std::string expected;
    };
    const std::string unsupported = "exchange error (code unsupported): OKX: ";
    // The spot reduce-only sell also has a quantity of 0, and reduce-only is reported. The market
    // order with both FOK and post-only is refused for FOK. A stop limit with a price of 0 is told
    // that the price must be positive, not that it is missing.
    const Case cases[] = {
        {spot, with(order(OrderType::Market, Side::Sell, "0"), reduce), unsupported + "reduce_only on a spot order cannot"},
        {spot, order(OrderType::Market, Side::Buy, "0"), "invalid order: quantity must be positive"},
        {spot, order(OrderType::Limit, Side::Buy, "1"), "invalid order: limit order requires a price"},
        {spot, order(OrderType::StopLimit, Side::Buy, "1", "0", "1"), "invalid order: price must be positive"},
        {spot, order(OrderType::StopMarket, Side::Buy, "1"), "invalid order: stop order requires a stop price"},
        {spot, with(with(order(OrderType::Market, Side::Buy, "1"), fok), post_only),
         unsupported + "a FOK time-in-force on a market order cannot be expressed on this order path (OKX spells FOK "
                       "as an order type of its own, which excludes `market`)"},
        {spot, with(order(OrderType::Market, Side::Buy, "1"), post_only),
         unsupported + "post_only on a market order cannot be expressed on this order path (`post_only` is an OKX "
                       "order type, which excludes `market`)"},
        {spot, with(with(order(OrderType::Limit, Side::Buy, "1", "1"), fok), post_only),
         unsupported + "post_only together with a non-GTC time-in-force cannot"},
        {spot, with(with(order(OrderType::Limit, Side::Buy, "1", "1"), ioc), post_only),
         unsupported + "post_only together with a non-GTC time-in-force cannot"},
        // Margin passes the reduce-only check, then meets the route check.
        {config_for(MarketKind::Margin), with(order(OrderType::Market, Side::Sell, "1"), reduce),
         unsupported + "the margin market is not routed"},
    };
    for (const Case& c : cases) {
        // Without credentials every case would fail anyway, so seeing the order's own error shows
        // that the order is checked first.
        ScriptedOkx venue(c.config, std::nullopt);
        const std::string text = failure_of(venue.adapter->place_order(c.request)).to_string();
        // The expected text is a prefix, because some cases give just the start of a longer
        // message.
        EXPECT_TRUE(text.starts_with(c.expected)) << text;
        EXPECT_TRUE(venue.rest->sent.empty());
    }
    // The order checks come before the credential checks.
    ScriptedOkx no_passphrase(spot, credentials_without_passphrase());
    // A valid order gets past the checks above, which leaves the missing passphrase as the reason.
    EXPECT_EQ(failure_of(no_passphrase.adapter->place_order(order(OrderType::Market, Side::Buy, "1"))),
              model::ExchangeError::invalid_credentials("OKX requires a passphrase"));
    EXPECT_TRUE(no_passphrase.rest->sent.empty());
}

TEST(OkxPlaceOrder, ThePlainReplyDecidesIdAndClientId) {
    OrderRequest limit = order(OrderType::Limit, Side::Sell, "0.5", "300");
    // The venue's reply has the last word on this id: the first reply answers with oktswap6 and
    // the second with an empty text, and mine shows up in neither result.
    limit.client_order_id = "mine";
    ScriptedOkx venue;
    // The second reply has another row with code 1 behind the accepted one. The first row decides,
    // so the order still counts as placed.
    venue.reply_data(place_data).reply_data(R"([{"ordId":"9","clOrdId":"","sCode":"0"},{"sCode":"1"}])");
    // Id and client id come from the reply; symbol, side, type, quantity and price are those of
    // the request, and the status is New.
    model::Order expected;
    expected.id = "312269865356374016";
    expected.client_order_id = "oktswap6";
    expected.symbol = btc_usdt;
    expected.side = Side::Sell;
    expected.order_type = OrderType::Limit;
    expected.status = model::OrderStatus::New;
    expected.quantity = dec("0.5");
    expected.price = dec("300");
    EXPECT_EQ(venue.adapter->place_order(limit), expected);
    auto second = venue.adapter->place_order(limit);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->id, "9");
    EXPECT_FALSE(second->client_order_id);

    // The code is judged before the id: a row with 51008 and no id is a rejection, while an empty
    // id under code 0 is an unreadable reply that the error quotes. A missing code counts as a
    // rejection with empty code and text. The array form holds id, client id, code and message, so
    // a fifth element is too many.
    const std::pair<std::string_view, model::ExchangeError> failures[] = {
        {"[]", model::ExchangeError::exchange("empty", "empty order response")},
        {R"([{"ordId":"9"}])", model::ExchangeError::order_rejected("", "")},
        {R"([{"ordId":"","sCode":"0"}])",
         model::ExchangeError::deserialization(R"(no order id in the reply (data: [{"ordId":"","sCode":"0"}]))")},
        {R"([["","c","0",""]])", model::ExchangeError::deserialization(R"(no order id in the reply (data: [["","c","0",""]]))")},
        {R"([{"sCode":"51008","sMsg":"Order failed. Insufficient balance"}])",
         model::ExchangeError::order_rejected("51008", "Order failed. Insufficient balance")},
        {R"([["9","c","51000","bad"]])", model::ExchangeError::order_rejected("51000", "bad")},
        {R"([{"sCode":0}])", model::ExchangeError::deserialization("invalid type: integer `0`, expected a string")},
        {R"([["1","2","3","4","5"]])", model::ExchangeError::deserialization("invalid length 5, expected fewer elements in array")},
        {"{}", model::ExchangeError::deserialization("invalid type: map, expected a sequence")},
    };
    for (const auto& [data, expected_error] : failures) {
        ScriptedOkx v;
        v.reply_data(data);
        EXPECT_EQ(failure_of(v.adapter->place_order(limit)), expected_error) << data;
    }
    ScriptedOkx refused;
    // A failing envelope ends the reading before its rows, so the error carries the envelope's 1
    // and not the row's 51008.
    refused.rest->reply(200, R"({"code":"1","msg":"Operation failed.","data":[{"sCode":"51008","sMsg":"x"}]})");
    EXPECT_EQ(failure_of(refused.adapter->place_order(limit)), model::ExchangeError::exchange("1", "Operation failed."));
}

TEST(OkxPlaceOrder, TheTriggerReplyIsReadDirectly) {
    OrderRequest stop = order(OrderType::StopMarket, Side::Sell, "1", {}, "250");
    stop.client_order_id = "algo-1";
    // Places the same stop order on a new venue for each reply, so no case sees what another left
    // behind.
    const auto placed = [&](std::string_view data) {
        ScriptedOkx venue;
        venue.reply_data(data);
        return venue.adapter->place_order(stop);
    };
    auto accepted = placed(R"([{"algoId":"778","sCode":"0"}])");
    ASSERT_TRUE(accepted);
    EXPECT_EQ(accepted->id, "778");
    // The reply has no client id, and the request's is kept. This differs from the plain path,
    // where the id in the reply replaces it.
    EXPECT_EQ(accepted->client_order_id, "algo-1");
    EXPECT_EQ(accepted->order_type, OrderType::StopMarket);
    EXPECT_EQ(accepted->status, model::OrderStatus::New);
    // The stop price of 250 is not reported as the order's price, which stays empty because the
    // request had none.
    EXPECT_FALSE(accepted->price);
    EXPECT_EQ(accepted->filled_quantity, model::Decimal{});
    // Without a text code the element counts as accepted, when it names the order it placed.
    EXPECT_EQ(placed(R"([{"algoId":"5"}])")->id, "5");
    // Fields of the wrong type read as absent on this path. In the first case the numeric sCode is
    // no rejection, but the numeric algoId is no id either, so the reply is refused for the
    // missing id. The plain path fails on such types outright.
    for (std::string_view data : {R"([{"algoId":5,"sCode":0}])", "[1]", R"([{"algoId":"","sCode":"0"}])", R"([{"sCode":"0"}])"}) {
        EXPECT_EQ(failure_of(placed(data)),
                  model::ExchangeError::deserialization("no algo order id in the reply (data: " + std::string(data) + ")"))
            << data;
    }
    // A code other than 0 rejects the order even though the row names an id.
    EXPECT_EQ(failure_of(placed(R"([{"algoId":"5","sCode":"51277","sMsg":"too far"}])")),
              model::ExchangeError::order_rejected("51277", "too far"));
    // An empty code is still a text and not 0, so it rejects the order. The numeric message reads
    // as empty.
    EXPECT_EQ(failure_of(placed(R"([{"sCode":"","sMsg":7}])")), model::ExchangeError::order_rejected("", ""));
    // An empty list, null and an object all lack a first element, so they share a text that
    // differs from the one for an element without an id.
    for (std::string_view data : {"[]", "null", "{}"})
        EXPECT_EQ(failure_of(placed(data)), model::ExchangeError::deserialization("no algo order in the reply")) << data;
}

TEST(OkxCancelOrder, PostsTheIdsAndReadsTheRowsCode) {
    ScriptedOkx venue;
    venue.reply_data(cancel_data);
    ASSERT_TRUE(venue.adapter->cancel_order(btc_usdt, "1234"));
    const net::HttpRequest& sent = venue.rest->sent.at(0);
    EXPECT_EQ(sent.url, "https://rest.okx.test/api/v5/trade/cancel-order");
    EXPECT_EQ(sent.body, R"({"instId":"BTC-USDT","ordId":"1234"})");

    ScriptedOkx quoted(swap);
    quoted.reply_data(cancel_data);
    ASSERT_TRUE(quoted.adapter->cancel_order(btc_usdt, "12\"34\\"));
    // Quote and backslash in the order id both have to be escaped, and the swap config adds the
    // suffix to the instrument.
    EXPECT_EQ(quoted.rest->sent.at(0).body, R"({"instId":"BTC-USDT-SWAP","ordId":"12\"34\\"})");

    // Before: the rows were released unread, so a refusal under the envelope's "0" read as done.
    const auto cancelled = [](std::string_view data) {
        ScriptedOkx v;
        v.reply_data(data);
        return v.adapter->cancel_order(btc_usdt, "1");
    };
    EXPECT_EQ(cancelled(R"([{"ordId":"1","sCode":"51400","sMsg":"Cancellation failed as the order does not exist."}])"),
              std::unexpected(model::ExchangeError::order_rejected("51400", "Cancellation failed as the order does not exist.")));
    // The first row alone decides: the 0 in the second does not rescue the cancel, just as the 1
    // in the second row of the next check does not spoil it. A null message reads as empty text.
    EXPECT_EQ(cancelled(R"([{"sCode":"51401","sMsg":null},{"sCode":"0"}])"),
              std::unexpected(model::ExchangeError::order_rejected("51401", "")));
    EXPECT_TRUE(cancelled(R"([{"sCode":"0"},{"sCode":"1"}])"));
    // Only a row whose code says done confirms the cancellation.
    for (std::string_view data : {"[]", "null", "{}", R"([{"ordId":"1"}])", R"([{"sCode":0}])", "[1]"}) {
        // The code has to be the text 0, so the number 0 and a row without a code confirm nothing.
        // The error quotes the data so that the reply can be recognized from the message.
        EXPECT_EQ(cancelled(data),
                  std::unexpected(model::ExchangeError::deserialization("no cancelled order in the reply (data: " +
                                                                        std::string(data) + ")")))
            << data;
    }
}

// A reply of status 200 that is no confirmation of the venue's fails every operation with an
// error that quotes it short.
TEST(OkxTrading, OnlyTheVenuesConfirmationIsASuccess) {
    // The page is over 100,000 characters long, far more than an error should repeat; the size
    // check at the end of the test relies on that.
    const std::string page = "<html><body>" + std::string(100'000, 'x') + "</body></html>";
    const std::string bodies[] = {page, "{}", "null", R"({"code":"0"})", R"({"code":"0","data":[]})",
                                  R"({"code":"0","data":{}})", R"({"code":"0","data":[{}]})"};
    // open_orders is not among these, because for it an empty list is a proper answer: no order is
    // open.
    const std::function<bool(OkxAdapter&)> operations[] = {
        [](OkxAdapter& a) { return a.place_order(order(OrderType::Limit, Side::Buy, "1", "2")).has_value(); },
        [](OkxAdapter& a) { return a.place_order(order(OrderType::StopMarket, Side::Buy, "1", {}, "2")).has_value(); },
        [](OkxAdapter& a) { return a.cancel_order(btc_usdt, "1").has_value(); },
        [](OkxAdapter& a) { return a.query_order(btc_usdt, "1").has_value(); },
    };
    // Seven bodies against four operations make 28 pairs, each on its own venue, so every call
    // meets the body as its first and only reply.
    for (const std::string& body : bodies) {
        for (size_t i = 0; i < std::size(operations); ++i) {
            ScriptedOkx venue;
            venue.rest->reply(200, body);
            // The message names the operation by index and cuts the body to 40 characters, so that
            // a failure does not print the whole page.
            EXPECT_FALSE(operations[i](*venue.adapter)) << i << " " << body.substr(0, 40);
        }
    }
    ScriptedOkx venue;
    venue.rest->reply(200, page);
    const std::string error = failure_of(venue.adapter->cancel_order(btc_usdt, "1")).to_string();
    // Short, but still useful: the text stays within 1024 characters and must contain the opening
    // of the page.
    EXPECT_LE(error.size(), 1024u);
    EXPECT_NE(error.find("<html><body>xxx"), std::string::npos) << error;
}

TEST(OkxQueryOrder, ReadsTheFirstRowForTheCallersMarket) {
    ScriptedOkx venue;
    // The extra row goes in just before the closing bracket, at size() - 1. It has the required
    // fields but its values cannot be converted, so the query succeeds only if later rows are read
    // for shape and not converted.
    venue.reply_data(std::string(order_data).insert(order_data.size() - 1, R"(,{"ordId":"2","side":"x","ordType":"x","state":"x","sz":"x"})")).reply_data("[]");
    auto found = venue.adapter->query_order(btc_usdt, "680800019749904384");
    ASSERT_TRUE(found) << failure_of(found).to_string();
    EXPECT_EQ(venue.rest->sent.at(0).url,
              "https://rest.okx.test/api/v5/trade/order?instId=BTC-USDT&ordId=680800019749904384");
    EXPECT_FALSE(venue.rest->sent.at(0).body);
    model::Order expected;
    expected.id = "680800019749904384";
    expected.client_order_id = "my-order-1";
    expected.symbol = btc_usdt;
    expected.side = Side::Buy;
    expected.order_type = OrderType::Limit;
    expected.status = model::OrderStatus::PartiallyFilled;
    expected.quantity = dec("0.002");
    expected.filled_quantity = dec("0.00192834");
    expected.price = dec("51000");
    expected.average_price = dec("51858");
    EXPECT_EQ(*found, expected);
    // An empty list becomes not_found with the id as the caller wrote it, while the URL carries it
    // encoded. Left bare, the & would start another query parameter.
    EXPECT_EQ(failure_of(venue.adapter->query_order(btc_usdt, "a b&c")), model::ExchangeError::not_found("order a b&c"));
    EXPECT_EQ(venue.rest->sent.at(1).url, "https://rest.okx.test/api/v5/trade/order?instId=BTC-USDT&ordId=a%20b%26c");
}

TEST(OkxOpenOrders, NameEachMarketFromItsIdOrTheCallersSymbol) {
    // The first row names its market and the second does not, which is the difference the symbol
    // checks below depend on.
    const std::string rows =
        R"([{"instId":"ETH-USDT","ordId":"1","side":"buy","ordType":"limit","state":"live","sz":"1"},)"
        R"({"ordId":"2","side":"sell","ordType":"market","state":"canceled","sz":"2"}])";
    ScriptedOkx venue;
    venue.reply_data(rows).reply_data("[]");
    auto all = venue.adapter->open_orders(std::nullopt);
    ASSERT_TRUE(all);
    // The row in state canceled is kept: the list is passed on as the venue sends it, without a
    // filter on the state.
    ASSERT_EQ(all->size(), 2u);
    EXPECT_EQ((*all)[0].symbol, (model::Symbol{"ETH", "USDT"}));
    // With no instId in the row and no symbol from the caller nothing can name the market, so both
    // parts are empty and the call still succeeds.
    EXPECT_EQ((*all)[1].symbol, (model::Symbol{"", ""}));
    EXPECT_EQ(venue.rest->sent.at(0).url, "https://rest.okx.test/api/v5/trade/orders-pending?instType=SPOT");
    EXPECT_TRUE(venue.adapter->open_orders(btc_usdt)->empty());
    EXPECT_EQ(venue.rest->sent.at(1).url, "https://rest.okx.test/api/v5/trade/orders-pending?instType=SPOT&instId=BTC-USDT");

    ScriptedOkx swaps(swap);
    // The same rows again, now for a caller who names a market. The second reply has a valid row
    // followed by one with the side hold.
    swaps.reply_data(rows).reply_data(R"([{"ordId":"1","side":"buy","ordType":"limit","state":"live","sz":"1"},{"ordId":"2","side":"hold","ordType":"limit","state":"live","sz":"1"}])");
    auto mine = swaps.adapter->open_orders(btc_usdt);
    ASSERT_TRUE(mine);
    // The caller's symbol wins even over the ETH-USDT that the row itself names.
    EXPECT_EQ((*mine)[0].symbol, btc_usdt);
    EXPECT_EQ((*mine)[1].symbol, btc_usdt);
    EXPECT_EQ(swaps.rest->sent.at(0).url, "https://rest.okx.test/api/v5/trade/orders-pending?instType=SWAP&instId=BTC-USDT-SWAP");
    // Every row is converted here, so one bad side fails the whole list, valid first row included.
    // A query would have stopped at the first row.
    EXPECT_EQ(failure_of(swaps.adapter->open_orders(std::nullopt)), model::ExchangeError::deserialization("unknown side hold"));
}

TEST(OkxOrderRows, ConvertStatesTypesSidesAndAmounts) {
    // The fields go in by position, so their order in RawOrder matters. Empty texts for the client
    // id and for the prices become absent values, not empty strings or zeros.
    RawOrder raw{"BTC-USDT", "1", "", "sell", "post_only", "mmp_canceled", "3", "", "", "0"};
    auto converted = okx_order_from_raw(btc_usdt, raw);
    ASSERT_TRUE(converted);
    EXPECT_EQ(converted->order_type, OrderType::Limit);
    EXPECT_EQ(converted->status, model::OrderStatus::Canceled);
    EXPECT_EQ(converted->side, Side::Sell);
    EXPECT_EQ(converted->filled_quantity, model::Decimal{});
    EXPECT_FALSE(converted->price);
    EXPECT_FALSE(converted->average_price);
    EXPECT_FALSE(converted->client_order_id);
    const std::pair<std::string_view, model::OrderStatus> states[] = {
        {"live", model::OrderStatus::New}, {"partially_filled", model::OrderStatus::PartiallyFilled},
        {"filled", model::OrderStatus::Filled}, {"canceled", model::OrderStatus::Canceled}};
    // Changes just the state on each round; the other fields keep their earlier values, so the
    // result depends on the state alone.
    for (const auto& [state, status] : states) {
        raw.state = std::string(state);
        EXPECT_EQ(okx_order_from_raw(btc_usdt, raw)->status, status) << state;
    }
    // Together with post_only above these all become Limit. What set them apart, such as fok or
    // ioc, is not checked or kept in the order type.
    for (std::string_view type : {"limit", "fok", "ioc"}) {
        raw.ordType = std::string(type);
        EXPECT_EQ(okx_order_from_raw(btc_usdt, raw)->order_type, OrderType::Limit) << type;
    }
    const auto refusal = [](RawOrder r) { return failure_of(okx_order_from_raw(btc_usdt, r)); };
    // The last three amounts are x, -1 and null, and the row still converts: optional amounts that
    // make no sense do not fail an order. The quantity sz is different, as many fails below.
    RawOrder good{"", "1", "", "buy", "market", "live", "1", "x", "-1", "null"};
    EXPECT_TRUE(okx_order_from_raw(btc_usdt, good));
    // Names are matched exactly: cancelled with two l's is unknown though canceled is a state, and
    // so is BUY in capitals.
    EXPECT_EQ(refusal(with(good, [](RawOrder& r) { r.state = "cancelled"; })), model::ExchangeError::deserialization("unknown state cancelled"));
    EXPECT_EQ(refusal(with(good, [](RawOrder& r) { r.ordType = "conditional"; })),
              model::ExchangeError::deserialization("unknown order type conditional"));
    EXPECT_EQ(refusal(with(good, [](RawOrder& r) { r.side = "BUY"; })), model::ExchangeError::deserialization("unknown side BUY"));
    EXPECT_EQ(refusal(with(good, [](RawOrder& r) { r.sz = "many"; })), failure_of(parse_decimal("many")));
}

TEST(OkxOrderRows, ReadBothFormsWithTheReadersTexts) {
    // A field may be left out but not set to null, as the px case shows. A repeated ordId is
    // reported before the fields that are missing. An array row is refused at one element and at
    // eleven, where ten is the full length.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {R"([{"ordId":"1","side":"buy","ordType":"limit","state":"live"}])", "missing field `sz`"},
        {R"([{"ordId":"1","side":"buy","ordType":"limit","state":"live","sz":"1","px":null}])",
         "invalid type: null, expected a string"},
        {R"([{"side":"buy"}])", "missing field `ordId`"},
        {R"([{"ordId":"1","ordId":"1"}])", "duplicate field `ordId`"},
        {R"([["BTC-USDT"]])", "invalid length 1, expected struct RawOrder with 10 elements"},
        {R"([["","1","","buy","limit","live","1","","","",""]])", "invalid length 11, expected fewer elements in array"},
        {R"([true])", "invalid type: boolean `true`, expected struct RawOrder"},
        {R"({"ordId":"1"})", "invalid type: map, expected a sequence"},
    };
    for (const auto& [data, text] : cases) {
        // The parser takes a value that has already been buffered, so reading the text and reading
        // the rows are two separate steps here.
        model::TextReader in(data);
        auto rows = okx_parse_orders(*in.read_buffered());
        EXPECT_EQ(failure_of(rows), model::ExchangeError::deserialization(std::string(text))) << data;
    }
    // Seven elements are enough, ending with the quantity; the three behind it are optional and
    // come out as empty text, which the avgPx check confirms.
    model::TextReader array_form(R"([["BTC-USDT-SWAP","7","c","sell","ioc","filled","2"]])");
    auto rows = okx_parse_orders(*array_form.read_buffered());
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->at(0).ordId, "7");
    EXPECT_EQ(rows->at(0).avgPx, "");
}

}  // namespace okx_orders_test
}  // namespace tarvex::exchanges::okx
