// Every proper prefix of each wire text, values of the wrong JSON kind and a very long kline
// reply give the readers' failures or results: never a partial record, and never a crash.
#include <functional>

#include "bybit/fixture.hpp"

namespace tarvex::exchanges::bybit {
namespace bybit_robustness_test {

using model::MarketKind;
using namespace testing;

// A text added here must give at least one event when read whole under every_registration, because
// the prefix test ends by reading each text uncut.
const std::vector<std::string_view> stream_texts = {trade_message,  ticker_message, book_snapshot_message,
                                                    book_delta_message, order_message, wallet_message,
                                                    liquidation_message};

// Handed to the public reader in both stream tests. ROSEUSDT appears in no symbol map of these
// tests, so it is known to the reader through this registration alone.
const DerivativesWatch every_registration = {{"BTCUSDT", DerivativeStream::Funding},
                                             {"BTCUSDT", DerivativeStream::MarkIndex},
                                             {"ROSEUSDT", DerivativeStream::Liquidation}};

TEST(BybitRobustness, EveryProperPrefixOfAStreamTextFails) {
    const SymbolMap symbols = symbol_map({{"BTCUSDT", btc_usdt}});
    for (std::string_view text : stream_texts) {
        // The length starts at 0, so the empty text is tried too, and stops one short of the
        // whole: a text of 3 bytes is cut to 0, 1 and 2.
        for (size_t length = 0; length < text.size(); ++length) {
            const std::string_view prefix = text.substr(0, length);
            auto decoded = bybit_decode_message(prefix, symbols);
            // An ASSERT and not an EXPECT, because calling error() on a result that holds a value
            // is undefined.
            ASSERT_FALSE(decoded.has_value()) << prefix;
            EXPECT_TRUE(decoded.error().is<model::ExchangeError::Deserialization>());
            EXPECT_FALSE(bybit_scan_hot_message(prefix, symbols)) << prefix;
            // A fresh list for each prefix, so that an event found belongs to the prefix shown in
            // the failure.
            std::vector<model::Event> events;
            bybit_take_public_message(prefix, symbols, every_registration, events);
            EXPECT_TRUE(events.empty()) << prefix;
        }
        // The whole text must give events. Without this check a reader that drops every message
        // would pass the loop above.
        std::vector<model::Event> events;
        bybit_take_public_message(text, symbols, every_registration, events);
        EXPECT_FALSE(events.empty()) << text;
    }
}

// A result for each REST reader, and the call that reads it.
struct Reader {
    std::string_view name;
    // The inner result alone; each test wraps it in the reply envelope before the adapter reads
    // it.
    std::string result;
    std::function<std::optional<model::ExchangeError>(BybitAdapter&)> call;
};

// Drops the value and keeps the error, so that calls with different result types fit the one
// signature of Reader::call. An empty optional means that the call succeeded.
template <class T>
std::optional<model::ExchangeError> failure(const std::expected<T, model::ExchangeError>& result) {
    if (result) return std::nullopt;
    return result.error();
}

std::vector<Reader> readers() {
    // The other fields keep their defaults. The "create" reader captures this order by copy, since
    // its call runs after this function has returned.
    OrderRequest order;
    order.symbol = btc_usdt;
    order.quantity = dec("1");
    return {
        {"ticker", std::string(ticker_result), [](BybitAdapter& a) { return failure(a.ticker(btc_usdt)); }},
        {"klines", std::string(kline_result), [](BybitAdapter& a) { return failure(a.candles(btc_usdt, "1m", 5)); }},
        {"book", std::string(book_result), [](BybitAdapter& a) { return failure(a.order_book(btc_usdt, 5)); }},
        {"create", std::string(create_result), [order](BybitAdapter& a) { return failure(a.place_order(order)); }},
        {"query", std::string(order_list_result), [](BybitAdapter& a) { return failure(a.query_order(btc_usdt, "1")); }},
        {"open", std::string(order_list_result), [](BybitAdapter& a) { return failure(a.open_orders(std::nullopt)); }},
        {"wallet", std::string(wallet_result), [](BybitAdapter& a) { return failure(a.balances()); }},
    };
}

TEST(BybitRobustness, EveryProperPrefixOfAReplyFailsAsUnreadable) {
    for (const Reader& reader : readers()) {
        const std::string body = envelope(reader.result);
        for (size_t length = 0; length < body.size(); ++length) {
            ScriptedBybit venue;
            // The status stays 200 so that the failure comes from the cut body: an unreadable
            // reply outside 2xx becomes an Exchange error instead.
            venue.rest->reply(200, body.substr(0, length));
            const auto error = reader.call(*venue.adapter);
            ASSERT_TRUE(error) << reader.name << " " << length;
            EXPECT_TRUE(error->is<model::ExchangeError::Deserialization>()) << reader.name << " " << error->to_string();
        }
        // The uncut body must read without error, which shows that the cut alone caused the
        // failures above.
        ScriptedBybit whole;
        whole.rest->reply(200, body);
        EXPECT_FALSE(reader.call(*whole.adapter)) << reader.name;
    }
}

TEST(BybitRobustness, ResultsOfTheWrongKindFailAsUnreadable) {
    const std::vector<std::string> kinds = {"null", "true", "-1", "1.5", "\"x\"", "[]", "{}", "[[]]", "[{}]", "[null]",
                                            R"({"list":{}})", R"({"list":[1]})", R"({"list":[[1,2,3,4,5,6]]})",
                                            R"({"list":[{"coin":{}}]})", R"({"u":1,"b":{},"a":[]})"};
    for (const Reader& reader : readers()) {
        for (const std::string& result : kinds) {
            ScriptedBybit venue;
            // The envelope around the result is whole and reports success, so a failure here comes
            // from reading the result itself.
            venue.ok(result);
            const auto error = reader.call(*venue.adapter);
            // [[]] is the array form of an empty list, which the list readers take whole.
            if (!error) {
                // [[]] may succeed but need not; a success with any other kind fails the test.
                EXPECT_EQ(result, "[[]]") << reader.name;
                continue;
            }
            // NotFound is accepted as well, since a call that asks for one record may read an
            // empty list and find nothing in it.
            EXPECT_TRUE(error->is<model::ExchangeError::Deserialization>() || error->is<model::ExchangeError::NotFound>())
                << reader.name << " " << result << ": " << error->to_string();
        }
    }
    const SymbolMap symbols;
    for (std::string_view topic : {"publicTrade.X", "tickers.X", "orderbook.50.X", "order", "wallet", "allLiquidation.X"}) {
        for (const char* value : {"null", "true", "1", "\"x\"", "[]", "{}", "[[1]]", "[{}]", "[null]"}) {
            // The same value stands for both "ts" and "data", and the text stays well-formed JSON:
            // only the kinds are wrong.
            std::string text = R"({"topic":")" + std::string(topic) + R"(","ts":)" + value + R"(,"data":)" + value + "}";
            std::vector<model::Event> events;
            bybit_take_public_message(text, symbols, every_registration, events);
            for (const model::Event& event : events) EXPECT_NE(event.kind(), model::EventKind::Derivatives) << text;
            auto decoded = bybit_decode_message(text, symbols);
            // Decoding may succeed for some of these texts; what is fixed is the kind of error
            // when it does not.
            if (!decoded) {
                EXPECT_TRUE(decoded.error().is<model::ExchangeError::Deserialization>()) << text;
            }
        }
    }
}

TEST(BybitRobustness, AHundredThousandKlineRowsReadWholeOrFailWhole) {
    constexpr size_t rows = 100'000;
    std::string result = R"({"list":[)";
    // A row with its comma takes 48 bytes, so 64 for each row avoids regrowing the string.
    result.reserve(rows * 64);
    for (size_t i = 0; i < rows; ++i) {
        if (i != 0) result += ',';
        // Rows run from newest to oldest, a minute apart: row 0 starts at 1700000000000 and row 1
        // at 1699999940000.
        result += "[\"" + std::to_string(1'700'000'000'000 - int64_t(i) * 60'000) + R"(","1","2","0.5","1.5","10","15"])";
    }
    ScriptedBybit venue;
    venue.ok(result + "]}");
    // The limit of 1000 goes with the request and does not cut the reply: all 100,000 rows come
    // back.
    auto candles = venue.adapter->candles(btc_usdt, "1m", 1000);
    ASSERT_TRUE(candles) << candles.error().to_string();
    ASSERT_EQ(candles->size(), rows);
    // The candles come out oldest first, the reverse of the reply, so the front is the last row
    // written, 1694000060000.
    EXPECT_EQ(candles->front().timestamp, 1'700'000'000'000 - int64_t(rows - 1) * 60'000);
    EXPECT_EQ(candles->back().timestamp, 1'700'000'000'000);
    // The list was left open, so the same rows now end in one whose start is no integer. That last
    // row costs the whole reply, the good rows before it included.
    venue.ok(result + R"(,["x","1","1","1","1","1"]]})");
    EXPECT_EQ(failure_of(venue.adapter->candles(btc_usdt, "1m", 1000)),
              model::ExchangeError::deserialization("kline start not an integer: invalid digit found in string"));
}

}  // namespace bybit_robustness_test
}  // namespace tarvex::exchanges::bybit
