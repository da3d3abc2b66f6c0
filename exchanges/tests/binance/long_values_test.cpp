// Every value the venue writes, a megabyte long: whatever a reader makes of it, its error quotes
// the value short, over every REST reply and every stream message.
#include "binance/fixture.hpp"
#include "support/long_values.hpp"

namespace tarvex::exchanges::binance {
namespace binance_long_values_test {

using exchanges::testing::error_text;
using exchanges::testing::expect_short_errors;
using exchanges::testing::long_value_bytes;
using model::MarketKind;
using namespace testing;

// The order sets no side and no type, so it goes out with the defaults of OrderRequest, a market
// buy. Both tests that place an order share it.
OrderRequest market_buy() {
    OrderRequest order;
    order.symbol = btc_usdt;
    order.quantity = dec("1");
    return order;
}

// One REST operation over a reply: the market, the status, the reply, and the call.
struct Operation {
    // The table's rows point at string literals and the fixture's constants, and the struct owns
    // none of that text. A row over a temporary string would dangle once the vector is returned.
    std::string_view name;
    MarketKind market;
    uint16_t status;
    std::string_view reply;
    // Each call returns plain error text, so operations with different result types fit one
    // signature.
    std::function<std::string(BinanceAdapter&)> call;
};

// Three lambdas serve more than one row. The last two rows answer with 400 and 401, so the error
// body's own message is lengthened as well as the values of good replies.
std::vector<Operation> operations() {
    const auto spot = MarketKind::Spot;
    const auto futures = MarketKind::UsdMFutures;
    const auto ticker = [](BinanceAdapter& a) { return error_text(a.ticker(btc_usdt)); };
    const auto cancel = [](BinanceAdapter& a) { return error_text(a.cancel_order(btc_usdt, "28")); };
    const auto balances = [](BinanceAdapter& a) { return error_text(a.balances()); };
    return {
        {"depth", spot, 200, depth_reply, [](BinanceAdapter& a) { return error_text(a.order_book(btc_usdt, 5)); }},
        {"klines", spot, 200, kline_reply, [](BinanceAdapter& a) { return error_text(a.candles(btc_usdt, "1m", 5)); }},
        {"spot_ticker", spot, 200, spot_ticker_reply, ticker},
        {"futures_ticker", futures, 200, futures_ticker_reply, ticker},
        {"place", spot, 200, spot_order_reply, [](BinanceAdapter& a) { return error_text(a.place_order(market_buy())); }},
        {"spot_cancel", spot, 200, spot_cancel_reply, cancel},
        {"futures_cancel", futures, 200, futures_cancel_reply, cancel},
        {"query", futures, 200, futures_order_reply, [](BinanceAdapter& a) { return error_text(a.query_order(btc_usdt, "1")); }},
        {"open_orders", spot, 200, R"([{"symbol":"ETHBTC","orderId":1,"side":"SELL","type":"LIMIT","status":"NEW","origQty":"1","executedQty":"0","price":"0.05"}])",
         [](BinanceAdapter& a) { return error_text(a.open_orders(std::nullopt)); }},
        {"account", spot, 200, account_reply, balances},
        {"futures_balances", futures, 200, futures_balance_reply, balances},
        {"refusal", spot, 400, R"({"code":-1013,"msg":"Filter failure: LOT_SIZE"})", cancel},
        {"auth_refusal", spot, 401, R"({"code":-2015,"msg":"Invalid API-key, IP, or permissions for action."})", balances},
    };
}

// Each variant of a reply gets a new venue, so a scripted answer that one call leaves unread
// cannot answer the next. Operations with one request leave the second reply unused.
TEST(BinanceLongValues, EveryReplyValueIsQuotedShort) {
    for (const Operation& op : operations()) {
        SCOPED_TRACE(op.name);
        expect_short_errors(op.reply, [&](const std::string& reply) {
            ScriptedBinance venue(config_for(op.market));
            // The futures ticker's second request reads the book ticker.
            venue.rest->reply(op.status, reply).reply(200, std::string(book_ticker_reply));
            return op.call(*venue.adapter);
        });
    }
    // The loop above lengthens only the first reply of the futures ticker. Here the day ticker
    // stays valid, so the call reaches the second request and reads the lengthened book ticker.
    expect_short_errors(book_ticker_reply, [](const std::string& reply) {
        ScriptedBinance venue(config_for(MarketKind::UsdMFutures));
        venue.rest->reply(200, std::string(futures_ticker_reply)).reply(200, reply);
        return error_text(venue.adapter->ticker(btc_usdt));
    });
}

// The case that was reported: a valid order reply whose side is a megabyte long.
TEST(BinanceLongValues, AnUnknownSideOfAMegabyteGivesAShortError) {
    std::string reply(spot_order_reply);
    // 13 is the length of "side":"SELL" with its quotes and colon. If the fixture's side changes,
    // find returns npos and replace throws, so the test cannot quietly run on an unchanged reply.
    reply.replace(reply.find(R"("side":"SELL")"), 13, R"("side":")" + std::string(long_value_bytes, 'X') + "\"");
    ScriptedBinance venue;
    venue.rest->reply(200, reply);
    const auto placed = venue.adapter->place_order(market_buy());
    // This must stop the test, since error() may not be read from a result that holds a value.
    ASSERT_FALSE(placed);
    const std::string text = placed.error().to_string();
    // On failure only the first 80 characters are printed, which keeps a megabyte out of the test
    // log.
    EXPECT_TRUE(text.starts_with("deserialization error: unknown side XXX")) << text.substr(0, 80);
    EXPECT_LE(text.size(), 2048u);
    EXPECT_NE(text.find("X\xE2\x80\xA6"), std::string::npos);  // cut, with the ellipsis after
}

TEST(BinanceLongValues, EveryStreamValueIsQuotedShort) {
    // The messages name their symbol as the venue writes it, and both readers below look it up in
    // this map.
    const SymbolMap symbols = symbol_map({{"BTCUSDT", btc_usdt}});
    for (std::string_view text : {trade_message, ticker_message, depth_message, execution_report, futures_order_update,
                                  account_position, futures_account_update, mark_price_message, force_order_message}) {
        // The messages have no names of their own, so their first forty characters mark which one
        // failed.
        SCOPED_TRACE(text.substr(0, 40));
        expect_short_errors(text, [&](const std::string& message) {
            // The scan for hot messages runs first. If it accepts the message there is no error to
            // measure, and the empty string says so. Whatever it declines goes to the full
            // decoder, whose error text is then checked.
            if (const auto scanned = binance_scan_hot_message(message, symbols)) return std::string();
            return error_text(binance_decode_message(message, symbols));
        });
    }
}

}  // namespace binance_long_values_test
}  // namespace tarvex::exchanges::binance
