// A cancel or a placement succeeds only on the venue's confirmation: the reply names the order,
// and an HTML page, an empty object or null never reads as success.
#include "htx/fixture.hpp"
#include "support/long_values.hpp"

namespace tarvex::exchanges::htx {
namespace htx_confirmations_test {

using model::MarketKind;
using namespace testing;
using exchanges::testing::short_error_bytes;

// The expected text quotes the reply with its keys in alphabetical order, not in the order sent:
// ok_data("null") writes status before data, yet the error must quote {"data":null,"status":"ok"}.
model::ExchangeError unconfirmed(std::string_view reply) {
    return model::ExchangeError::deserialization("cancel not confirmed (body: " + std::string(reply) + ")");
}

TEST(HtxConfirmations, ASpotCancelSucceedsOnlyWhenTheReplyNamesTheOrder) {
    // Each reply is paired with the error it must give, or nullopt for success. The id counts
    // whether it comes quoted or as a bare number; 59379 names a different order, and the last two
    // replies have no data key.
    const std::pair<std::string, std::optional<model::ExchangeError>> replies[] = {
        {ok_data(R"("59378")"), std::nullopt},
        {ok_data("59378"), std::nullopt},
        {ok_data(R"("59379")"), unconfirmed(R"({"data":"59379","status":"ok"})")},
        {ok_data(R"("")"), unconfirmed(R"({"data":"","status":"ok"})")},
        {ok_data("null"), unconfirmed(R"({"data":null,"status":"ok"})")},
        {ok_data("{}"), unconfirmed(R"({"data":{},"status":"ok"})")},
        {R"({"status":"ok"})", unconfirmed(R"({"status":"ok"})")},
        {R"({"code":200})", unconfirmed(R"({"code":200})")},
    };
    for (const auto& [reply, error] : replies) {
        ScriptedHtx venue;
        venue.reply(reply);
        const auto cancelled = venue.adapter->cancel_order(btc_usdt, "59378");
        if (error) {
            EXPECT_EQ(cancelled, std::unexpected(*error)) << reply;
        } else {
            // The text after << is evaluated only when the check fails, so error() is not called
            // on a result that holds a success.
            EXPECT_TRUE(cancelled) << reply << ": " << cancelled.error().to_string();
        }
    }
}

TEST(HtxConfirmations, ALinearCancelSucceedsOnlyWhenTheVenueNamesTheOrder) {
    const auto reply = [](std::string_view data) {
        return R"({"code":200,"message":"Success","data":)" + std::string(data) + R"(,"ts":1789716092325})";
    };
    // The same envelope as the error quotes it, keys sorted: code, data, message, ts. A data
    // object passed in must have its own keys sorted too, client_order_id before order_id.
    const auto not_confirmed = [](std::string_view data) {
        return unconfirmed(R"({"code":200,"data":)" + std::string(data) + R"(,"message":"Success","ts":1789716092325})");
    };
    // The ids are beyond 2^53, and doubles of this size stand 256 apart, so a reader going through
    // double could not tell the id ending in 681 from the one ending in 682. A client_order_id
    // alone confirms nothing, and the venue's own refusal keeps its kind and message instead of
    // turning into an unconfirmed cancel.
    const std::pair<std::string, std::optional<model::ExchangeError>> replies[] = {
        {std::string(v5_cancel_reply), std::nullopt},
        {reply(R"({"order_id":1550497891998535681})"), std::nullopt},
        {reply(R"({"order_id":"1550497891998535682","client_order_id":"577024242451838431"})"),
         not_confirmed(R"({"client_order_id":"577024242451838431","order_id":"1550497891998535682"})")},
        {reply(R"({"client_order_id":"577024242451838431"})"), not_confirmed(R"({"client_order_id":"577024242451838431"})")},
        {reply("{}"), not_confirmed("{}")},
        {reply("null"), not_confirmed("null")},
        {std::string(v5_not_found_reply), model::ExchangeError::not_found("The order does not exist.")},
    };
    for (const auto& [body, error] : replies) {
        ScriptedHtx venue(MarketKind::UsdMFutures);
        venue.reply(body);
        const auto cancelled = venue.adapter->cancel_order(btc_usdt, "1550497891998535681");
        if (error) {
            EXPECT_EQ(cancelled, std::unexpected(*error)) << body;
        } else {
            EXPECT_TRUE(cancelled) << body << ": " << cancelled.error().to_string();
        }
        // The request is checked for the failing replies too, as it goes out before any reply is
        // read. The whole header list is compared, so one extra header fails the test.
        const net::HttpRequest& sent = venue.rest->sent.at(0);
        EXPECT_EQ(path_of(sent), "/v5/trade/cancel_order");
        EXPECT_EQ(sent.body, R"({"contract_code":"BTC-USDT","order_id":"1550497891998535681"})");
        EXPECT_EQ(sent.headers, (net::HeaderList{{"Content-Type", "application/json"}}));
    }
}

TEST(HtxConfirmations, APlacementSucceedsOnlyWhenTheReplyNamesTheOrder) {
    OrderRequest limit;
    limit.symbol = btc_usdt;
    limit.order_type = model::OrderType::Limit;
    limit.quantity = dec("1");
    limit.price = dec("100");
    ScriptedHtx spot;
    // The order of the replies matters: a spot placement asks for its account first and only then
    // sends the order. The linear placement below needs no accounts reply.
    spot.with_account().reply(ok_data(R"("")"));
    EXPECT_EQ(spot.adapter->place_order(limit), std::unexpected(model::ExchangeError::deserialization("missing order id")));
    ScriptedHtx linear(MarketKind::UsdMFutures);
    linear.reply(code_data(R"({"order_id":""})"));
    EXPECT_EQ(linear.adapter->place_order(limit), std::unexpected(model::ExchangeError::deserialization("missing order id")));
}

TEST(HtxConfirmations, AnHtmlPageAnEmptyObjectOrNullNeverReadsAsSuccess) {
    const std::string page = "<!DOCTYPE html><html><head><title>502 Bad Gateway</title></head><body>" +
                             std::string(100'000, 'x') + "</body></html>";
    OrderRequest limit;
    limit.symbol = btc_usdt;
    limit.order_type = model::OrderType::Limit;
    limit.quantity = dec("1");
    limit.price = dec("100");
    using Call = std::function<std::optional<model::ExchangeError>(HtxAdapter&)>;
    // Generic in the result, so that calls with different value types fit the one Call signature.
    const auto error_of = [](const auto& result) -> std::optional<model::ExchangeError> {
        if (result) return std::nullopt;
        return result.error();
    };
    const std::pair<std::string_view, Call> calls[] = {
        {"place", [&](HtxAdapter& a) { return error_of(a.place_order(limit)); }},
        {"cancel", [&](HtxAdapter& a) { return error_of(a.cancel_order(btc_usdt, "59378")); }},
        {"query", [&](HtxAdapter& a) { return error_of(a.query_order(btc_usdt, "59378")); }},
    };
    for (MarketKind market : {MarketKind::Spot, MarketKind::UsdMFutures}) {
        for (const std::string& body : {page, std::string("{}"), std::string("null")}) {
            for (const auto& [name, call] : calls) {
                ScriptedHtx venue(market);
                // Without this the spot placement would take the body under test as its accounts
                // reply, and the order's own reply would go untested.
                if (market == MarketKind::Spot && name == "place") venue.with_account();
                // Status 200 leaves the body as the only sign of failure.
                venue.rest->reply(200, body);
                const auto error = call(*venue.adapter);
                // An ASSERT, because the next line dereferences the error.
                ASSERT_TRUE(error) << name << " " << body.substr(0, 20);
                EXPECT_LE(error->to_string().size(), short_error_bytes) << name;
            }
        }
    }
    // The length bound above would also hold for an error that left the page out, so this checks
    // that an excerpt is there and starts at the head of the page.
    ScriptedHtx venue;
    venue.rest->reply(200, page);
    const std::string text = failure_of(venue.adapter->cancel_order(btc_usdt, "59378")).to_string();
    EXPECT_NE(text.find("(body: <!DOCTYPE html>"), std::string::npos) << text.substr(0, 200);
}

}  // namespace htx_confirmations_test
}  // namespace tarvex::exchanges::htx
