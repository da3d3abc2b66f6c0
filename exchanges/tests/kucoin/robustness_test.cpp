// Every proper prefix of each wire text, values of the wrong JSON kind, a 10 MB body and deep
// nesting give the readers' failures in bounded time: never an event or a record, never a
// crash, and never a credential, signature or token in an error text.
#include "kucoin/fixture.hpp"
#include "support/long_values.hpp"

namespace tarvex::exchanges::kucoin {
namespace kucoin_robustness_test {

using model::MarketKind;
using namespace testing;

// The list holds views, not copies, so the fixture texts must outlive it. Each text has to decode
// to an event against XBTUSDTM and BTC-USDT, which the first test asserts before it cuts the text.
const std::vector<std::string_view> stream_texts = {
    spot_match,    futures_execution, spot_ticker,       futures_ticker,       spot_level2,        futures_level2,
    spot_balance,  futures_wallet,    spot_order_change, futures_order_change, mark_index_message, funding_message};

// Both derivative streams are watched for the contract that the first test maps, because that test
// needs the mark-index and funding texts to yield an event, not merely to decode without error.
const DerivativesWatch watch_all = {{"XBTUSDTM", DerivativeStream::MarkIndex}, {"XBTUSDTM", DerivativeStream::Funding}};

TEST(KucoinRobustness, EveryProperPrefixOfAStreamTextFails) {
    const SymbolMap symbols = symbol_map({{"BTC-USDT", btc_usdt}, {"XBTUSDTM", btc_usdt}});
    for (std::string_view text : stream_texts) {
        // Two things are tested here: that decoding succeeded, and that the result holds an event.
        // Without this, a text that fails even when whole would make the prefix checks below prove
        // nothing.
        auto whole = kucoin_decode_message(text, symbols, watch_all);
        ASSERT_TRUE(whole && *whole) << text;
        // Length 0 takes in the empty text, and the loop stops one short of the full text, which
        // is valid. A text must end in its closing brace: with a trailing space, its longest
        // proper prefix would be complete JSON and would decode.
        for (size_t length = 0; length < text.size(); ++length) {
            // Cutting a view copies nothing, so the bytes after the cut are still there in memory.
            // A decoder that looked for a terminator instead of going by the length would read on
            // and succeed.
            auto decoded = kucoin_decode_message(text.substr(0, length), symbols, watch_all);
            // This must stop the test on failure, since the next line calls error(), which is
            // undefined on a result that holds a value.
            ASSERT_FALSE(decoded.has_value()) << text.substr(0, length);
            EXPECT_TRUE(decoded.error().is<model::ExchangeError::Deserialization>());
            // The hot scan has no error to inspect here; it only has to decline the cut text.
            EXPECT_FALSE(kucoin_scan_hot_message(text.substr(0, length), symbols));
        }
    }
}

// A reply for each REST reader: the market, the body, and the call that reads it.
struct Reader {
    // Used only to tell the readers apart in failure messages and traces.
    std::string_view name;
    MarketKind market;
    // An owned string, because some bodies are put together by ok(...) while the table is built
    // and have no constant behind them.
    std::string body;
    // Gives the error of the call, or nullopt when the body was read. Dropping the value lets
    // calls with different result types share one table.
    std::function<std::optional<model::ExchangeError>(KucoinAdapter&)> call;
};

// Reduces any adapter result to its error, so that the lambdas in readers() have one return type.
template <class T>
std::optional<model::ExchangeError> failure(const std::expected<T, model::ExchangeError>& result) {
    // This asks whether the call succeeded, not what it returned: an empty list or a false value
    // still counts as no failure.
    if (result) return std::nullopt;
    return result.error();
}

// Sets the symbol and quantity and leaves the other fields at the defaults of OrderRequest.
OrderRequest market_order() {
    OrderRequest r;
    r.symbol = btc_usdt;
    r.quantity = dec("1");
    return r;
}

// Each row pairs a call with a body it accepts whole, and one scripted reply must be enough to
// complete the call. Some calls appear once per market because the two markets have different
// reply bodies. A row added here enters the prefix, wrong-kind and short-error tests together.
std::vector<Reader> readers() {
    const auto spot = MarketKind::Spot;
    const auto futures = MarketKind::UsdMFutures;
    return {
        {"candles", spot, candles_reply, [](KucoinAdapter& a) { return failure(a.candles(btc_usdt, "1m", 5)); }},
        {"book", spot, depth_reply, [](KucoinAdapter& a) { return failure(a.order_book(btc_usdt, 5)); }},
        {"stats", spot, stats_reply, [](KucoinAdapter& a) { return failure(a.ticker(btc_usdt)); }},
        {"futures candles", futures, futures_kline_reply, [](KucoinAdapter& a) { return failure(a.candles(btc_usdt, "1m", 5)); }},
        {"futures book", futures, futures_depth_reply, [](KucoinAdapter& a) { return failure(a.order_book(btc_usdt, 5)); }},
        {"futures ticker", futures, futures_ticker_reply, [](KucoinAdapter& a) { return failure(a.ticker(btc_usdt)); }},
        {"futures overview", futures, futures_overview_reply, [](KucoinAdapter& a) { return failure(a.balances()); }},
        {"place", futures, place_reply, [](KucoinAdapter& a) { return failure(a.place_order(market_order())); }},
        {"cancel", spot, ok(R"({"cancelledOrderIds":["1"]})"), [](KucoinAdapter& a) { return failure(a.cancel_order(btc_usdt, "1")); }},
        {"order", spot, order_reply, [](KucoinAdapter& a) { return failure(a.query_order(btc_usdt, "1")); }},
        {"open_orders", spot, open_orders_reply, [](KucoinAdapter& a) { return failure(a.open_orders(std::nullopt)); }},
        {"accounts", spot, accounts_reply, [](KucoinAdapter& a) { return failure(a.balances()); }},
        {"bullet", spot, bullet_reply, [](KucoinAdapter& a) { return failure(KucoinAdapterAccess::open_private(a)); }},
    };
}

// No error text may show what signs or opens the account.
void expect_no_secret(const model::ExchangeError& error) {
    const std::string text = error.to_string();
    // The literal is the passphrase in the form the request headers carry it: the base64
    // HMAC-SHA256 of the fixture passphrase under api_secret. No entry may be empty, since find
    // would report an empty string at position 0 and fail the check for every error.
    for (std::string_view secret : {api_key, api_secret, passphrase, std::string_view("gis1WsEf7vT8umHKpnftcxzffdYHz4g97HNIT85Gl4B=")})
        EXPECT_EQ(text.find(secret), std::string::npos) << text;
}

TEST(KucoinRobustness, EveryProperPrefixOfAReplyFailsAsUnreadable) {
    for (const Reader& reader : readers()) {
        for (size_t length = 0; length < reader.body.size(); ++length) {
            // A new venue for each prefix keeps an unused reply or adapter state from one round
            // out of the next.
            ScriptedKucoin venue(reader.market);
            // The status stays 200, so the cut body is the only thing that can make the call fail.
            venue.rest->reply(200, reader.body.substr(0, length));
            const auto error = reader.call(*venue.adapter);
            ASSERT_TRUE(error) << reader.name << " " << length;
            EXPECT_TRUE(error->is<model::ExchangeError::Deserialization>()) << reader.name << " " << error->to_string();
            expect_no_secret(*error);
        }
        // The counterpart of the loop: the uncut body is accepted by the same call, so the
        // failures above come from the cut and not from a body the reader never liked.
        ScriptedKucoin whole(reader.market);
        whole.rest->reply(200, reader.body);
        EXPECT_FALSE(reader.call(*whole.adapter)) << reader.name;
    }
}

TEST(KucoinRobustness, DataOfTheWrongKindFailsAsUnreadable) {
    // The first values are plain wrong kinds. The later ones have a plausible outer shape and go
    // wrong one level down, such as a list under items that is an object, or candle cells that are
    // numbers instead of strings.
    const std::vector<std::string> kinds = {"null", "true", "-1", "1.5", "\"x\"", "[]", "{}", "[[]]", "[{}]", "[null]",
                                            R"({"items":{}})", R"({"bids":1})", R"([[1,2,3,4,5,6]])", R"({"token":1})"};
    for (const Reader& reader : readers()) {
        for (const std::string& data : kinds) {
            ScriptedKucoin venue(reader.market);
            venue.rest->reply(200, ok(data));
            const auto error = reader.call(*venue.adapter);
            // Some of these values may suit a given reader, an empty list for instance, so success
            // is accepted. What is fixed is that a refusal is reported as Deserialization and
            // shows no secret.
            if (error) {
                EXPECT_TRUE(error->is<model::ExchangeError::Deserialization>()) << reader.name << " " << data;
                expect_no_secret(*error);
            }
        }
    }
    // Left empty, so none of the symbols in the topics below is mapped.
    const SymbolMap symbols;
    for (std::string_view topic : {"/market/match:A-B", "/market/ticker:A-B", "/market/level2:A-B",
                                   "/contractMarket/execution:X", "/contractMarket/ticker:X", "/contractMarket/level2:X",
                                   "/account/balance", "/contractAccount/wallet", "/spotMarket/tradeOrders",
                                   "/contractMarket/tradeOrders", "/contract/instrument:X"}) {
        for (const char* value : {"null", "true", "1", "-1", "1.5", "\"x\"", "[]", "{}", "[[1]]", "[[\"1\"]]"}) {
            std::string data = "{";
            // One value goes under every key, whichever of them the topic uses. The text starts as
            // a lone brace of size 1, so the first key gets no comma and later ones do: for null
            // it grows as {"price":null,"size":null and so on.
            for (const char* key : {"price", "size", "side", "time", "ts", "bestBid", "changes", "bids", "asks",
                                    "sequenceEnd", "sequence", "change", "currency", "available", "hold", "symbol",
                                    "orderId", "orderType", "status", "type", "filledSize", "markPrice", "fundingRate"})
                data += std::string(data.size() > 1 ? "," : "") + "\"" + key + "\":" + value;
            data += "}";
            const std::string text = R"({"type":"message","topic":")" + std::string(topic) +
                                     R"(","subject":"funding.rate","data":)" + data + "}";
            auto decoded = kucoin_decode_message(text, symbols, watch_all);
            if (!decoded) {
                EXPECT_TRUE(decoded.error().is<model::ExchangeError::Deserialization>()) << text;
            }
        }
    }
}

// Before: a value of a reply or message went into an error whole, so a megabyte of it made an
// error of a megabyte. Every value of every reply and message, a megabyte long, gives an error
// (where it gives one) within the bound.
TEST(KucoinRobustness, EveryErrorQuotesTheVenuesValuesShort) {
    using exchanges::testing::expect_short_errors;
    // A separate copy, so the extra rows below, most of which fail even unaltered, stay out of the
    // tests that expect each body to be read.
    std::vector<Reader> all = readers();
    // The venue's error replies, and rows whose names the readers do not know.
    all.push_back({"error", MarketKind::Spot, R"({"code":"400100X","msg":"Balance insufficient!"})",
                   [](KucoinAdapter& a) { return failure(a.balances()); }});
    // This code and 404000 in the next row map to errors that carry the venue's message, each
    // through its own branch of the code table.
    all.push_back({"auth error", MarketKind::Spot, R"({"code":"400003","msg":"KC-API-KEY not exists"})",
                   [](KucoinAdapter& a) { return failure(a.balances()); }});
    all.push_back({"missing", MarketKind::Spot, R"({"code":"404000","msg":"Url Not Found"})",
                   [](KucoinAdapter& a) { return failure(a.query_order(btc_usdt, "1")); }});
    all.push_back({"row", MarketKind::Spot, ok(R"({"id":"1","side":"BUY","type":"limit","size":"1"})"),
                   [](KucoinAdapter& a) { return failure(a.query_order(btc_usdt, "1")); }});
    all.push_back({"row type", MarketKind::Spot, ok(R"({"id":"1","side":"buy","type":"stop","size":"x"})"),
                   [](KucoinAdapter& a) { return failure(a.query_order(btc_usdt, "1")); }});
    // The fault here is a number that cannot be parsed, not a name that is not known.
    all.push_back({"row size", MarketKind::Spot, ok(R"({"id":"1","side":"buy","type":"limit","size":"x"})"),
                   [](KucoinAdapter& a) { return failure(a.query_order(btc_usdt, "1")); }});
    for (const Reader& reader : all) {
        SCOPED_TRACE(reader.name);
        // The callback returns the error text, or an empty string when the altered body is read
        // without error, which leaves nothing to measure.
        expect_short_errors(reader.body, [&](const std::string& body) {
            ScriptedKucoin venue(reader.market);
            venue.rest->reply(200, body);
            const auto error = reader.call(*venue.adapter);
            return error ? error->to_string() : std::string();
        });
    }
    const SymbolMap symbols = symbol_map({{"BTC-USDT", btc_usdt}, {"XBTUSDTM", btc_usdt}});
    std::vector<std::string> texts(stream_texts.begin(), stream_texts.end());
    texts.push_back(R"({"type":"message","topic":"/market/match:BTC-USDT","data":{"price":"1","size":"1","side":"BUY"}})");
    texts.push_back(R"({"type":"message","topic":"/spotMarket/tradeOrders","data":{"symbol":"A-B","orderId":"1","side":"buy","orderType":"stop","size":"1"}})");
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        expect_short_errors(text, [&](const std::string& message) {
            auto decoded = kucoin_decode_message(message, symbols, watch_all);
            // An empty string stands for success here too, including a message that decodes
            // without giving an event.
            return decoded ? std::string() : decoded.error().to_string();
        });
    }
}

TEST(KucoinRobustness, AHugeBodyAndDeepNestingAreRefusedOrReadWhole) {
    // 10 MB of candle rows: read whole; cut short: unreadable.
    std::string rows = "[";
    // A row is 65 characters, 66 with its comma, so the loop adds 151,516 rows to pass 10,000,000
    // and the line after it adds one more without a comma, which keeps the list valid JSON.
    const std::string row = R"(["1545904980","0.058","0.049","0.058","0.049","0.018","0.000945"])";
    while (rows.size() < 10'000'000) rows += row + ",";
    rows += row + "]";
    const std::string body = ok(rows);
    {
        ScriptedKucoin venue;
        venue.rest->reply(200, body);
        auto candles = venue.adapter->candles(btc_usdt, "1m", 1);
        ASSERT_TRUE(candles);
        // The call asked for 1 candle, yet far more come back: the reader returns the rows of the
        // reply and does not trim them to the limit. The rows share one timestamp, so they are not
        // merged by time either.
        EXPECT_GT(candles->size(), 100'000u);
    }
    {
        ScriptedKucoin venue;
        // The cut is at the very end, so the fault shows only after almost the whole body has been
        // parsed.
        venue.rest->reply(200, body.substr(0, body.size() - 2));
        EXPECT_TRUE(failure_of(venue.adapter->candles(btc_usdt, "1m", 1)).is<model::ExchangeError::Deserialization>());
    }
    // The smaller depth is already past the parser's limit; the larger could exhaust the stack if
    // nesting were followed without one.
    for (size_t depth : {size_t{200}, size_t{100'000}}) {
        // The brackets balance, as in [[]] for a depth of 2, so the text is well-formed and depth
        // is the reason to refuse it.
        const std::string nested = std::string(depth, '[') + std::string(depth, ']');
        ScriptedKucoin venue;
        venue.rest->reply(200, ok(nested));
        const model::ExchangeError error = failure_of(venue.adapter->balances());
        ASSERT_TRUE(error.is<model::ExchangeError::Deserialization>());
        // The kind alone would not prove the limit was hit, because a list of the wrong shape is a
        // Deserialization error as well. The wording tells them apart.
        EXPECT_TRUE(error.to_string().find("recursion limit exceeded") != std::string::npos) << error.to_string();
        const std::string message = R"({"type":"message","topic":"/market/match:A-B","data":)" + nested + "}";
        // No symbol is mapped and no stream is watched, yet the message must still fail on its
        // depth instead of being passed over.
        auto decoded = kucoin_decode_message(message, SymbolMap{}, {});
        ASSERT_FALSE(decoded);
        EXPECT_TRUE(decoded.error().to_string().find("recursion limit exceeded") != std::string::npos);
    }
}

}  // namespace kucoin_robustness_test
}  // namespace tarvex::exchanges::kucoin
