// Every proper prefix of each wire text, and values of the wrong JSON kind, give the readers'
// failures: never an event or a record, and never a crash.
#include "binance/fixture.hpp"

namespace tarvex::exchanges::binance {
namespace binance_robustness_test {

using model::MarketKind;
using namespace testing;

// Each text must be whole without its last character being spare: trailing white space would leave
// a proper prefix that is still a complete message.
const std::vector<std::string_view> stream_texts = {trade_message,     ticker_message,         depth_message,
                                                    execution_report,  futures_order_update,   account_position,
                                                    futures_account_update, mark_price_message, force_order_message};

// Three readers meet the same cut text and report failure in their own ways: the decoder with a
// Deserialization error, the scan with false, and the derivative reader by adding nothing to the
// vector.
TEST(BinanceRobustness, EveryProperPrefixOfAStreamTextFails) {
    const SymbolMap symbols = symbol_map({{"BTCUSDT", btc_usdt}});
    // The pair is registered for all three streams named here, so an empty result comes from the
    // cut text and not from a stream nobody asked for.
    const DerivativesWatch registrations = {
        {"BTCUSDT", DerivativeStream::Funding}, {"BTCUSDT", DerivativeStream::MarkIndex},
        {"BTCUSDT", DerivativeStream::Liquidation}};
    for (std::string_view text : stream_texts) {
        // Length 0 puts the empty text to the test, and the bound leaves out the whole one: a text
        // of five characters is cut to lengths 0 to 4.
        for (size_t length = 0; length < text.size(); ++length) {
            const std::string_view prefix = text.substr(0, length);
            auto decoded = binance_decode_message(prefix, symbols);
            // ASSERT ends the test here, because the next line reads error(), which a result
            // holding a value does not have.
            ASSERT_FALSE(decoded.has_value()) << prefix;
            EXPECT_TRUE(decoded.error().is<model::ExchangeError::Deserialization>());
            EXPECT_FALSE(binance_scan_hot_message(prefix, symbols)) << prefix;
            // A fresh vector for each prefix keeps an event added by one from being blamed on the
            // next.
            std::vector<model::Event> events;
            binance_derivative_events(prefix, symbols, registrations, events);
            EXPECT_TRUE(events.empty()) << prefix;
        }
    }
}

// A reply for each REST reader: the market, the body, and the call that reads it.
struct Reader {
    std::string_view name;
    MarketKind market;
    std::string body;
    // Gives the error of the read, or nullopt when the body was read.
    std::function<std::optional<model::ExchangeError>(BinanceAdapter&)> call;
};

// Drops the value type, so that readers returning different things fit the one signature in
// Reader.
template <class T>
std::optional<model::ExchangeError> failure(const std::expected<T, model::ExchangeError>& result) {
    if (result) return std::nullopt;
    return result.error();
}

// The bodies are good replies for the tests to cut or replace. The open_orders entry puts brackets
// around a single order, since that reader takes a list.
std::vector<Reader> readers() {
    const auto spot = MarketKind::Spot;
    const auto futures = MarketKind::UsdMFutures;
    return {
        {"depth", spot, std::string(depth_reply), [](BinanceAdapter& a) { return failure(a.order_book(btc_usdt, 5)); }},
        {"klines", spot, std::string(kline_reply), [](BinanceAdapter& a) { return failure(a.candles(btc_usdt, "1m", 5)); }},
        {"spot_ticker", spot, std::string(spot_ticker_reply), [](BinanceAdapter& a) { return failure(a.ticker(btc_usdt)); }},
        {"futures_ticker", futures, std::string(futures_ticker_reply),
         [](BinanceAdapter& a) { return failure(a.ticker(btc_usdt)); }},
        {"order", spot, std::string(spot_order_reply), [](BinanceAdapter& a) { return failure(a.query_order(btc_usdt, "1")); }},
        {"open_orders", spot, "[" + std::string(futures_order_reply) + "]",
         [](BinanceAdapter& a) { return failure(a.open_orders(std::nullopt)); }},
        {"account", spot, std::string(account_reply), [](BinanceAdapter& a) { return failure(a.balances()); }},
        {"futures_balances", futures, std::string(futures_balance_reply), [](BinanceAdapter& a) { return failure(a.balances()); }},
    };
}

TEST(BinanceRobustness, EveryProperPrefixOfAReplyFailsAsUnreadable) {
    for (const Reader& reader : readers()) {
        for (size_t length = 0; length < reader.body.size(); ++length) {
            ScriptedBinance venue(config_for(reader.market));
            // Status 200 leaves only the body to fail. The second reply is whole and waits for a
            // reader that sends a second request, so the cut first body is the sole cause of an
            // error.
            venue.rest->reply(200, reader.body.substr(0, length)).reply(200, std::string(book_ticker_reply));
            const auto error = reader.call(*venue.adapter);
            ASSERT_TRUE(error) << reader.name << " " << length;
            EXPECT_TRUE(error->is<model::ExchangeError::Deserialization>()) << reader.name << " " << error->to_string();
        }
        // The control: the uncut body must be read without error, or the loop above would pass
        // just as well on a body that was unreadable from the start.
        ScriptedBinance whole(config_for(reader.market));
        whole.rest->reply(200, reader.body).reply(200, std::string(book_ticker_reply));
        EXPECT_FALSE(reader.call(*whole.adapter)) << reader.name;
    }
}

TEST(BinanceRobustness, ValuesOfTheWrongKindFailAsUnreadable) {
    // Each body is valid JSON, so a failure here comes from checking kinds and not from the
    // parser. The last three go a level deeper, with the wrong kind under a known key or numbers
    // in a row.
    const std::vector<std::string> kinds = {"null", "true", "-1", "1.5", "\"x\"", "[]", "{}", "[[]]", "[{}]", "[null]",
                                            "{\"balances\":{}}", "{\"bids\":1}", "[[1,2,3,4,5,6]]"};
    for (const Reader& reader : readers()) {
        for (const std::string& body : kinds) {
            ScriptedBinance venue(config_for(reader.market));
            // Both replies carry the body, so a reader that sends a second request meets the wrong
            // kind there too.
            venue.rest->reply(200, body).reply(200, body);
            const auto error = reader.call(*venue.adapter);
            // An empty list is a whole reply of the list readers, and [[]] an account without rows.
            if (!error) {
                EXPECT_TRUE(body == "[]" || body == "[[]]") << reader.name << " " << body;
                continue;
            }
            EXPECT_TRUE(error->is<model::ExchangeError::Deserialization>()) << reader.name << " " << body;
        }
    }
    const SymbolMap symbols;
    for (std::string_view kind : {"trade", "24hrTicker", "depthUpdate", "executionReport", "ORDER_TRADE_UPDATE",
                                  "outboundAccountPosition", "ACCOUNT_UPDATE"}) {
        for (const char* value : {"null", "true", "1", "\"x\"", "[]", "{}", "[[1]]"}) {
            // Gives every key the same value: kind trade with value 1 becomes
            // {"e":"trade","s":1,"p":1 and so on up to "ap":1}.
            std::string text = R"({"e":")" + std::string(kind) + "\"";
            for (const char* key : {"s", "p", "q", "b", "a", "c", "v", "U", "u", "z", "Z", "i", "S", "o", "X", "B", "ap"})
                text += ",\"" + std::string(key) + "\":" + value;
            text += "}";
            auto decoded = binance_decode_message(text, symbols);
            // A decoded result is let through; what is held is that the call returns and that a
            // failure is a Deserialization error.
            if (!decoded) {
                EXPECT_TRUE(decoded.error().is<model::ExchangeError::Deserialization>()) << text;
            }
        }
    }
}

}  // namespace binance_robustness_test
}  // namespace tarvex::exchanges::binance
