// Every error a reader gives quotes what it takes from the reply or the message within the
// bound, a value of a megabyte included: the venue's codes and messages, unknown names and
// unreadable numbers alike.
#include "htx/fixture.hpp"
#include "support/long_values.hpp"

namespace tarvex::exchanges::htx {
namespace htx_short_errors_test {

using model::MarketKind;
using namespace testing;
using exchanges::testing::expect_short_errors;
using exchanges::testing::short_error_bytes;

// Each reader of a REST reply, with the reply it reads.
struct Reader {
    // Passed to SCOPED_TRACE, so a failure raised inside the shared checker names the reader it
    // came from.
    std::string_view name;
    MarketKind market;
    // Replies are served in the order they were queued. A row that needs the account id but leaves
    // this false would have its account lookup consume `body`, and the reader under test would
    // never see it.
    bool spot_account;  // the spot account is asked first
    std::string body;
    // Gives the reader's error, or none when it accepted the reply. An altered body that still
    // reads well is therefore no failure.
    std::function<std::optional<model::ExchangeError>(HtxAdapter&)> call;
};

// Drops the value of a result and keeps only its error, so readers that return tickers, orders or
// balances all fit the one function type in the table. The error is returned by value because the
// result is usually a temporary of the calling lambda.
template <class T>
std::optional<model::ExchangeError> failed(const std::expected<T, model::ExchangeError>& result) {
    if (result) return std::nullopt;
    return result.error();
}

std::vector<Reader> readers() {
    const auto spot = MarketKind::Spot;
    const auto linear = MarketKind::UsdMFutures;
    // The two order requests are captured by value below: the lambdas are returned in the table
    // and outlive these locals.
    OrderRequest limit;
    limit.symbol = btc_usdt;
    limit.order_type = model::OrderType::Limit;
    limit.quantity = dec("1");
    limit.price = dec("100");
    // Copied only after every field of `limit` is set, so the stop order keeps its symbol,
    // quantity and price of 100 and adds a trigger at 90.
    OrderRequest stop = limit;
    stop.order_type = model::OrderType::StopLimit;
    stop.stop_price = dec("90");
    // Ids and amounts are written as JSON texts here. The same row serves twice: as a single
    // object for the order query and inside "[...]" for the open orders list.
    const std::string spot_row_texts =
        R"({"id":"59378","symbol":"ethusdt","client-order-id":"c-1","amount":"10.1","price":"100.1","type":"buy-limit","field-amount":"1","state":"partial-filled"})";
    const std::string swap_row_texts =
        R"({"id":"9","order_id":"9","client_order_id":"7","contract_code":"BTC-USDT","side":"sell","type":"limit","price":"50000","volume":"2","state":"partially_filled","trade_volume":"1","trade_avg_price":"1"})";
    // Pastes `data` in unquoted, so it must already be valid JSON: `{"order_id":"1"}` gives
    // `{"code":200,"message":"Success","data":{"order_id":"1"}}`.
    const auto v5 = [](const std::string& data) { return R"({"code":200,"message":"Success","data":)" + data + "}"; };
    // The rows "spot error", "code error" and "swap refusal" are refusals as they stand, so they
    // cover the venue's own code and message. The others start from a reply in the shape of a
    // success and cover what is quoted from its data.
    return {
        {"ticker", spot, false, R"({"status":"ok","ts":1,"tick":{"close":"1","bid":["2","1"],"ask":["3","1"],"amount":"4"}})",
         [](HtxAdapter& a) { return failed(a.ticker(btc_usdt)); }},
        {"depth", spot, false, depth_rest(R"([["100","1"]])", R"([["101","1"]])"),
         [](HtxAdapter& a) { return failed(a.order_book(btc_usdt, 5)); }},
        {"klines", spot, false, R"({"status":"ok","data":[{"id":1700000060,"open":"1","high":"2","low":"0.5","close":"1","amount":"5"}]})",
         [](HtxAdapter& a) { return failed(a.candles(btc_usdt, "1m", 5)); }},
        {"accounts", spot, false, R"({"status":"ok","data":[{"id":"100009","type":"spot"}]})",
         [](HtxAdapter& a) { return failed(htx_spot_account_id(a)); }},
        {"spot error", spot, false, R"({"status":"error","err-code":"order-orderstate-error","err-msg":"the order state is error"})",
         [](HtxAdapter& a) { return failed(a.query_order(btc_usdt, "1")); }},
        {"code error", linear, false, R"({"code":1030,"message":"Your request is too frequent."})",
         [](HtxAdapter& a) { return failed(a.query_order(btc_usdt, "1")); }},
        {"spot order", spot, false, ok_data(spot_row_texts), [](HtxAdapter& a) { return failed(a.query_order(btc_usdt, "1")); }},
        {"swap order", linear, false, v5(swap_row_texts), [](HtxAdapter& a) { return failed(a.query_order(btc_usdt, "1")); }},
        {"open orders", spot, true, ok_data("[" + spot_row_texts + "]"), [](HtxAdapter& a) { return failed(a.open_orders(std::nullopt)); }},
        {"swap open orders", linear, false, v5("[" + swap_row_texts + "]"),
         [](HtxAdapter& a) { return failed(a.open_orders(std::nullopt)); }},
        {"place", spot, true, ok_data(R"("1")"), [limit](HtxAdapter& a) { return failed(a.place_order(limit)); }},
        {"swap place", linear, false, v5(R"({"order_id":"1"})"), [limit](HtxAdapter& a) { return failed(a.place_order(limit)); }},
        {"trigger", spot, true, code_data(R"({"clientOrderId":"1"})"), [stop](HtxAdapter& a) { return failed(a.place_order(stop)); }},
        {"spot cancel", spot, false, ok_data(R"("1")"), [](HtxAdapter& a) { return failed(a.cancel_order(btc_usdt, "1")); }},
        {"swap cancel", linear, false, v5(R"({"order_id":"1","client_order_id":"7"})"),
         [](HtxAdapter& a) { return failed(a.cancel_order(btc_usdt, "1")); }},
        {"spot balances", spot, true, ok_data(R"({"list":[{"currency":"usdt","type":"trade","balance":"1"}]})"),
         [](HtxAdapter& a) { return failed(a.balances()); }},
        {"swap balances", linear, false, v5(R"({"details":[{"currency":"USDT","available":"-1","initial_margin":"2"}]})"),
         [](HtxAdapter& a) { return failed(a.balances()); }},
        {"swap refusal", linear, false, R"({"code":1067,"message":"Illegal parameter margin_mode.","data":null})",
         [](HtxAdapter& a) { return failed(a.balances()); }},
    };
}

TEST(HtxShortErrors, EveryErrorOfARestReaderQuotesTheRepliesValuesShort) {
    for (const Reader& reader : readers()) {
        SCOPED_TRACE(reader.name);
        expect_short_errors(reader.body, [&](std::string_view body) {
            // A new venue for each body: an account id kept from an earlier body, or a reply left
            // unread, would change which reply the reader gets.
            ScriptedHtx venue(reader.market);
            // Must come before the body is queued, since the account lookup is the first request
            // these readers send.
            if (reader.spot_account) venue.with_account();
            venue.rest->reply(200, std::string(body));
            const auto error = reader.call(*venue.adapter);
            // An empty string tells the checker that this body produced no error.
            return error ? error->to_string() : std::string();
        });
    }
    // The venue's own error texts, long, under the envelope's error status.
    ScriptedHtx venue;
    // Each text is 1,048,576 characters long. A code the adapter does not know ends up in the
    // error together with the message, so both long values reach the same error.
    venue.rest->reply(200, R"({"status":"error","err-code":")" + std::string(1 << 20, 'c') + R"(","err-msg":")" +
                               std::string(1 << 20, 'm') + R"("})");
    // The bound is on the whole printed error, so the code and the message have to fit in it
    // together.
    EXPECT_LE(failure_of(venue.adapter->ticker(btc_usdt)).to_string().size(), short_error_bytes);
}

TEST(HtxShortErrors, EveryErrorOfAStreamReaderQuotesTheMessagesValuesShort) {
    // One message for each shape the stream decoder is tried on: trades, depth, the spot ticker,
    // the linear detail, and the order and balance pushes.
    const std::string texts[] = {
        R"({"ch":"market.btcusdt.trade.detail","ts":1,"tick":{"data":[{"ts":1,"amount":"1","price":"2","direction":"buy"}]}})",
        depth_push(R"([["100","1"]])", R"([["101","1"]])"),
        R"({"ch":"market.btcusdt.ticker","ts":1,"tick":{"close":"1","bid":"1","ask":"1","amount":"1"}})",
        R"({"ch":"market.BTC-USDT.detail","ts":1,"tick":{"close":"1","amount":"1"}})",
        std::string(order_push),
        std::string(balance_push),
    };
    for (const std::string& text : texts) {
        expect_short_errors(text, [](std::string_view message) {
            // Decoding takes just the text and the symbol table, so no scripted venue is needed
            // and nothing carries over between messages.
            const auto decoded = htx_decode_message(message, btc_usdt_symbols());
            return decoded ? std::string() : decoded.error().to_string();
        });
    }
}

}  // namespace htx_short_errors_test
}  // namespace tarvex::exchanges::htx
