// The adapter's orders over the real transport chain against a simulated Upbit that reads JSON
// bodies, checks every token's hash as the venue does and pages its open orders: orders placed,
// queried and cancelled with texts that need escaping and encoding, an order id that cannot reach
// another order, and every open order across the pages. The desk itself refuses what the venue
// refuses: a form body, a body on a cancel, a hash of the encoded query, the ended order list.
#include "upbit/sim_orders.hpp"

namespace tarvex::exchanges::upbit {
namespace upbit_simulated_orders_test {

using model::ExchangeError;
using model::Order;
using model::OrderStatus;
using model::OrderType;
using model::Side;
using namespace testing;

class UpbitSimulatedOrders : public ::testing::Test {
protected:
    UpbitSimulatedOrders() {
        venue_.http.set_responder([desk = &desk_](const ReceivedRequest& request) { return desk->answer(request); });
    }

    LoopbackVenue venue_;
    SimOrderDesk desk_;
    std::unique_ptr<UpbitAdapter> adapter_ = std::make_unique<UpbitAdapter>(
        venue_.setup(loopback_endpoints(venue_)), config_for(model::MarketKind::Spot), test_credentials());
};

TEST_F(UpbitSimulatedOrders, OrdersArePlacedQueriedAndCancelledWithEveryTokenChecked) {
    OrderRequest limit = order_request(OrderType::Limit, Side::Buy, "1.500", "100");
    // Escaped in the body, hashed as it is.
    limit.client_order_id = "c-1&side=ask \"\xc3\xa9\"\\";
    auto placed = adapter_->place_order(limit);
    ASSERT_TRUE(placed) << placed.error().to_string();
    EXPECT_EQ(*placed, (Order{"cdd92199-2897-4e14-9448-000000000001", *limit.client_order_id, btc_krw, Side::Buy,
                              OrderType::Limit, OrderStatus::New, dec("1.5"), dec("0.0"), dec("100"), std::nullopt}));
    EXPECT_EQ(desk_.identifier_of(placed->id), *limit.client_order_id);
    OrderRequest spend = order_request(OrderType::Market, Side::Buy, "0.5", "68000000");
    spend.time_in_force = TimeInForce::Ioc;
    auto bought = adapter_->place_order(spend);
    auto sold = adapter_->place_order(order_request(OrderType::Market, Side::Sell, "0.25"));
    ASSERT_TRUE(bought && sold) << (bought ? sold.error() : bought.error()).to_string();
    EXPECT_EQ(bought->price, dec("34000000"));
    EXPECT_EQ(sold->quantity, dec("0.25"));

    auto queried = adapter_->query_order(btc_krw, placed->id);
    ASSERT_TRUE(queried) << queried.error().to_string();
    EXPECT_EQ(*queried, *placed);
    ASSERT_TRUE(adapter_->cancel_order(btc_krw, placed->id));
    EXPECT_EQ(desk_.state_of(placed->id), "cancel");
    EXPECT_EQ(adapter_->query_order(btc_krw, placed->id)->status, OrderStatus::Canceled);
    EXPECT_EQ(adapter_->balances()->size(), 1u);
    EXPECT_EQ(desk_.refusals(), std::vector<std::string>{});
}

// A host's order id goes whole into the one "uuid" the venue reads, however it is written.
TEST_F(UpbitSimulatedOrders, AnOrderIdNeverReachesAnotherOrder) {
    const std::string a = desk_.rest_order("KRW-BTC", "bid");
    const std::string b = desk_.rest_order("KRW-BTC", "ask");
    for (const std::string& id : {a + "&uuid=" + b, b + "%26uuid%3D" + a, a + " ", "[\"" + b + "\"]"}) {
        EXPECT_EQ(adapter_->cancel_order(btc_krw, id), std::unexpected(ExchangeError::not_found("no such order"))) << id;
        EXPECT_EQ(adapter_->query_order(btc_krw, id), std::unexpected(ExchangeError::not_found("no such order"))) << id;
    }
    EXPECT_EQ(desk_.state_of(a), "wait");
    EXPECT_EQ(desk_.state_of(b), "wait");
    for (const std::string& refusal : desk_.refusals()) EXPECT_NE(refusal.find("order_not_found"), std::string::npos) << refusal;
    EXPECT_EQ(desk_.refusals().size(), 8u);
}

// 250 orders over two markets, some reserved ("watch"), some filled or cancelled since: every
// open one is listed once, newest first as the venue lists them, over as many pages as it takes.
TEST_F(UpbitSimulatedOrders, OpenOrdersAreEveryOrderTheVenueHoldsOpenAcrossItsPages) {
    std::vector<std::string> all, btc;
    for (int i = 0; i < 250; ++i) {
        const std::string market = i % 3 == 0 ? "KRW-ETH" : "KRW-BTC";
        const std::string uuid = desk_.rest_order(market, i % 2 == 0 ? "bid" : "ask", i % 7 == 0 ? "watch" : "wait");
        if (i % 10 == 4) {
            desk_.fill(uuid);
            continue;
        }
        all.insert(all.begin(), uuid);
        if (market == "KRW-BTC") btc.insert(btc.begin(), uuid);
    }
    ASSERT_TRUE(adapter_->cancel_order(btc_krw, btc.front()));
    all.erase(std::ranges::find(all, btc.front()));
    btc.erase(btc.begin());

    auto every = adapter_->open_orders(std::nullopt);
    ASSERT_TRUE(every) << every.error().to_string();
    EXPECT_EQ(ids_of(*every), all);
    EXPECT_EQ((*every)[0].symbol, (model::Symbol{"ETH", "KRW"}));
    auto of_btc = adapter_->open_orders(btc_krw);
    ASSERT_TRUE(of_btc) << of_btc.error().to_string();
    EXPECT_EQ(ids_of(*of_btc), btc);
    // 224 open orders take three pages, the 148 of KRW-BTC two.
    ASSERT_EQ(all.size(), 224u);
    ASSERT_EQ(btc.size(), 148u);
    EXPECT_EQ(venue_.requests_to("/v1/orders/open").size(), 5u);
    EXPECT_EQ(desk_.refusals(), std::vector<std::string>{});
}

// Requests made by hand, signed over `hashed`, to show what the desk refuses.
TEST(UpbitSimulatedDesk, RefusesWhatTheVenueRefuses) {
    const Credentials credentials = test_credentials();
    uint64_t nonce = 0;
    const auto signed_request = [&](std::string method, std::string target, std::string_view hashed, std::string body = "",
                                    std::string content_type = "") {
        ReceivedRequest request{std::move(method), std::move(target), {}, std::move(body), 1};
        request.headers.emplace_back("Authorization",
                                     bearer(upbit_token(credentials, upbit_nonce_text(++nonce), hashed).view()));
        if (!content_type.empty()) request.headers.emplace_back("Content-Type", std::move(content_type));
        return request;
    };
    const std::string json = "application/json; charset=utf-8";
    struct Case {
        const char* what;
        ReceivedRequest request;
        uint16_t status;
        std::string_view name;
    };
    const std::vector<Case> cases = {
        {"a form body", signed_request("POST", "/v1/orders", limit_query, std::string(limit_query),
                                       "application/x-www-form-urlencoded"),
         400, "invalid_parameter"},
        {"a JSON body hashed in another order",
         signed_request("POST", "/v1/orders", "market=KRW-BTC&side=bid&volume=1&price=140000000&ord_type=limit",
                        R"({"market":"KRW-BTC","side":"bid","ord_type":"limit","volume":"1","price":"140000000"})", json),
         401, "invalid_query_payload"},
        {"the venue's own body", signed_request("POST", "/v1/orders", order_body_hashed, std::string(venue_order_body), json),
         201, ""},
        {"a hash of the encoded query", signed_request("GET", "/v1/order?uuid=a%26b", "uuid=a%26b"), 401,
         "invalid_query_payload"},
        {"a hash of the decoded query", signed_request("GET", "/v1/order?uuid=a%26b", "uuid=a&b"), 404, "order_not_found"},
        {"a query left unencoded", signed_request("GET", "/v1/order?uuid=a b", "uuid=a b"), 400, "invalid_query_format"},
        {"a cancel with a body", signed_request("DELETE", "/v1/order", uuid_hashed, std::string(uuid_hashed), json), 400,
         "QUERY_PARAMETER_NOT_SUPPORTED"},
        {"state and states[]",
         signed_request("GET", "/v1/orders/open?state=wait&states[]=watch", "state=wait&states[]=watch"), 400,
         "invalid_parameter"},
        {"the ended order list", signed_request("GET", "/v1/orders?state=wait", "state=wait"), 404, ""},
        {"a nonce seen before", [&] {
             --nonce;
             return signed_request("GET", "/v1/accounts", "");
         }(),
         401, "nonce_used"},
    };
    SimOrderDesk desk;
    for (const Case& c : cases) {
        const ScriptedReply reply = desk.answer(c.request);
        EXPECT_EQ(reply.status, c.status) << c.what << ": " << reply.body;
        if (!c.name.empty()) {
            EXPECT_NE(reply.body.find("\"name\":\"" + std::string(c.name) + "\""), std::string::npos) << c.what << ": " << reply.body;
        }
    }
}

}  // namespace upbit_simulated_orders_test
}  // namespace tarvex::exchanges::upbit
