// Every proper prefix of each wire text and reply, members of the wrong JSON kind, a 10 MB body
// and deep nesting give the readers' failures or results: never a crash, nothing partial, and no
// error text holding the key, the secret or a token.
#include <functional>

#include "upbit/fixture.hpp"

namespace tarvex::exchanges::upbit {
namespace upbit_robustness_test {

using namespace testing;

// The error of a call, or none when it succeeded.
template <class T>
std::optional<model::ExchangeError> error_of(const std::expected<T, model::ExchangeError>& result) {
    // The calls return different value types. Keeping only the error lets one function signature
    // stand for all of them in Reader.
    return result ? std::nullopt : std::optional<model::ExchangeError>(result.error());
}

// A reply body together with the adapter call that reads it. The adapter is passed in, so each
// test can run the call against a fresh venue with a reply of its choice. The body must be one the
// call reads in full, which the prefix test checks.
struct Reader {
    std::string_view name;
    std::string body;
    std::function<std::optional<model::ExchangeError>(UpbitAdapter&)> call;
};

std::vector<Reader> readers() {
    // The order has to pass the checks made before sending. Were it refused, the place call would
    // fail without reading its reply, and the tests would say nothing about the reader.
    OrderRequest limit;
    limit.symbol = btc_krw;
    limit.order_type = model::OrderType::Limit;
    limit.quantity = dec("1");
    limit.price = dec("2");
    // The request is captured by value because the lambda outlives this function. The open orders
    // body is the single order's reply put into an array.
    return {
        {"ticker", R"([{"trade_price":1,"acc_trade_volume_24h":2,"trade_timestamp":3}])",
         [](UpbitAdapter& a) { return error_of(a.ticker(btc_krw)); }},
        {"book", R"([{"timestamp":1,"orderbook_units":[{"ask_price":1,"bid_price":1,"ask_size":1,"bid_size":1}]}])",
         [](UpbitAdapter& a) { return error_of(a.order_book(btc_krw, 5)); }},
        {"candles",
         R"([{"candle_date_time_utc":"2023-02-21T07:41:00","timestamp":1,"opening_price":1,"high_price":1,"low_price":1,"trade_price":1,"candle_acc_trade_volume":1}])",
         [](UpbitAdapter& a) { return error_of(a.candles(btc_krw, "1m", 5)); }},
        {"place", std::string(order_reply), [limit](UpbitAdapter& a) { return error_of(a.place_order(limit)); }},
        {"query", std::string(order_reply), [](UpbitAdapter& a) { return error_of(a.query_order(btc_krw, "u")); }},
        {"open orders", "[" + std::string(order_reply) + "]",
         [](UpbitAdapter& a) { return error_of(a.open_orders(std::nullopt)); }},
        {"balances", R"([{"currency":"KRW","balance":"1","locked":"0"}])",
         [](UpbitAdapter& a) { return error_of(a.balances()); }},
    };
}

// The status is 200 throughout, so the failure has to come from reading the body. Length 0 is
// included: an empty body must fail as Deserialization as well.
TEST(UpbitRobustness, EveryProperPrefixOfAReplyFailsAsUnreadable) {
    for (const Reader& reader : readers()) {
        for (size_t length = 0; length < reader.body.size(); ++length) {
            ScriptedUpbit venue;
            venue.rest->reply(200, reader.body.substr(0, length));
            const auto error = reader.call(*venue.adapter);
            ASSERT_TRUE(error) << reader.name << " " << length;
            EXPECT_TRUE(error->is<model::ExchangeError::Deserialization>()) << reader.name << " " << error->to_string();
        }
        // The whole body must succeed. Otherwise the prefixes might all be failing for a reason
        // that has nothing to do with being cut short.
        ScriptedUpbit whole;
        whole.rest->reply(200, reader.body);
        EXPECT_FALSE(reader.call(*whole.adapter)) << reader.name;
    }
}

TEST(UpbitRobustness, EveryProperPrefixOfAStreamTextYieldsNothing) {
    for (std::string_view text : {trade_message, orderbook_message, ticker_message}) {
        // The full text has to decode first, or the nullopt expected of its prefixes would prove
        // nothing.
        ASSERT_TRUE(upbit_decode_message(text)) << text;
        for (size_t length = 0; length < text.size(); ++length)
            EXPECT_EQ(upbit_decode_message(text.substr(0, length)), std::nullopt) << text.substr(0, length);
    }
}

// No particular result is expected, since some of these values are good for some readers. What is
// checked is that each call returns and that the text of an error holds none of the secrets.
TEST(UpbitRobustness, MembersOfTheWrongKindGiveErrorsThatHoldNoSecret) {
    // 1e400 is a well-formed JSON number that is too large for a double, so it tests the
    // conversion and not the syntax.
    const std::vector<std::string> kinds = {"null", "true", "-1", "1.5", "\"x\"", "[]", "{}", "[[]]", "[{}]", "[null]", "1e400"};
    for (const Reader& reader : readers()) {
        for (const std::string& value : kinds) {
            // The value stands as the whole body, as the only element of an array, in a row that
            // mixes members of several replies, and in a single order with a good side. The good
            // side lets the order reader get past its first check to the members after it.
            const std::vector<std::string> bodies = {
                value, "[" + value + "]",
                R"([{"trade_price":)" + value + R"(,"orderbook_units":)" + value + R"(,"timestamp":)" + value +
                    R"(,"candle_date_time_utc":)" + value +
                    R"(,"opening_price":)" + value + R"(,"side":)" + value + R"(,"state":)" + value + R"(,"volume":)" + value +
                    R"(,"currency":)" + value + "}]",
                R"({"side":"bid","volume":)" + value + R"(,"price":)" + value + R"(,"uuid":)" + value + "}",
            };
            for (const std::string& body : bodies) {
                ScriptedUpbit venue;
                venue.rest->reply(200, body);
                const auto error = reader.call(*venue.adapter);
                if (!error) continue;
                const std::string text = error->to_string();
                EXPECT_EQ(text.find(api_key), std::string::npos) << text;
                EXPECT_EQ(text.find(api_secret), std::string::npos) << text;
                // A JSON object that starts with a quoted name begins with "eyJ" in base64url, and
                // so does the header of a JWT. Finding it would mean that a token got into the
                // text.
                EXPECT_EQ(text.find("eyJ"), std::string::npos) << text;
            }
        }
    }
    for (std::string_view type : {"trade", "orderbook", "ticker"}) {
        for (const std::string& value : kinds) {
            // The type is a real one, so the message gets past the choice by type and the wrong
            // value reaches the members each decoder reads.
            std::string text = R"({"type":")" + std::string(type) + R"(","code":)" + value;
            for (const char* key : {"orderbook_units", "trade_price", "trade_volume", "ask_bid", "timestamp", "trade_timestamp",
                                    "acc_trade_volume_24h"})
                text += std::string(",\"") + key + "\":" + value;
            text += "}";
            (void)upbit_decode_message(text);  // decodes or is skipped; never a crash
        }
    }
}

TEST(UpbitRobustness, AHugeBodyAndDeepNestingFailInBoundedTime) {
    std::string huge = "[";
    while (huge.size() < 10'000'000)
        huge += R"({"candle_date_time_utc":"2023-02-21T07:41:00","opening_price":1,"high_price":1,"low_price":1,"trade_price":1,"candle_acc_trade_volume":1},)";
    // The empty object follows the last comma of the loop and keeps the array well-formed. None of
    // the rows has a timestamp, so the body parses and the failure is about a row, not about the
    // syntax.
    huge += "{}]";
    ScriptedUpbit venue;
    venue.reply(huge);
    EXPECT_EQ(venue.adapter->candles(btc_krw, "1m", 1),
              std::unexpected(model::ExchangeError::deserialization("candle timestamp missing")));
    // The brackets balance, so the text is well-formed and only its depth of 200000 can make it
    // fail.
    const std::string deep = std::string(200'000, '[') + std::string(200'000, ']');
    ScriptedUpbit nested;
    nested.reply(deep);
    const model::ExchangeError error = failure_of(nested.adapter->candles(btc_krw, "1m", 1));
    // The message is cut to 200 characters in case it should quote the body.
    EXPECT_NE(error.to_string().find("recursion limit exceeded"), std::string::npos) << error.to_string().substr(0, 200);
    // The error body cannot be read here, so the failure falls back on the HTTP status as its
    // code, with an empty message.
    ScriptedUpbit nested_error;
    nested_error.rest->reply(400, R"({"error":)" + deep + "}");
    EXPECT_EQ(nested_error.adapter->balances(), std::unexpected(model::ExchangeError::exchange("400", "")));
    // On the stream the same depth is just a message that does not decode, both as unclosed
    // objects and as the units of a message with a known type.
    EXPECT_EQ(upbit_decode_message(std::string(200'000, '{')), std::nullopt);
    EXPECT_EQ(upbit_decode_message(R"({"type":"orderbook","orderbook_units":)" + deep + "}"), std::nullopt);
}

}  // namespace upbit_robustness_test
}  // namespace tarvex::exchanges::upbit
