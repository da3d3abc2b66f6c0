// Every proper prefix of each wire text, values of the wrong JSON kind, a 10 MB body, nesting
// beyond the reader's limit and a long candle reply give the readers' failures or results, never
// a crash; and no failure text carries a credential or a signature.
#include <functional>

#include "bitget/fixture.hpp"

namespace tarvex::exchanges::bitget {
namespace bitget_robustness_test {

using model::MarketKind;
using namespace testing;

// Each sample has to give at least one event when read with the BTCUSDT map and watch_all. The
// prefix test asserts this before it cuts the text, so a message added here must decode to
// something under both.
const std::vector<std::string_view> stream_texts = {trade_message,          books_snapshot_message, books_update_message,
                                                    chain_snapshot_message, chain_update_message,   ticker_message,
                                                    futures_ticker_message, orders_message,         account_message};
// Covers both derivative streams of BTCUSDT, the one symbol the prefix test maps. That test
// requires events from the futures ticker sample too.
const DerivativesWatch watch_all{{"BTCUSDT", DerivativeStream::Funding}, {"BTCUSDT", DerivativeStream::MarkIndex}};

TEST(BitgetRobustness, EveryProperPrefixOfAStreamTextFails) {
    const SymbolMap symbols = symbol_map({{"BTCUSDT", btc_usdt}});
    for (std::string_view text : stream_texts) {
        // The whole text has to give events first; otherwise the failures below could come from a
        // bad sample and not from the cut.
        ASSERT_FALSE(bitget_decode_message(text, symbols, watch_all)->empty()) << text;
        // Lengths run from 0, the empty text, to size() - 1, one byte short of the whole. A 3-byte
        // text would be tried at lengths 0, 1 and 2.
        for (size_t length = 0; length < text.size(); ++length) {
            const std::string_view prefix = text.substr(0, length);
            auto decoded = bitget_decode_message(prefix, symbols, watch_all);
            // Fatal, because the next line calls error(), which requires that decoded holds no
            // value.
            ASSERT_FALSE(decoded.has_value()) << prefix;
            EXPECT_TRUE(decoded.error().is<model::ExchangeError::Deserialization>());
        }
    }
}

// A reply for each REST reader: the market, the data, and the call that reads it.
struct Reader {
    std::string_view name;
    MarketKind market;
    // Data the reader accepts, without its envelope. The wrong-kind test ignores this field and
    // puts its own values in its place.
    std::string data;
    // Runs one operation and gives its error, or nullopt when the reply was accepted.
    std::function<std::optional<model::ExchangeError>(BitgetAdapter&)> call;
};

// Drops the value type T, so operations with different results fit the single call signature in
// Reader. Success becomes nullopt and the error is copied out.
template <class T>
std::optional<model::ExchangeError> failure(const std::expected<T, model::ExchangeError>& result) {
    if (result) return std::nullopt;
    return result.error();
}

// The stop price is set for a Limit order as well as a StopLimit one, and the side keeps its
// default.
OrderRequest limit_order(model::OrderType type) {
    OrderRequest r;
    r.symbol = btc_usdt;
    r.order_type = type;
    r.quantity = dec("1");
    r.price = dec("2");
    r.stop_price = dec("3");
    return r;
}

// Pairs each operation with data it accepts on the given market. Order queries, open orders and
// balances appear once for spot and once for futures, because the two markets reply in different
// shapes; place_order appears once as a plain limit order and once as a stop-limit order.
std::vector<Reader> readers() {
    const auto spot = MarketKind::Spot;
    const auto futures = MarketKind::UsdMFutures;
    return {
        {"ticker", spot, std::string(ticker_data), [](BitgetAdapter& a) { return failure(a.ticker(btc_usdt)); }},
        {"book", spot, std::string(book_data), [](BitgetAdapter& a) { return failure(a.order_book(btc_usdt, 5)); }},
        {"candles", futures, std::string(candles_data), [](BitgetAdapter& a) { return failure(a.candles(btc_usdt, "1m", 5)); }},
        {"spot order", spot, std::string(spot_order_data), [](BitgetAdapter& a) { return failure(a.query_order(btc_usdt, "1")); }},
        {"mix order", futures, std::string(mix_order_data), [](BitgetAdapter& a) { return failure(a.query_order(btc_usdt, "1")); }},
        {"unfilled", spot, std::string(spot_order_data), [](BitgetAdapter& a) { return failure(a.open_orders(std::nullopt)); }},
        {"pending", futures, std::string(mix_pending_data), [](BitgetAdapter& a) { return failure(a.open_orders(std::nullopt)); }},
        {"place", futures, std::string(place_data),
         [](BitgetAdapter& a) { return failure(a.place_order(limit_order(model::OrderType::Limit))); }},
        {"plan", spot, std::string(place_data),
         [](BitgetAdapter& a) { return failure(a.place_order(limit_order(model::OrderType::StopLimit))); }},
        {"assets", spot, std::string(spot_assets_data), [](BitgetAdapter& a) { return failure(a.balances()); }},
        {"accounts", futures, std::string(mix_accounts_data), [](BitgetAdapter& a) { return failure(a.balances()); }},
    };
}

TEST(BitgetRobustness, EveryProperPrefixOfAReplyFailsAsUnreadable) {
    for (const Reader& reader : readers()) {
        // Prefixes are cut from the enveloped reply, so some end inside the envelope and others
        // inside the data.
        const std::string body = envelope(reader.data);
        for (size_t length = 0; length < body.size(); ++length) {
            // A new venue for each length keeps the script at one reply for one call, with nothing
            // left over from an earlier cut.
            ScriptedBitget venue(config_for(reader.market));
            venue.rest->reply(200, body.substr(0, length));
            const auto error = reader.call(*venue.adapter);
            ASSERT_TRUE(error) << reader.name << " " << length;
            EXPECT_TRUE(error->is<model::ExchangeError::Deserialization>()) << reader.name << " " << error->to_string();
        }
        // The uncut body has to be accepted, which ties the failures above to the cut alone.
        ScriptedBitget whole(config_for(reader.market));
        whole.rest->reply(200, body);
        EXPECT_FALSE(reader.call(*whole.adapter)) << reader.name;
    }
}

TEST(BitgetRobustness, DataOfTheWrongKindFailsAsUnreadable) {
    // Scalars, empty containers, nested lists and objects with a misplaced value. Each is valid
    // JSON, so what is tested is the reader's handling of the shape and not the parser.
    const std::vector<std::string> kinds = {"null", "true", "-1", "1.5", "\"x\"", "[]", "{}", "[[]]", "[{}]", "[null]",
                                            "[[[]]]", R"({"bids":1})", R"({"entrustedList":{}})", "[[1,2,3,4,5,6]]"};
    for (const Reader& reader : readers()) {
        for (const std::string& data : kinds) {
            ScriptedBitget venue(config_for(reader.market));
            venue.reply_data(data);
            // Success is allowed here, since some of these values can be a proper reply for some
            // reader. When there is an error it must be one of two kinds; NotFound is accepted for
            // data that reads well but holds no such item.
            if (const auto error = reader.call(*venue.adapter)) {
                EXPECT_TRUE(error->is<model::ExchangeError::Deserialization>() || error->is<model::ExchangeError::NotFound>())
                    << reader.name << " " << data << " " << error->to_string();
            }
        }
    }
    const SymbolMap symbols;
    for (std::string_view channel : {"trade", "books", "ticker", "orders", "account"}) {
        // Each value is pasted in as raw JSON, so the entry with escaped quotes becomes a JSON
        // string. With null the text begins
        // {"arg":{"channel":"trade","instId":null},"action":null,"data":[{"instId":null,"price":null.
        for (const char* value : {"null", "true", "1", "\"x\"", "[]", "{}", "[[1]]", "[\"a\",\"b\"]"}) {
            std::string text = R"({"arg":{"channel":")" + std::string(channel) + R"(","instId":)" + value +
                               R"(},"action":)" + value + R"(,"data":[{)";
            bool first = true;
            // One row carries the fields of several channels at once, so the same text can be
            // built for each channel name.
            for (const char* key : {"instId", "price", "size", "side", "ts", "lastPr", "bidPr", "markPrice", "fundingRate",
                                    "indexPrice", "bids", "asks", "orderId", "orderType", "status", "coin", "available"}) {
                text += std::string(first ? "" : ",") + "\"" + key + "\":" + value;
                first = false;
            }
            text += "}]}";
            auto decoded = bitget_decode_message(text, symbols, watch_all);
            if (!decoded) {
                EXPECT_TRUE(decoded.error().is<model::ExchangeError::Deserialization>()) << text;
            }
        }
    }
}

TEST(BitgetRobustness, AHugeBodyAndDeepNestingFailInBoundedTime) {
    // Well-formed JSON: ten million spaces, then a row with the single element "1". The parser has
    // to cross the whole gap before the candle reader can find the row too short.
    std::string huge = envelope("[" + std::string(10'000'000, ' ') + "[\"1\"]]");
    // The brackets balance, so depth and shape are the reasons to refuse this text, not a missing
    // end.
    std::string deep = envelope(std::string(200, '[') + std::string(200, ']'));
    std::string long_text = R"({"code":"40808","msg":")" + std::string(10'000'000, 'x') + "\"}";
    for (const std::string& body : {huge, deep}) {
        ScriptedBitget venue;
        venue.rest->reply(200, body);
        const auto error = failure(venue.adapter->candles(btc_usdt, "1m", 1));
        ASSERT_TRUE(error);
        EXPECT_TRUE(error->is<model::ExchangeError::Deserialization>());
        // The text quotes no more than an excerpt of the body.
        EXPECT_LT(error->to_string().size(), 700u) << error->to_string().substr(0, 700);
    }
    ScriptedBitget venue;
    // The expected message is the first 512 bytes of the ten million, followed by the three UTF-8
    // bytes of an ellipsis.
    venue.rest->reply(400, long_text);
    // The venue's message is quoted, not copied whole.
    EXPECT_EQ(failure(venue.adapter->balances()),
              model::ExchangeError::exchange("40808", std::string(512, 'x') + "\xE2\x80\xA6"));

    const SymbolMap symbols;
    // The outer object is closed properly, so the 200 nested lists are what trips the limit named
    // in the assertion below.
    const std::string nested =
        R"({"arg":{"channel":"trade","instId":"BTCUSDT"},"data":)" + std::string(200, '[') + std::string(200, ']') + "}";
    auto decoded = bitget_decode_message(nested, symbols, {});
    ASSERT_FALSE(decoded);
    EXPECT_TRUE(decoded.error().to_string().find("recursion limit") != std::string::npos) << decoded.error().to_string();
    // The gap is followed by an empty object. The error about a missing price shows that the
    // reader got past the spaces and reached that row.
    const std::string wide = R"({"arg":{"channel":"trade","instId":"BTCUSDT"},"data":[)" + std::string(10'000'000, ' ') + "{}]}";
    EXPECT_EQ(failure(bitget_decode_message(wide, symbols, {})),
              model::ExchangeError::deserialization(R"(missing string field "price")"));
}

TEST(BitgetRobustness, AHundredThousandCandleRowsReadInOrder) {
    constexpr int rows = 100'000;
    std::string data = "[";
    for (int i = 0; i < rows; ++i) {
        // Row i is stamped i minutes after the first and has volume i, so a candle's place can be
        // told from either field. Row 1 starts with "1600000060000" and has volume "1". The
        // product is taken in 64 bits because 60,000 * 99,999 is 5,999,940,000, beyond a 32-bit
        // int.
        data += "[\"" + std::to_string(1'600'000'000'000 + int64_t{60'000} * i) + "\",\"1\",\"2\",\"0.5\",\"1.5\",\"" +
                std::to_string(i) + "\",\"0\",\"0\"]";
        if (i + 1 != rows) data += ',';
    }
    data += "]";
    ScriptedBitget venue;
    venue.reply_data(data);
    auto candles = venue.adapter->candles(btc_usdt, "1m", rows);
    ASSERT_TRUE(candles) << candles.error().to_string();
    ASSERT_EQ(candles->size(), size_t{rows});
    // The first and last rows are checked by time, and the last by volume as well; a reversed or
    // shortened list would fail here.
    EXPECT_EQ(candles->front().timestamp, 1'600'000'000'000);
    EXPECT_EQ(candles->back().timestamp, 1'600'000'000'000 + int64_t{60'000} * (rows - 1));
    EXPECT_EQ(candles->back().volume, rows - 1);
    // One bad row at the end fails the whole reply.
    data.insert(data.size() - 1, R"(,["1","1","1","2","1","1"])");
    ScriptedBitget failing;
    failing.reply_data(data);
    // The added row has 1 as its high and 2 as its low. It was inserted before the closing
    // bracket, so the hundred thousand good rows are read first and still none of them is
    // returned.
    EXPECT_EQ(failure_of(failing.adapter->candles(btc_usdt, "1m", rows)).to_string(),
              "deserialization error: invalid candle: high must be >= low");
}

TEST(BitgetRobustness, NoFailureTextCarriesACredentialOrSignature) {
    // The signatures of every request the readers send, as the venue would receive them.
    std::vector<std::string> secrets{std::string(api_key), std::string(api_secret), std::string(passphrase)};
    for (const Reader& reader : readers()) {
        // Three ways to fail: a body that is not JSON, a good envelope whose data is a bare
        // number, and a refusal about the signature. They reach different error paths, and each
        // path builds its own text.
        for (const std::string& body : {std::string("<html>"), envelope("7"), std::string(R"({"code":"40009","msg":"sign"})")}) {
            ScriptedBitget venue(config_for(reader.market));
            venue.rest->reply(400, body);
            const auto error = reader.call(*venue.adapter);
            ASSERT_TRUE(error);
            // Signatures are known only after the call, so they are collected from the sent
            // requests. Unsigned requests have no such header and add nothing.
            for (const net::HttpRequest& sent : venue.rest->sent)
                for (const auto& [name, value] : sent.headers)
                    if (name == "ACCESS-SIGN") secrets.push_back(value);
            // The list grows across readers and bodies, so an error is also checked against
            // signatures of earlier requests.
            for (const std::string& secret : secrets)
                EXPECT_EQ(error->to_string().find(secret), std::string::npos) << reader.name << " " << error->to_string();
        }
    }
}

}  // namespace bitget_robustness_test
}  // namespace tarvex::exchanges::bitget
