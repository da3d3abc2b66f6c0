// Every proper prefix of each wire text, values of the wrong JSON kind and a very long candle
// reply give the readers' failures or results: never a crash.
#include "okx/fixture.hpp"

namespace tarvex::exchanges::okx {
namespace okx_robustness_test {

using model::MarketKind;
using namespace testing;

// One complete text for each kind of stream message. Every entry must decode to exactly one event
// under the symbol map and watch that the prefix test builds, and must end with its closing brace.
const std::vector<std::string_view> stream_texts = {trades_message, books_snapshot_message, books_update_message,
                                                    tickers_message, funding_message, liquidation_message,
                                                    orders_message, account_message};

// The cuts run from length 0, the empty text, to one character short of the whole. None of them is
// complete JSON because the last character closes the outer object; a text ending in a newline
// would break this, as its longest prefix would still parse.
TEST(OkxRobustness, EveryProperPrefixOfAStreamTextFails) {
    const SymbolMap symbols = symbol_map({{"BTC-USDT", btc_usdt}});
    const DerivativesWatch registered{{"IOST-USDT-SWAP", DerivativeStream::Liquidation}};
    for (std::string_view text : stream_texts) {
        // The uncut text has to decode first, otherwise the failures below could come from a bad
        // text and not from the cut.
        ASSERT_EQ(okx_decode_message(text, symbols, registered)->size(), 1u) << text;
        for (size_t length = 0; length < text.size(); ++length) {
            const std::string_view prefix = text.substr(0, length);
            auto decoded = okx_decode_message(prefix, symbols, registered);
            // This must stop the test on an unexpected success, because error() may be read only
            // when the result holds no value.
            ASSERT_FALSE(decoded.has_value()) << prefix;
            EXPECT_TRUE(decoded.error().is<model::ExchangeError::Deserialization>());
        }
    }
}

// A reply for each REST reader: the market, the data, and the call that reads it.
struct Reader {
    std::string_view name;
    MarketKind market;
    // Only the envelope's data value, not a whole reply. The tests wrap it themselves, so the same
    // row serves cut bodies and uncut ones.
    std::string data;
    // Gives nullopt on success and the error otherwise. The adapter is an argument so that each
    // case can run against a new one with its own scripted reply.
    std::function<std::optional<model::ExchangeError>(OkxAdapter&)> call;
};

// Drops the result's value type, which lets calls returning tickers, candles or orders share one
// function signature. The error is copied out because the result passed in is usually a temporary.
template <class T>
std::optional<model::ExchangeError> failure(const std::expected<T, model::ExchangeError>& result) {
    if (result) return std::nullopt;
    return result.error();
}

OrderRequest stop_order() {
    OrderRequest r;
    r.symbol = btc_usdt;
    r.order_type = model::OrderType::StopMarket;
    r.quantity = dec("1");
    r.stop_price = dec("2");
    return r;
}

std::vector<Reader> readers() {
    const auto spot = MarketKind::Spot;
    // The place row captures this order by value, since the returned rows outlive the local
    // variable.
    OrderRequest limit;
    limit.symbol = btc_usdt;
    limit.order_type = model::OrderType::Limit;
    limit.quantity = dec("1");
    limit.price = dec("2");
    return {
        {"ticker", spot, std::string(ticker_data), [](OkxAdapter& a) { return failure(a.ticker(btc_usdt)); }},
        {"books", spot, std::string(books_data), [](OkxAdapter& a) { return failure(a.order_book(btc_usdt, 5)); }},
        {"candles", spot, std::string(candles_data), [](OkxAdapter& a) { return failure(a.candles(btc_usdt, "1m", 5)); }},
        {"order", spot, std::string(order_data), [](OkxAdapter& a) { return failure(a.query_order(btc_usdt, "1")); }},
        {"pending", spot, std::string(order_data), [](OkxAdapter& a) { return failure(a.open_orders(std::nullopt)); }},
        {"place", spot, std::string(place_data), [limit](OkxAdapter& a) { return failure(a.place_order(limit)); }},
        {"algo", spot, std::string(algo_data), [](OkxAdapter& a) { return failure(a.place_order(stop_order())); }},
        {"cancel", spot, std::string(cancel_data), [](OkxAdapter& a) { return failure(a.cancel_order(btc_usdt, "1")); }},
        {"balance", spot, std::string(balance_data), [](OkxAdapter& a) { return failure(a.balances()); }},
    };
}

TEST(OkxRobustness, EveryProperPrefixOfAReplyFailsAsUnreadable) {
    for (const Reader& reader : readers()) {
        const std::string body = envelope(reader.data);
        for (size_t length = 0; length < body.size(); ++length) {
            ScriptedOkx venue(config_for(reader.market));
            // Status 200 matters here: with an error status such as 500, an unreadable body
            // becomes an exchange error carrying that status, not a deserialization failure.
            venue.rest->reply(200, body.substr(0, length));
            const auto error = reader.call(*venue.adapter);
            ASSERT_TRUE(error) << reader.name << " " << length;
            EXPECT_TRUE(error->is<model::ExchangeError::Deserialization>()) << reader.name << " " << error->to_string();
        }
        // The uncut body must succeed with the same call, which ties the failures above to the
        // cut.
        ScriptedOkx whole(config_for(reader.market));
        whole.rest->reply(200, body);
        EXPECT_FALSE(reader.call(*whole.adapter)) << reader.name;
    }
}

TEST(OkxRobustness, DataOfTheWrongKindFailsAsUnreadable) {
    // Scalars, empty containers and wrongly nested ones. The last entry is a row of six numbers,
    // where the long candle test below sends nine strings.
    const std::vector<std::string> kinds = {"null", "true", "-1", "1.5", "\"x\"", "[]", "{}", "[[]]", "[{}]", "[null]",
                                            "[[[]]]", "[{\"details\":{}}]", "[{\"bids\":1}]", "[[1,2,3,4,5,6]]"};
    for (const Reader& reader : readers()) {
        for (const std::string& data : kinds) {
            ScriptedOkx venue(config_for(reader.market));
            venue.reply_data(data);
            const auto error = reader.call(*venue.adapter);
            // Success is accepted too, as some shapes may suit some readers. The envelope around
            // the data is sound, so an error may also be one of the other three kinds listed; a
            // timeout or network error would fail the test.
            if (error) {
                EXPECT_TRUE(error->is<model::ExchangeError::Deserialization>() || error->is<model::ExchangeError::NotFound>() ||
                            error->is<model::ExchangeError::Exchange>() || error->is<model::ExchangeError::OrderRejected>())
                    << reader.name << " " << data << " " << error->to_string();
            }
        }
    }
    const SymbolMap symbols;
    for (std::string_view channel : {"trades", "books", "tickers", "funding-rate", "liquidation-orders", "orders", "account"}) {
        for (const char* value : {"null", "true", "1", "\"x\"", "[]", "{}", "[[1]]", "[\"a\",\"b\"]"}) {
            // The value is spliced in as raw JSON, so the string case brings its own quotes. For
            // channel trades and value 1 the text begins
            // {"arg":{"channel":"trades","instId":1},"action":1,"data":[{"instId":1,"px":1 and
            // goes on through the remaining keys.
            std::string text = R"({"arg":{"channel":")" + std::string(channel) + R"(","instId":)" + value +
                               R"(},"action":)" + value + R"(,"data":[{)";
            bool first = true;
            for (const char* key : {"instId", "px", "sz", "side", "ts", "last", "bidPx", "bids", "asks", "fundingRate",
                                    "details", "ordId", "ordType", "state", "ccy", "bkPx"}) {
                text += std::string(first ? "" : ",") + "\"" + key + "\":" + value;
                first = false;
            }
            text += "}]}";
            // The registered name equals the string value "x" used above, so in that case the
            // instrument id matches a watched one and decoding can go past the lookup.
            const DerivativesWatch everything{{"x", DerivativeStream::Liquidation}};
            auto decoded = okx_decode_message(text, symbols, everything);
            if (!decoded) {
                EXPECT_TRUE(decoded.error().is<model::ExchangeError::Deserialization>()) << text;
            }
        }
    }
}

TEST(OkxRobustness, AHundredThousandCandleRowsReadInOrder) {
    constexpr int rows = 100'000;
    std::string data = "[";
    // Rows are written newest first, while the result is expected oldest first, so the adapter has
    // to reverse them. Row i carries its index in both the time and the volume.
    for (int i = rows - 1; i >= 0; --i) {
        // The product needs 64 bits: for i = 99,999 it is 5,999,940,000, beyond a 32-bit int.
        data += "[\"" + std::to_string(1'600'000'000'000 + int64_t{60'000} * i) + "\",\"1\",\"2\",\"0.5\",\"1.5\",\"" +
                std::to_string(i) + "\",\"0\",\"0\",\"1\"]";
        if (i != 0) data += ',';
    }
    data += "]";
    ScriptedOkx venue;
    venue.reply_data(data);
    auto candles = venue.adapter->candles(btc_usdt, "1m", rows);
    ASSERT_TRUE(candles) << candles.error().to_string();
    ASSERT_EQ(candles->size(), size_t{rows});
    EXPECT_EQ(candles->front().timestamp, 1'600'000'000'000);
    EXPECT_EQ(candles->back().timestamp, 1'600'000'000'000 + int64_t{60'000} * (rows - 1));
    // Volume is the sixth field of a row. Checking it beside the timestamp shows that the two
    // stayed together when the order was turned round.
    EXPECT_EQ(candles->back().volume, rows - 1);
}

}  // namespace okx_robustness_test
}  // namespace tarvex::exchanges::okx
