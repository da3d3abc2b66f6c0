// The API an account's signed calls take: learned from the venue's refusal of a key on the other
// kind's paths, remembered, and the refused call sent once more on the other API; nothing else
// sends a call twice.
#include "bitget/unified.hpp"

namespace tarvex::exchanges::bitget {
namespace bitget_account_api_test {

using model::ExchangeError;
using model::MarketKind;
using model::OrderType;
using model::Side;
using namespace testing;

std::vector<std::string> targets(const TransportScript& script) {
    std::vector<std::string> out;
    for (const net::HttpRequest& r : script.sent) out.push_back(target_of(r));
    return out;
}

// A unified account's key on the classic paths: the placement the venue refused placed nothing,
// so it goes once to v3; from then on every call goes to v3 first.
TEST(BitgetAccountApi, AUnifiedAccountIsLearnedFromTheClassicRefusalAndRemembered) {
    ScriptedBitget venue(settings(MarketKind::UsdMFutures, PositionMode::Hedge));
    venue.rest->reply(400, std::string(unified_mode_refusal)).reply(200, std::string(v3_place_reply));
    OrderRequest request = order_of(OrderType::Limit, Side::Buy, "0.1", "50000");
    request.client_order_id = "testBTC0123";
    auto placed = venue.adapter->place_order(request);
    ASSERT_TRUE(placed) << placed.error().to_string();
    EXPECT_EQ(placed->id, "1234567890");
    EXPECT_EQ(placed->client_order_id, std::optional<std::string>("testBTC0123"));
    EXPECT_EQ(targets(*venue.rest), (std::vector<std::string>{"/api/v2/mix/order/place-order", "/api/v3/trade/place-order"}));

    venue.rest->reply(200, std::string(v3_cancel_reply)).reply(200, std::string(v3_assets_reply));
    EXPECT_TRUE(venue.adapter->cancel_order(btc_usdt, "111111111111111111"));
    EXPECT_TRUE(venue.adapter->balances());
    EXPECT_EQ(targets(*venue.rest).at(2), "/api/v3/trade/cancel-order");
    EXPECT_EQ(targets(*venue.rest).at(3), "/api/v3/account/assets");
    EXPECT_EQ(venue.rest->sent.size(), 4u);
}

// An account the adapter took for unified that the venue calls classic (switched back) goes to
// the classic paths, once for the refused call and first from then on.
TEST(BitgetAccountApi, AClassicAccountIsLearnedFromTheV3Refusal) {
    ScriptedBitget venue = unified_account();
    venue.rest->reply(400, std::string(classic_mode_refusal)).reply(200, envelope(spot_assets_data));
    venue.reply_data(spot_assets_data);
    EXPECT_EQ(venue.adapter->balances()->size(), 2u);
    EXPECT_EQ(venue.adapter->balances()->size(), 2u);
    EXPECT_EQ(targets(*venue.rest), (std::vector<std::string>{"/api/v3/account/assets", "/api/v2/spot/account/assets",
                                                              "/api/v2/spot/account/assets"}));
}

// Every outcome but the refusal for the account's kind is the call's answer: a venue error, a
// refusal that names the API the call was on, a rate limit, a failed send, an unreadable reply.
TEST(BitgetAccountApi, NothingButTheRefusalForTheAccountsKindSendsACallAgain) {
    const std::pair<uint16_t, std::string> replies[] = {
        {400, std::string(classic_mode_refusal)},  // v3's refusal, on a classic call
        {400, R"({"code":"40009","msg":"sign signature error","data":null})"},
        {429, R"({"code":"429","msg":"Too Many Requests","data":null})"},
        {400, R"({"code":"43012","msg":"Insufficient balance","data":null})"},
        {200, R"({"code":"00000","msg":"success","data":7})"},
        {502, "<html>Bad Gateway</html>"},
    };
    for (const auto& [status, body] : replies) {
        ScriptedBitget classic;
        classic.rest->reply(status, body);
        EXPECT_FALSE(classic.adapter->place_order(order_of(OrderType::Limit, Side::Buy, "1", "2"))) << body;
        EXPECT_EQ(classic.rest->sent.size(), 1u) << body;

        ScriptedBitget unified = unified_account();
        unified.rest->reply(status, body == classic_mode_refusal ? std::string(unified_mode_refusal) : body);
        EXPECT_FALSE(unified.adapter->place_order(order_of(OrderType::Limit, Side::Buy, "1", "2"))) << body;
        EXPECT_EQ(unified.rest->sent.size(), 1u) << body;
    }
    for (const ExchangeError& failure : {ExchangeError::timeout(), ExchangeError::network("reset")}) {
        ScriptedBitget venue;
        venue.rest->fail(failure);
        EXPECT_EQ(venue.adapter->place_order(order_of(OrderType::Market, Side::Sell, "1")), std::unexpected(failure));
        EXPECT_EQ(venue.rest->sent.size(), 1u);
    }
    // The second send's own failure is the answer: no third.
    ScriptedBitget venue;
    venue.rest->reply(400, std::string(unified_mode_refusal)).fail(ExchangeError::timeout());
    EXPECT_EQ(venue.adapter->place_order(order_of(OrderType::Market, Side::Sell, "1")),
              std::unexpected(ExchangeError::timeout()));
    EXPECT_EQ(venue.rest->sent.size(), 2u);
}

// An account between the kinds (being upgraded or switched) may refuse both: the call ends with
// the second refusal, and the next call starts where that one points.
TEST(BitgetAccountApi, AnAccountRefusingBothKindsEndsTheCallAtTheSecondRefusal) {
    ScriptedBitget venue;
    venue.rest->reply(400, std::string(unified_mode_refusal)).reply(400, std::string(classic_mode_refusal));
    EXPECT_EQ(venue.adapter->place_order(order_of(OrderType::Market, Side::Sell, "1")),
              std::unexpected(ExchangeError::exchange("40084", std::string(classic_mode_text))));
    venue.rest->reply(400, std::string(unified_mode_refusal)).reply(200, std::string(v3_assets_reply));
    EXPECT_TRUE(venue.adapter->balances());
    EXPECT_EQ(targets(*venue.rest), (std::vector<std::string>{"/api/v2/spot/trade/place-order", "/api/v3/trade/place-order",
                                                              "/api/v2/spot/account/assets", "/api/v3/account/assets"}));
}

// A local refusal on the classic paths sends nothing and learns nothing.
TEST(BitgetAccountApi, ALocalRefusalSendsNothingOnEitherApi) {
    ScriptedBitget venue;
    EXPECT_FALSE(venue.adapter->place_order(order_of(OrderType::Limit, Side::Buy, "0", "1")));
    ScriptedBitget keyless(config_for(MarketKind::Spot), std::nullopt);
    EXPECT_EQ(keyless.adapter->balances(),
              std::unexpected(ExchangeError::invalid_credentials("signed endpoint requires credentials")));
    EXPECT_TRUE(venue.rest->sent.empty());
    EXPECT_TRUE(keyless.rest->sent.empty());
}

}  // namespace bitget_account_api_test
}  // namespace tarvex::exchanges::bitget
