// Every proper prefix of each wire text and reply, values of the wrong JSON kind, a 10 MB body
// and deep nesting give the readers' failures: never a crash, and no error text holding the
// credentials or a signature.
#include "gate/fixture.hpp"
#include "support/long_values.hpp"

namespace tarvex::exchanges::gate {
namespace gate_robustness_test {

using model::MarketKind;
using namespace testing;

// Wraps a result in the envelope of a stream message. Both arguments go in unescaped and the
// result unquoted, so a caller may pass JSON of any kind: the result null gives "result":null, not
// a string.
std::string update(std::string_view channel, std::string_view result) {
    return R"({"event":"update","channel":")" + std::string(channel) + R"(","result":)" + std::string(result) + "}";
}

// Cuts each message at every length and expects a Deserialization error each time. The texts are
// JSON objects closed by their last brace, so no shorter piece of one is complete JSON.
TEST(GateRobustness, EveryProperPrefixOfAStreamTextFails) {
    const SymbolMap symbols = symbol_map({{"BTC_USDT", btc_usdt}});
    const DerivativesWatch watch{{"BTC_USDT", DerivativeStream::Funding}};
    const std::vector<std::string> texts = {
        std::string(spot_trade_message), std::string(spot_ticker_message), std::string(spot_book_message),
        std::string(spot_full_book_message), std::string(futures_trades_message), std::string(futures_ticker_message), std::string(futures_book_message),
        update("spot.orders", "[" + std::string(spot_order_row) + "]"),
        update("futures.orders", "[" + std::string(futures_order_row) + "]"),
        update("spot.balances", R"([{"currency":"USDT","total":"1"}])")};
    for (const std::string& text : texts) {
        // The whole text has to give at least one event first; otherwise its prefixes could fail
        // for a reason that has nothing to do with the cut.
        ASSERT_FALSE(gate_decode_message(text, symbols, watch)->empty()) << text;
        // Runs from 0, the empty text, to size - 1, which lacks just the last character; the whole
        // text is left out because it decodes.
        for (size_t length = 0; length < text.size(); ++length) {
            // The view ends in the middle of the string with the remaining characters right behind
            // it, so a decoder that read on past the view's length would find the whole message
            // and be caught below.
            auto decoded = gate_decode_message(std::string_view(text).substr(0, length), symbols, watch);
            // ASSERT rather than EXPECT: the next line reads error(), which must not be called on
            // a result that holds a value.
            ASSERT_FALSE(decoded.has_value()) << text.substr(0, length);
            EXPECT_TRUE(decoded.error().is<model::ExchangeError::Deserialization>());
        }
    }
}

// Drops the value of a result and keeps its error, with nullopt for success. Calls that return
// tickers, books, candles or orders thus share the one return type that Reader::call needs.
template <class T>
std::optional<model::ExchangeError> failure(const std::expected<T, model::ExchangeError>& result) {
    if (result) return std::nullopt;
    return result.error();
}

// One adapter call together with the market its adapter is built for and the reply it is to read.
// The tests script `body`, or a spoiled form of it, as the venue's answer and then run `call`,
// which reports success as nullopt.
struct Reader {
    std::string_view name;
    MarketKind market;
    std::string body;
    std::function<std::optional<model::ExchangeError>(GateAdapter&)> call;
};

// Sets a limit price and a stop price whatever the type, so the same request serves the plain
// Limit order and the StopLimit one that has to carry both.
OrderRequest order_of(model::OrderType type) {
    OrderRequest r;
    r.symbol = btc_usdt;
    r.order_type = type;
    r.quantity = dec("1");
    r.price = dec("2");
    r.stop_price = dec("3");
    return r;
}

// The replies that the calls must accept whole, as the prefix test checks. A body added here must
// be a JSON object or array: a bare number such as 12 has the readable prefix 1, which would not
// fail as unreadable JSON. The two markets need rows of their own because their shapes differ, as
// in ["1","2"] against {"p":"1","s":2} for a book level.
std::vector<Reader> readers() {
    const auto spot = MarketKind::Spot;
    const auto futures = MarketKind::UsdMFutures;
    return {
        {"ticker", spot, R"([{"last":"1","highest_bid":"1","lowest_ask":"1","base_volume":"1"}])",
         [](GateAdapter& a) { return failure(a.ticker(btc_usdt)); }},
        {"book", spot, R"({"update":1,"bids":[["1","2"]],"asks":[]})", [](GateAdapter& a) { return failure(a.order_book(btc_usdt, 5)); }},
        {"futures book", futures, R"({"id":1,"bids":[{"p":"1","s":2}],"asks":[]})",
         [](GateAdapter& a) { return failure(a.order_book(btc_usdt, 5)); }},
        {"candles", spot, R"([["1","1","1","1","1","1","1"]])", [](GateAdapter& a) { return failure(a.candles(btc_usdt, "1m", 5)); }},
        {"futures candles", futures, R"([{"t":1,"o":"1","h":"1","l":"1","c":"1"}])",
         [](GateAdapter& a) { return failure(a.candles(btc_usdt, "1m", 5)); }},
        {"spot order", spot, std::string(spot_order_row), [](GateAdapter& a) { return failure(a.query_order(btc_usdt, "1")); }},
        {"futures order", futures, std::string(futures_order_row), [](GateAdapter& a) { return failure(a.query_order(btc_usdt, "1")); }},
        {"open orders", spot, "[" + std::string(spot_order_row) + "]", [](GateAdapter& a) { return failure(a.open_orders(btc_usdt)); }},
        {"futures open orders", futures, "[" + std::string(futures_order_row) + "]",
         [](GateAdapter& a) { return failure(a.open_orders(btc_usdt)); }},
        {"place", spot, std::string(spot_order_row), [](GateAdapter& a) { return failure(a.place_order(order_of(model::OrderType::Limit))); }},
        {"trigger", futures, R"({"id":1})", [](GateAdapter& a) { return failure(a.place_order(order_of(model::OrderType::StopLimit))); }},
        {"cancel", spot, std::string(spot_cancelled_row), [](GateAdapter& a) { return failure(a.cancel_order(btc_usdt, "1")); }},
        {"spot balances", spot, R"([{"currency":"USDT"}])", [](GateAdapter& a) { return failure(a.balances()); }},
        {"futures balances", futures, R"({"currency":"USDT"})", [](GateAdapter& a) { return failure(a.balances()); }},
    };
}

TEST(GateRobustness, EveryProperPrefixOfAReplyFailsAsUnreadable) {
    for (const Reader& reader : readers()) {
        for (size_t length = 0; length < reader.body.size(); ++length) {
            // A new venue for each length, so that no reply or adapter state left by the previous
            // cut can decide this one.
            ScriptedGate venue(reader.market);
            venue.reply(reader.body.substr(0, length));
            const auto error = reader.call(*venue.adapter);
            ASSERT_TRUE(error) << reader.name << " " << length;
            EXPECT_TRUE(error->is<model::ExchangeError::Deserialization>()) << reader.name << " " << error->to_string();
        }
        // The counterpart of the loop: the uncut body has to be read without error, which shows
        // that the failures above come from the cut and not from a body the reader would refuse
        // anyway.
        ScriptedGate whole(reader.market);
        whole.reply(reader.body);
        EXPECT_FALSE(reader.call(*whole.adapter)) << reader.name;
    }
}

// Feeds values of unexpected kinds to the reply readers, then to the stream decoder. A reply may
// be accepted or refused, and only the text of an error is checked for the credentials; a stream
// message that is refused must be refused as Deserialization.
TEST(GateRobustness, ValuesOfTheWrongKindGiveErrorsThatHoldNoSecret) {
    // Besides plain values of each JSON kind there are near misses of real replies: an object
    // where a book has its list of bids, and a candle row of seven numbers instead of strings.
    // 18446744073709551616 is 2^64, one more than a uint64_t can hold.
    const std::vector<std::string> kinds = {"null", "true", "-1", "1.5", "\"x\"", "[]", "{}", "[[]]", "[{}]", "[null]",
                                            R"({"bids":{}})", R"([{"t":{}}])", "[[1,2,3,4,5,6,7]]", "18446744073709551616"};
    for (const Reader& reader : readers()) {
        for (const std::string& body : kinds) {
            // The same body is sent once as a successful reply and once as an HTTP error, since a
            // refused request is reported by another route than an unreadable answer.
            for (uint16_t status : {uint16_t{200}, uint16_t{400}}) {
                ScriptedGate venue(reader.market);
                venue.reply(body, status);
                const auto error = reader.call(*venue.adapter);
                // Some of these bodies can be a valid answer to some call, so success is no
                // failure of the test; there is just no text to search.
                if (!error) continue;
                const std::string text = error->to_string();
                EXPECT_EQ(text.find(api_secret), std::string::npos) << text;
                EXPECT_EQ(text.find(api_key), std::string::npos) << text;
            }
        }
    }
    // No market is known to the decoder here, while the watch lists "x", the one plain string
    // among the values below, so a row whose contract is "x" names a watched market.
    const SymbolMap symbols;
    const DerivativesWatch watch{{"x", DerivativeStream::Funding}, {"x", DerivativeStream::MarkIndex}};
    for (std::string_view channel : {"spot.trades", "spot.tickers", "spot.order_book_update", "futures.trades", "futures.tickers",
                                     "futures.order_book_update", "spot.orders", "futures.orders", "spot.balances",
                                     "futures.balances"}) {
        // 1e400 is valid JSON but lies beyond the range of a double, whose largest value is about
        // 1.8e308.
        for (const char* value : {"null", "true", "1", "-1", "1e400", "\"x\"", "[]", "{}", "[[1]]", "[\"a\",\"b\"]", "[{}]"}) {
            std::string row = "{";
            bool first = true;
            // One row carries the field names of all the channels, each with the same value, so a
            // single loop serves them all. For the value null it begins
            // {"currency_pair":null,"contract":null.
            for (const char* key : {"currency_pair", "contract", "price", "amount", "size", "side", "last", "s", "u", "U", "b",
                                    "a", "t", "id", "left", "currency", "total", "available", "balance", "mark_price",
                                    "funding_rate", "index_price", "status", "create_time_ms"}) {
                row += std::string(first ? "" : ",") + "\"" + key + "\":" + value;
                first = false;
            }
            row += "}";
            // Tries the row as a bare object, as the only element of a list, and the value itself
            // in place of any row, because channels differ in whether their result is an object or
            // a list.
            for (const std::string& result : {row, "[" + row + "]", std::string(value)}) {
                auto decoded = gate_decode_message(update(channel, result), symbols, watch);
                if (!decoded) {
                    EXPECT_TRUE(decoded.error().is<model::ExchangeError::Deserialization>()) << channel << result;
                }
            }
        }
    }
}

// Before: a value of a reply or message went into an error whole, so a megabyte of it made an
// error of a megabyte. Every value of every reply and message, a megabyte long, gives an error
// (where it gives one) within the bound.
TEST(GateRobustness, EveryErrorQuotesTheVenuesValuesShort) {
    using exchanges::testing::expect_short_errors;
    // Starts from the common readers and adds replies for this test alone. Here a body need not be
    // accepted whole, so rows with an odd side, type or status can join; in readers() they would
    // have to pass the whole-body check of the prefix test.
    std::vector<Reader> all = readers();
    all.push_back({"futures place", MarketKind::UsdMFutures, std::string(futures_order_row),
                   [](GateAdapter& a) { return failure(a.place_order(order_of(model::OrderType::Limit))); }});
    all.push_back({"futures cancel", MarketKind::UsdMFutures, std::string(futures_cancelled_row),
                   [](GateAdapter& a) { return failure(a.cancel_order(btc_usdt, "1")); }});
    all.push_back({"row", MarketKind::Spot, R"({"id":"1","side":"BUY","type":"limit","status":"open","amount":"1"})",
                   [](GateAdapter& a) { return failure(a.query_order(btc_usdt, "1")); }});
    all.push_back({"row type", MarketKind::Spot, R"({"id":"1","side":"buy","type":"stop","status":"open","amount":"1"})",
                   [](GateAdapter& a) { return failure(a.query_order(btc_usdt, "1")); }});
    all.push_back({"row status", MarketKind::UsdMFutures, R"({"id":1,"size":1,"status":"new"})",
                   [](GateAdapter& a) { return failure(a.query_order(btc_usdt, "1")); }});
    for (const Reader& reader : all) {
        SCOPED_TRACE(reader.name);
        // The lambda turns a body into the text of the error it causes, and an empty string stands
        // for no error. It builds a venue per call, as it may be run many times for one reader.
        expect_short_errors(reader.body, [&](const std::string& body) {
            ScriptedGate venue(reader.market);
            venue.reply(body);
            const auto error = reader.call(*venue.adapter);
            return error ? error->to_string() : std::string();
        });
    }
    // The venue's error replies, read by their label and message, and a page that is none.
    for (std::string_view body : {R"({"label":"INVALID_PARAM_VALUE","message":"Invalid request parameter"})",
                                  R"({"label":"ORDER_NOT_FOUND","message":"Order not found"})",
                                  R"({"label":"INVALID_KEY","message":"Invalid key provided"})",
                                  R"({"label":"INVALID_CURRENCY_PAIR","message":"Invalid currency pair"})", R"(["x","y"])",
                                  R"({"text":"bad gateway"})"}) {
        SCOPED_TRACE(body);
        expect_short_errors(body, [&](const std::string& text) {
            // With status 400 the query has to fail whatever the body holds, so failure_of can
            // take the error without a check for success.
            ScriptedGate venue;
            venue.reply(text, 400);
            return failure_of(venue.adapter->query_order(btc_usdt, "1")).to_string();
        });
    }
    const SymbolMap symbols = symbol_map({{"BTC_USDT", btc_usdt}});
    const DerivativesWatch watch{{"BTC_USDT", DerivativeStream::Funding}, {"BTC_USDT", DerivativeStream::MarkIndex}};
    const std::vector<std::string> texts = {
        std::string(spot_trade_message), std::string(spot_ticker_message), std::string(spot_book_message),
        std::string(spot_full_book_message), std::string(futures_trades_message), std::string(futures_ticker_message), std::string(futures_book_message),
        update("spot.orders", "[" + std::string(spot_order_row) + "]"),
        update("futures.orders", "[" + std::string(futures_order_row) + "]"),
        update("spot.balances", R"([{"currency":"USDT","total":"1"}])"),
        update("futures.balances", R"([{"currency":"USDT","balance":"1"}])"),
        update("spot.trades", R"({"currency_pair":"BTC_USDT","price":"1","amount":"1","side":"BUY"})"),
        update("spot.orders", R"([{"currency_pair":"BTC_USDT","id":"1","side":"buy","type":"limit","status":"canceled","amount":"1"}])")};
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        expect_short_errors(text, [&](const std::string& message) {
            // Same convention as for the replies: a message that decodes gives an empty text, one
            // that does not gives its error's text.
            auto decoded = gate_decode_message(message, symbols, watch);
            return decoded ? std::string() : decoded.error().to_string();
        });
    }
}

TEST(GateRobustness, AHugeBodyAndDeepNestingFailInBoundedTime) {
    // Each row is 39 characters, so the loop stops after 256,411 rows at 10,000,030 characters.
    std::string huge = "[";
    while (huge.size() < 10'000'000) huge += R"(["1700000000","1","1","1","1","1","1"],)";
    // The empty row follows the last comma, which keeps the body valid JSON, and is the only row
    // that is too short. The expected error can therefore come only from a reader that got through
    // the whole body to its end.
    huge += "[]]";
    ScriptedGate venue;
    venue.reply(huge);
    EXPECT_EQ(venue.adapter->candles(btc_usdt, "1m", 1), std::unexpected(model::ExchangeError::deserialization("kline row too short")));
    ScriptedGate nested;
    // The brackets balance, so the text is well formed and only its depth of 200,000 can be
    // refused. A parser that recursed without a limit could exhaust the stack here.
    nested.reply(std::string(200'000, '[') + std::string(200'000, ']'));
    const model::ExchangeError error = failure_of(nested.adapter->candles(btc_usdt, "1m", 1));
    // Looks for the reason as well as the failure, so that another error cannot pass for the depth
    // limit. The printed text is cut to 200 characters to keep a failing run readable.
    EXPECT_NE(error.to_string().find("recursion limit exceeded"), std::string::npos) << error.to_string().substr(0, 200);
    EXPECT_FALSE(gate_decode_message(std::string(200'000, '{'), SymbolMap{}, {}));
    // An error reply whose body cannot be read has to leave gate_error without a value, and the
    // status 500 alone does not give it one.
    EXPECT_FALSE(gate_error(net::HttpResponse{{}, std::string(200'000, '['), 500}).has_value());
}

}  // namespace gate_robustness_test
}  // namespace tarvex::exchanges::gate
