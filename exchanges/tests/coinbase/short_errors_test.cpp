// Every error stays short, whatever the venue writes: each value of every reply the operations
// read, and of every stream message, made a megabyte long, gives an error of a few hundred bytes
// at most.
#include "coinbase/fixture.hpp"
#include "support/long_values.hpp"

namespace tarvex::exchanges::coinbase {
namespace coinbase_short_errors_test {

using model::OrderType;
using namespace testing;
using exchanges::testing::error_text;
using exchanges::testing::expect_short_errors;

using Operation = std::function<std::string(CoinbaseAdapter&)>;

// A request that passes the adapter's own checks, so that a failure comes from reading the reply
// and not from a refusal before sending. It sets no client id and leaves that to the adapter.
OrderRequest limit_order() {
    OrderRequest r;
    r.symbol = btc_usd;
    r.order_type = OrderType::Limit;
    r.quantity = dec("0.5");
    r.price = dec("30000");
    return r;
}

// The operations return different types; reducing each result to its error text gives them one
// signature, so a table row can name the operation that reads its reply.
const Operation place = [](CoinbaseAdapter& a) { return error_text(a.place_order(limit_order())); };
// This id matches one of the two cancel results in the table and not the other, which brings in
// both the rejection and the unconfirmed reply.
const Operation cancel = [](CoinbaseAdapter& a) { return error_text(a.cancel_order(btc_usd, "0000-00000")); };
const Operation query = [](CoinbaseAdapter& a) { return error_text(a.query_order(btc_usd, "0000-00000")); };
const Operation open_orders = [](CoinbaseAdapter& a) { return error_text(a.open_orders(std::nullopt)); };
const Operation balances = [](CoinbaseAdapter& a) { return error_text(a.balances()); };
const Operation book = [](CoinbaseAdapter& a) { return error_text(a.order_book(btc_usd, 10)); };
const Operation ticker = [](CoinbaseAdapter& a) { return error_text(a.ticker(btc_usd)); };
const Operation candles = [](CoinbaseAdapter& a) { return error_text(a.candles(btc_usd, "1m", 10)); };

// One well-formed reply with its status and the operation that reads it. The pointer refers to a
// constant at namespace scope, which outlives the table.
struct Reply {
    std::string body;
    uint16_t status;
    const Operation* operation;
};

TEST(CoinbaseShortErrors, EveryReplyOfEveryOperation) {
    // Holds error replies, which are read by status and text, beside replies of status 200, which
    // are read member by member. Both kinds can put venue text into an error, so an operation that
    // starts reading a new reply needs a row here.
    const Reply replies[] = {
        {R"({"error":"INVALID_ARGUMENT","message":"invalid product_id","error_details":"","preview_failure_reason":"x"})", 400, &place},
        {R"({"error":"UNKNOWN","message":"boom"})", 500, &cancel},
        {R"({"error":"NOT_FOUND","message":"order not found"})", 404, &query},
        {R"({"error":"UNAUTHORIZED","message":"Unauthorized"})", 401, &balances},
        {R"({"error":"INSUFFICIENT_FUND","message":"Insufficient balance in source account"})", 400, &place},
        {R"({"success":false,"error_response":{"error":"INSUFFICIENT_FUND","message":"no money","error_details":"d"}})", 200, &place},
        {R"({"success":true,"success_response":{"order_id":"0000-000000-000000","product_id":"BTC-USD","side":"BUY"}})", 200, &place},
        {R"({"results":[{"success":false,"failure_reason":"UNKNOWN_CANCEL_ORDER","order_id":"0000-00000"}]})", 200, &cancel},
        {R"({"results":[{"success":true,"failure_reason":"UNKNOWN_CANCEL_FAILURE_REASON","order_id":"1111-11111"}]})", 200, &cancel},
        {R"({"order":)" + std::string(order_object) + "}", 200, &query},
        {R"({"orders":[)" + std::string(order_object) + "]}", 200, &open_orders},
        {std::string(accounts_reply), 200, &balances},
        {std::string(book_reply), 200, &book},
        {std::string(ticker_reply), 200, &ticker},
        {std::string(candles_reply), 200, &candles},
    };
    for (const Reply& reply : replies) {
        // The callback runs for each altered body, and a new venue each time makes that body the
        // first reply taken. The status stays as in the table, so the altered reply goes down the
        // same path as the original.
        expect_short_errors(reply.body, [&](const std::string& body) {
            ScriptedCoinbase venue;
            venue.reply(body, reply.status);
            return (*reply.operation)(*venue.adapter);
        });
    }
}

TEST(CoinbaseShortErrors, EveryStreamMessage) {
    // Decoding needs just the message text, so no venue or stream is set up.
    const auto decode = [](const std::string& text) { return error_text(coinbase_decode_message(text)); };
    for (std::string_view message : {trades_message, l2_update_message, l2_snapshot_message, ticker_message})
        expect_short_errors(message, decode);
}

}  // namespace coinbase_short_errors_test
}  // namespace tarvex::exchanges::coinbase
