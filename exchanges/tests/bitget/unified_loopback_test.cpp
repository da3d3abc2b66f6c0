// A unified account over the real transport chain against the loopback venue: the venue's HTTP
// 400 refusal on the classic path is final to the transport, and the order goes to the v3 path
// once, signed and sent as the venue reads it.
#include "bitget/unified.hpp"

namespace tarvex::exchanges::bitget {
namespace bitget_unified_loopback_test {

using exchanges::testing::adapter_headers;
using net::testing::ScriptedReply;
using namespace testing;

TEST(BitgetUnifiedLoopback, TheRefusedPlacementGoesOnceToV3AndEveryLaterCallThere) {
    LoopbackVenue venue;
    venue.route("POST", "/api/v2/mix/order/place-order",
                ScriptedReply{}.with_status(400, "Bad Request").with_body(std::string(unified_mode_refusal)));
    venue.route("POST", "/api/v3/trade/place-order", std::string(v3_place_reply));
    venue.route("POST", "/api/v3/trade/cancel-order",
                ScriptedReply{}.with_status(400, "Bad Request")
                    .with_body(R"({"code":"25204","msg":"Order does not exist","requestTime":1,"data":null})"));
    venue.route("POST", "/api/v3/trade/cancel-strategy-order", envelope("null"));
    const auto adapter = std::make_unique<BitgetAdapter>(venue.setup(loopback_endpoints(venue), [] { return test_clock_ms; }),
                                                         settings(model::MarketKind::UsdMFutures, PositionMode::Hedge),
                                                         test_credentials());
    OrderRequest request = order_of(model::OrderType::Limit, model::Side::Buy, "0.1", "50000");
    request.client_order_id = "testBTC0123";
    auto placed = adapter->place_order(request);
    ASSERT_TRUE(placed) << placed.error().to_string();
    EXPECT_EQ(placed->id, "1234567890");
    EXPECT_TRUE(adapter->cancel_order(btc_usdt, "1234567890"));

    const auto sent = venue.requests();
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"/api/v2/mix/order/place-order",
         R"({"clientOid":"testBTC0123","force":"gtc","marginCoin":"USDT","marginMode":"crossed","orderType":"limit","price":"50000","productType":"USDT-FUTURES","side":"buy","size":"0.1","symbol":"BTCUSDT","tradeSide":"open"})"},
        {"/api/v3/trade/place-order",
         R"({"category":"USDT-FUTURES","clientOid":"testBTC0123","orderType":"limit","posSide":"long","price":"50000","qty":"0.1","side":"buy","symbol":"BTCUSDT","timeInForce":"gtc"})"},
        {"/api/v3/trade/cancel-order", R"({"orderId":"1234567890"})"},
        {"/api/v3/trade/cancel-order", R"({"clientOid":"1234567890"})"},
        {"/api/v3/trade/cancel-strategy-order", R"({"orderId":"1234567890"})"},
    };
    ASSERT_EQ(sent.size(), expected.size());
    for (size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ((std::pair{sent[i].target, sent[i].body}), expected[i]) << i;
        const auto headers = adapter_headers(sent[i]);
        ASSERT_EQ(headers.size(), 6u) << i;
        EXPECT_EQ(headers[0], (std::pair<std::string, std::string>{"access-key", std::string(api_key)}));
        EXPECT_EQ(headers[5], (std::pair<std::string, std::string>{"content-type", "application/json"}));
    }
    // The retrying transport slept for none of them: a refusal is an answer.
    EXPECT_TRUE(venue.sleeps().empty());
}

}  // namespace bitget_unified_loopback_test
}  // namespace tarvex::exchanges::bitget
