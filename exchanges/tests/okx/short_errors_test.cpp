// Replies and stream messages whose values are a megabyte long: whatever each reader makes of
// them, every error it gives stays short.
#include "okx/fixture.hpp"
#include "support/long_values.hpp"

namespace tarvex::exchanges::okx {
namespace okx_short_errors_test {

using exchanges::testing::error_text;
using exchanges::testing::expect_short_errors;
using model::OrderType;
using namespace testing;

// Sets just the price that the type needs: a limit order gets a price of 2, a stop-market order a
// stop price of 2, and another type would get neither.
OrderRequest order_of(OrderType type) {
    OrderRequest r;
    r.symbol = btc_usdt;
    r.order_type = type;
    r.quantity = dec("1");
    if (type == OrderType::Limit) r.price = dec("2");
    if (type == OrderType::StopMarket) r.stop_price = dec("2");
    return r;
}

// Each operation with the data it reads, and the error it gives for a reply body.
struct Operation {
    std::string_view name;
    // The data value alone, held as a view, so it must refer to text that lives as long as the
    // table, such as a literal.
    std::string_view data;
    std::function<std::string(OkxAdapter&)> call;
};

// The refused rows repeat a call with different data. Their envelope reports success and the
// refusal sits in the item's own sCode and sMsg, which is a separate way for venue text to reach
// an error.
const Operation operations[] = {
    {"ticker", ticker_data, [](OkxAdapter& a) { return error_text(a.ticker(btc_usdt)); }},
    {"books", books_data, [](OkxAdapter& a) { return error_text(a.order_book(btc_usdt, 5)); }},
    {"candles", candles_data, [](OkxAdapter& a) { return error_text(a.candles(btc_usdt, "1m", 5)); }},
    {"query", order_data, [](OkxAdapter& a) { return error_text(a.query_order(btc_usdt, "1")); }},
    {"pending", order_data, [](OkxAdapter& a) { return error_text(a.open_orders(std::nullopt)); }},
    {"place", place_data, [](OkxAdapter& a) { return error_text(a.place_order(order_of(OrderType::Limit))); }},
    {"place refused", R"([{"ordId":"","clOrdId":"","sCode":"51008","sMsg":"Order failed. Insufficient balance"}])",
     [](OkxAdapter& a) { return error_text(a.place_order(order_of(OrderType::Limit))); }},
    {"algo", algo_data, [](OkxAdapter& a) { return error_text(a.place_order(order_of(OrderType::StopMarket))); }},
    {"algo refused", R"([{"algoId":"","sCode":"51277","sMsg":"too far"}])",
     [](OkxAdapter& a) { return error_text(a.place_order(order_of(OrderType::StopMarket))); }},
    {"cancel", cancel_data, [](OkxAdapter& a) { return error_text(a.cancel_order(btc_usdt, "1")); }},
    {"cancel refused", R"([{"ordId":"1","sCode":"51400","sMsg":"Cancellation failed as the order does not exist."}])",
     [](OkxAdapter& a) { return error_text(a.cancel_order(btc_usdt, "1")); }},
    {"balance", balance_data, [](OkxAdapter& a) { return error_text(a.balances()); }},
};

TEST(OkxShortErrors, EveryReplyValueLongGivesAShortError) {
    for (const Operation& operation : operations) {
        SCOPED_TRACE(operation.name);
        // The status selects how an unreadable body is reported: at 200 as a deserialization error
        // quoting the body, at 500 as an exchange error with the body as its message. Both could
        // carry a long value out.
        for (const uint16_t status : {uint16_t{200}, uint16_t{500}}) {
            expect_short_errors(envelope(operation.data), [&](const std::string& body) {
                // A new venue for each variant keeps one scripted reply matched to one call, with
                // nothing left over from the variant before.
                ScriptedOkx venue;
                venue.rest->reply(status, body);
                return operation.call(*venue.adapter);
            });
        }
        // The venue's refusal of the request, each of its texts long.
        expect_short_errors(R"({"code":"51000","msg":"Parameter instId error","data":)" + std::string(operation.data) + "}",
                            [&](const std::string& body) {
                                ScriptedOkx venue;
                                // Here the envelope itself refuses. Code 51000 maps to an invalid
                                // symbol error whose text is the venue's msg, so a long msg would
                                // pass straight into the error unless it is shortened. The
                                // operation's data stays in the body so that its values are
                                // covered on this path too.
                                venue.rest->reply(200, body);
                                return operation.call(*venue.adapter);
                            });
    }
}

TEST(OkxShortErrors, EveryStreamValueLongGivesAShortError) {
    const SymbolMap symbols = symbol_map({{"BTC-USDT", btc_usdt}});
    // The same symbol and watched swap as in the prefix test, under which each of these texts
    // decodes to one event before its values are made long.
    const DerivativesWatch watch{{"IOST-USDT-SWAP", DerivativeStream::Liquidation}};
    for (std::string_view text : {trades_message, books_snapshot_message, books_update_message, tickers_message,
                                  funding_message, liquidation_message, orders_message, account_message}) {
        expect_short_errors(text, [&](const std::string& variant) {
            // Decoding needs no adapter or scripted reply, so the variant goes directly to the
            // decoder.
            return error_text(okx_decode_message(variant, symbols, watch));
        });
    }
}

}  // namespace okx_short_errors_test
}  // namespace tarvex::exchanges::okx
