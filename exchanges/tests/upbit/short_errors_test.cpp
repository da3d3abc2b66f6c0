// Every error a REST reader gives quotes what it takes from the reply within the bound, a value
// of a megabyte included: the venue's error names and messages, unknown sides and states, and
// unreadable numbers alike. (The stream reports no errors: it skips what it cannot read.)
#include <functional>

#include "upbit/fixture.hpp"
#include "support/long_values.hpp"

namespace tarvex::exchanges::upbit {
namespace upbit_short_errors_test {

using namespace testing;
using exchanges::testing::expect_short_errors;

// Each reader of a REST reply, with the reply it reads.
struct Reader {
    std::string_view name;
    uint16_t status;
    std::string body;
    std::function<std::optional<model::ExchangeError>(UpbitAdapter&)> call;
};

template <class T>
std::optional<model::ExchangeError> failed(const std::expected<T, model::ExchangeError>& result) {
    if (result) return std::nullopt;
    return result.error();
}

std::vector<Reader> readers() {
    OrderRequest limit;
    limit.symbol = btc_krw;
    limit.order_type = model::OrderType::Limit;
    limit.quantity = dec("1");
    limit.price = dec("2");
    const std::string texts_book =
        R"([{"market":"KRW-BTC","timestamp":1,"orderbook_units":[{"ask_price":"1","bid_price":"1","ask_size":"1","bid_size":"1"}]}])";
    return {
        {"ticker", 200, R"([{"market":"KRW-BTC","trade_price":"1","acc_trade_volume_24h":"2","trade_timestamp":3}])",
         [](UpbitAdapter& a) { return failed(a.ticker(btc_krw)); }},
        {"book", 200, texts_book, [](UpbitAdapter& a) { return failed(a.order_book(btc_krw, 5)); }},
        {"candles", 200,
         R"([{"candle_date_time_utc":"2023-02-21T07:41:00","opening_price":"1","high_price":"1","low_price":"1","trade_price":"1","candle_acc_trade_volume":"1"}])",
         [](UpbitAdapter& a) { return failed(a.candles(btc_krw, "1m", 5)); }},
        {"place", 200, std::string(order_reply), [limit](UpbitAdapter& a) { return failed(a.place_order(limit)); }},
        {"cancel", 200, std::string(order_reply), [](UpbitAdapter& a) { return failed(a.cancel_order(btc_krw, order_uuid)); }},
        {"query", 200, std::string(order_reply), [](UpbitAdapter& a) { return failed(a.query_order(btc_krw, order_uuid)); }},
        {"open orders", 200, "[" + std::string(order_reply) + "]", [](UpbitAdapter& a) { return failed(a.open_orders(std::nullopt)); }},
        {"balances", 200, R"([{"currency":"KRW","balance":"1","locked":"0"}])", [](UpbitAdapter& a) { return failed(a.balances()); }},
        // The venue's error replies, whose name and message the errors carry.
        {"refusal", 400, R"({"error":{"name":"under_min_total_bid","message":"minimum total is 5000 KRW"}})",
         [limit](UpbitAdapter& a) { return failed(a.place_order(limit)); }},
        {"refused key", 401, R"({"error":{"name":"invalid_access_key","message":"no such key"}})",
         [](UpbitAdapter& a) { return failed(a.balances()); }},
        {"unknown order", 404, R"({"error":{"name":"order_not_found","message":"no such order"}})",
         [](UpbitAdapter& a) { return failed(a.cancel_order(btc_krw, order_uuid)); }},
        {"unknown market", 404, R"({"error":{"name":"invalid_market","message":"Code not found"}})",
         [](UpbitAdapter& a) { return failed(a.ticker(btc_krw)); }},
    };
}

TEST(UpbitShortErrors, EveryErrorOfARestReaderQuotesTheRepliesValuesShort) {
    for (const Reader& reader : readers()) {
        SCOPED_TRACE(reader.name);
        expect_short_errors(reader.body, [&](std::string_view body) {
            ScriptedUpbit venue;
            venue.rest->reply(reader.status, std::string(body));
            const auto error = reader.call(*venue.adapter);
            return error ? error->to_string() : std::string();
        });
    }
}

}  // namespace upbit_short_errors_test
}  // namespace tarvex::exchanges::upbit
