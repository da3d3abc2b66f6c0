// Every value the venue writes, a megabyte long: whatever a reader makes of it, its error quotes
// the value short, over every REST reply and every stream message.
#include "bybit/fixture.hpp"
#include "support/long_values.hpp"

namespace tarvex::exchanges::bybit {
namespace bybit_long_values_test {

using exchanges::testing::error_text;
using exchanges::testing::expect_short_errors;
using model::MarketKind;
using namespace testing;

OrderRequest limit_buy() {
    OrderRequest order;
    order.symbol = btc_usdt;
    order.order_type = model::OrderType::Limit;
    order.quantity = dec("1");
    order.price = dec("2");
    return order;
}

// One REST operation over a whole reply body and the call that reads it.
struct Operation {
    std::string_view name;
    std::string body;
    std::function<std::string(BybitAdapter&)> call;
};

std::vector<Operation> operations() {
    const auto cancel = [](BybitAdapter& a) { return error_text(a.cancel_order(btc_usdt, "1")); };
    const auto query = [](BybitAdapter& a) { return error_text(a.query_order(btc_usdt, "1")); };
    return {
        {"ticker", envelope(ticker_result), [](BybitAdapter& a) { return error_text(a.ticker(btc_usdt)); }},
        {"klines", envelope(kline_result), [](BybitAdapter& a) { return error_text(a.candles(btc_usdt, "1m", 5)); }},
        {"book", envelope(book_result), [](BybitAdapter& a) { return error_text(a.order_book(btc_usdt, 5)); }},
        {"place", envelope(create_result), [](BybitAdapter& a) { return error_text(a.place_order(limit_buy())); }},
        {"cancel", envelope(R"({"orderId":"c6f055d9-7f21-4079-913d-e6523a9cfffa","orderLinkId":"linear-004"})"), cancel},
        {"query", envelope(order_list_result), query},
        {"open_orders", envelope(order_list_result),
         [](BybitAdapter& a) { return error_text(a.open_orders(std::nullopt)); }},
        {"balances", envelope(wallet_result), [](BybitAdapter& a) { return error_text(a.balances()); }},
        {"not_found", R"({"retCode":110001,"retMsg":"order not exists or too late to cancel","result":{}})", cancel},
        {"auth", R"({"retCode":10004,"retMsg":"error sign! origin_string[1658385579423XXXXXXXXXXXXXXXXXX5000]"})", query},
        {"refusal", R"({"retCode":10002,"retMsg":"invalid request, please check your server timestamp"})", cancel},
    };
}

TEST(BybitLongValues, EveryReplyValueIsQuotedShort) {
    for (const Operation& op : operations()) {
        SCOPED_TRACE(op.name);
        for (uint16_t status : {200, 403}) {
            expect_short_errors(op.body, [&](const std::string& body) {
                ScriptedBybit venue(config_for(MarketKind::UsdMFutures));
                venue.rest->reply(status, body);
                return op.call(*venue.adapter);
            });
        }
    }
}

// The case that was reported at another venue: a valid order row whose side is a megabyte long
// (of a letter the test key does not hold, which the reply would show as hidden).
TEST(BybitLongValues, AnUnknownSideOfAMegabyteGivesAShortError) {
    std::string result(order_list_result);
    result.replace(result.find(R"("side":"Buy")"), 12,
                   R"("side":")" + std::string(exchanges::testing::long_value_bytes, 'Z') + "\"");
    ScriptedBybit venue;
    venue.ok(result);
    const std::string text = error_text(venue.adapter->query_order(btc_usdt, "1"));
    EXPECT_TRUE(text.starts_with("deserialization error: unknown side ZZZ")) << text.substr(0, 80);
    EXPECT_LE(text.size(), 1024u);
}

TEST(BybitLongValues, EveryStreamValueIsQuotedShort) {
    const SymbolMap symbols = symbol_map({{"BTCUSDT", btc_usdt}});
    for (std::string_view text : {trade_message, ticker_message, book_snapshot_message, book_delta_message, order_message,
                                  wallet_message, liquidation_message}) {
        SCOPED_TRACE(text.substr(0, 40));
        expect_short_errors(text, [&](const std::string& message) {
            if (bybit_scan_hot_message(message, symbols)) return std::string();
            return error_text(bybit_decode_message(message, symbols));
        });
    }
}

}  // namespace bybit_long_values_test
}  // namespace tarvex::exchanges::bybit
