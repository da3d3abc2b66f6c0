// A cancel, a placement or a query succeeds only on the venue's order object: the cancel's names
// the order cancelled, the others name an order at all; an HTML page, an empty object or null
// never reads as success.
#include "upbit/fixture.hpp"
#include "support/long_values.hpp"

namespace tarvex::exchanges::upbit {
namespace upbit_confirmations_test {

using namespace testing;
using exchanges::testing::short_error_bytes;

// Builds the error expected for a refused reply, such as "cancel not confirmed (body: {})".
// `reply` must be the body as the adapter quotes it, which can differ from the text the venue
// sent.
model::ExchangeError quoting(std::string_view text, std::string_view reply) {
    return model::ExchangeError::deserialization(std::string(text) + " (body: " + std::string(reply) + ")");
}

TEST(UpbitConfirmations, ACancelSucceedsOnlyOnTheOrderItCancels) {
    // Each row pairs a reply with the error it must give, or nullopt for success. In the last row
    // the venue sends uuid before state, but the quote has state first: the error quotes the
    // document as read, its members in name order, not the raw text.
    const std::pair<std::string, std::optional<model::ExchangeError>> replies[] = {
        {std::string(order_reply), std::nullopt},
        {"{}", quoting("cancel not confirmed", "{}")},
        {"null", quoting("cancel not confirmed", "null")},
        {"[1,2]", quoting("cancel not confirmed", "[1,2]")},
        {R"({"uuid":""})", quoting("cancel not confirmed", R"({"uuid":""})")},
        {R"({"uuid":7})", quoting("cancel not confirmed", R"({"uuid":7})")},
        {R"({"uuid":"another-order","state":"cancel"})", quoting("cancel not confirmed", R"({"state":"cancel","uuid":"another-order"})")},
    };
    for (const auto& [reply, error] : replies) {
        // A new venue for each reply keeps its script apart from the rows before it.
        ScriptedUpbit venue;
        venue.reply(reply);
        const auto cancelled = venue.adapter->cancel_order(btc_krw, order_uuid);
        if (error) {
            EXPECT_EQ(cancelled, std::unexpected(*error)) << reply;
        } else {
            // The message is evaluated only when the check fails, so error() is never called on a
            // result that holds a value.
            EXPECT_TRUE(cancelled) << reply << ": " << cancelled.error().to_string();
        }
    }
}

TEST(UpbitConfirmations, APlacementOrAQueryNeedsTheOrderObject) {
    OrderRequest limit;
    limit.symbol = btc_krw;
    limit.order_type = model::OrderType::Limit;
    limit.quantity = dec("1");
    limit.price = dec("100");
    // The text sent, then the text quoted in the error. The last row sends state before side and
    // is quoted the other way round, while an empty uuid is refused just as a missing one is.
    const std::pair<std::string_view, std::string_view> replies[] = {
        {"{}", "{}"},
        {"null", "null"},
        {"[]", "[]"},
        {R"({"side":"bid","state":"wait","uuid":""})", R"({"side":"bid","state":"wait","uuid":""})"},
        {R"({"state":"wait","side":"bid"})", R"({"side":"bid","state":"wait"})"},
    };
    for (const auto& [reply, quoted] : replies) {
        ScriptedUpbit venue;
        // One reply for the placement and one for the query, which must refuse the same body with
        // the same error.
        venue.reply(reply).reply(reply);
        EXPECT_EQ(venue.adapter->place_order(limit), std::unexpected(quoting("missing order uuid", quoted))) << reply;
        EXPECT_EQ(venue.adapter->query_order(btc_krw, order_uuid), std::unexpected(quoting("missing order uuid", quoted))) << reply;
    }
}

// The page is over 100,000 bytes long, so an error that quoted it whole would break the size limit
// checked below.
TEST(UpbitConfirmations, AnHtmlPageAnEmptyObjectOrNullNeverReadsAsSuccess) {
    const std::string page = "<!DOCTYPE html><html><head><title>502 Bad Gateway</title></head><body>" +
                             std::string(100'000, 'x') + "</body></html>";
    OrderRequest limit;
    limit.symbol = btc_krw;
    limit.order_type = model::OrderType::Limit;
    limit.quantity = dec("1");
    limit.price = dec("100");
    for (const std::string& body : {page, std::string("{}"), std::string("null")}) {
        ScriptedUpbit venue;
        // The status is 200 even for the page titled 502, so only the body can show that the call
        // did not succeed. One reply is queued for each of the three calls.
        venue.rest->reply(200, body).reply(200, body).reply(200, body);
        // A braced list is evaluated left to right, so the placement, the cancel and the query run
        // in that order. A failed check prints only the first 200 bytes of the error.
        for (const std::string& error : {failure_of(venue.adapter->place_order(limit)).to_string(),
                                         failure_of(venue.adapter->cancel_order(btc_krw, order_uuid)).to_string(),
                                         failure_of(venue.adapter->query_order(btc_krw, order_uuid)).to_string()})
            EXPECT_LE(error.size(), short_error_bytes) << error.substr(0, 200);
    }
}

}  // namespace upbit_confirmations_test
}  // namespace tarvex::exchanges::upbit
