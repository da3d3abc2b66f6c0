// Every proper prefix of each wire text and reply, values of the wrong JSON kind, a 10 MB body,
// deep nesting and a long kline reply give the readers' failures or results: never a crash, and
// no error text holding the credentials or a signature.
#include "htx/fixture.hpp"

namespace tarvex::exchanges::htx {
namespace htx_robustness_test {

using model::MarketKind;
using namespace testing;

// Each text here must be one that htx_decode_message turns into at least one event by itself. The
// swap, liquidation and funding notifications stay out of the list because they are parsed first
// and then handed to decoders of their own.
const std::vector<std::string_view> stream_texts = {trade_message, depth_message, ticker_message, detail_message,
                                                    order_push, balance_push};

// Cuts each text at every length from 0, the empty text, to one short of its end. This relies on
// the last character being the brace that closes the JSON object: a fixture with a trailing
// newline would have a prefix that is already a whole message, and the test would fail on it.
TEST(HtxRobustness, EveryProperPrefixOfAStreamTextFails) {
    const SymbolMap symbols = symbol_map({{"btcusdt", btc_usdt}});
    // Both streams of the contract are watched, so that a liquidation and a funding notification
    // can each yield an event in the sum below.
    const DerivativesWatch watch{{"BTC-USDT", DerivativeStream::Liquidation}, {"BTC-USDT", DerivativeStream::Funding}};
    for (std::string_view text : stream_texts) {
        // The whole text has to decode first; otherwise a text that never decodes would pass the
        // prefix loop without proving anything.
        ASSERT_FALSE(htx_decode_message(text, symbols)->empty()) << text;
        for (size_t length = 0; length < text.size(); ++length) {
            auto decoded = htx_decode_message(text.substr(0, length), symbols);
            ASSERT_FALSE(decoded.has_value()) << text.substr(0, length);
            EXPECT_TRUE(decoded.error().is<model::ExchangeError::Deserialization>());
        }
    }
    for (std::string_view text : {swap_order_notification, swap_account_notification, liquidation_notification, funding_notification}) {
        for (size_t length = 0; length < text.size(); ++length) EXPECT_FALSE(parse_stream_message(text.substr(0, length)));
        const auto whole = *parse_stream_message(text);
        // A notification belongs to one of the two decoders and the other gives an empty list, so
        // the sizes add up as 1 + 0 or 0 + 1. A sum of 2 would mean that both claimed it, 0 that
        // neither did.
        EXPECT_EQ(htx_decode_swap_notification(whole).size() + htx_decode_derivatives_notification(whole, symbols, watch).size(), 1u);
    }
}

// Drops the value and keeps the error, with nullopt for success, so that calls with different
// result types fit the one function signature in Reader.
template <class T>
std::optional<model::ExchangeError> failure(const std::expected<T, model::ExchangeError>& result) {
    if (result) return std::nullopt;
    return result.error();
}

// One adapter call paired with a reply body it reads without error. The rows in readers() are
// aggregates, so the order of these fields has to match them.
struct Reader {
    std::string_view name;
    MarketKind market;
    bool spot_account;  // the spot account is looked up first
    std::string body;
    std::function<std::optional<model::ExchangeError>(HtxAdapter&)> call;
};

// Sets both prices whatever the type, so the same request serves the limit and the stop-limit
// rows.
OrderRequest order_of(model::OrderType type) {
    OrderRequest r;
    r.symbol = btc_usdt;
    r.order_type = type;
    r.quantity = dec("1");
    r.price = dec("2");
    r.stop_price = dec("3");
    return r;
}

// A new row needs a whole body that its call accepts, since the prefix test also runs it uncut.
// The "accounts" row leaves spot_account false because the account lookup is itself the call under
// test there.
std::vector<Reader> readers() {
    const auto spot = MarketKind::Spot;
    const auto linear = MarketKind::UsdMFutures;
    return {
        {"ticker", spot, false, std::string(merged_reply), [](HtxAdapter& a) { return failure(a.ticker(btc_usdt)); }},
        {"depth", spot, false, std::string(depth_reply), [](HtxAdapter& a) { return failure(a.order_book(btc_usdt, 5)); }},
        {"klines", linear, false, std::string(kline_reply), [](HtxAdapter& a) { return failure(a.candles(btc_usdt, "1m", 5)); }},
        {"accounts", spot, false, ScriptedHtx::accounts_reply(), [](HtxAdapter& a) { return failure(htx_spot_account_id(a)); }},
        {"spot order", spot, false, ok_data(spot_order_row), [](HtxAdapter& a) { return failure(a.query_order(btc_usdt, "1")); }},
        {"swap order", linear, false, std::string(v5_resting_order_reply), [](HtxAdapter& a) { return failure(a.query_order(btc_usdt, "1")); }},
        {"open orders", spot, true, ok_data("[" + std::string(spot_order_row) + "]"),
         [](HtxAdapter& a) { return failure(a.open_orders(std::nullopt)); }},
        {"swap open orders", linear, false, std::string(v5_two_open_orders_reply),
         [](HtxAdapter& a) { return failure(a.open_orders(std::nullopt)); }},
        {"place", spot, true, ok_data(R"("1")"), [](HtxAdapter& a) { return failure(a.place_order(order_of(model::OrderType::Limit))); }},
        {"swap place", linear, false, std::string(v5_place_reply),
         [](HtxAdapter& a) { return failure(a.place_order(order_of(model::OrderType::Limit))); }},
        {"swap cancel", linear, false, std::string(v5_cancel_reply), [](HtxAdapter& a) { return failure(a.cancel_order(btc_usdt, "1550497891998535681")); }},
        {"trigger", spot, true, code_data(R"({"order_id":1})"),
         [](HtxAdapter& a) { return failure(a.place_order(order_of(model::OrderType::StopLimit))); }},
        {"spot balances", spot, true, ok_data(R"({"list":[{"currency":"usdt","type":"trade","balance":"1"}]})"),
         [](HtxAdapter& a) { return failure(a.balances()); }},
        {"swap balances", linear, false, std::string(v5_balance_reply), [](HtxAdapter& a) { return failure(a.balances()); }},
    };
}

TEST(HtxRobustness, EveryProperPrefixOfAReplyFailsAsUnreadable) {
    for (const Reader& reader : readers()) {
        for (size_t length = 0; length < reader.body.size(); ++length) {
            // A fresh venue for each length keeps a looked-up account or an unread reply from
            // carrying over into the next case.
            ScriptedHtx venue(reader.market);
            if (reader.spot_account) venue.with_account();
            // Status 200 leaves the cut body as the only reason to fail.
            venue.rest->reply(200, reader.body.substr(0, length));
            const auto error = reader.call(*venue.adapter);
            ASSERT_TRUE(error) << reader.name << " " << length;
            EXPECT_TRUE(error->is<model::ExchangeError::Deserialization>()) << reader.name << " " << error->to_string();
        }
        ScriptedHtx whole(reader.market);
        if (reader.spot_account) whole.with_account();
        whole.rest->reply(200, reader.body);
        EXPECT_FALSE(reader.call(*whole.adapter)) << reader.name;
    }
}

TEST(HtxRobustness, MembersOfTheWrongKindGiveErrorsThatHoldNoSecret) {
    const std::vector<std::string> kinds = {"null", "true", "-1", "1.5", "\"x\"", "[]", "{}", "[[]]", "[{}]", "[null]",
                                            R"({"list":{}})", R"({"orders":1})", R"([{"id":{}}])", "[[1,2,3,4,5,6]]"};
    for (const Reader& reader : readers()) {
        for (const std::string& data : kinds) {
            // The same value goes under "data" with a status, under "tick", and under "data" with
            // a code, so that readers of different envelopes each get to see it.
            for (const std::string& body : {ok_data(data), R"({"status":"ok","tick":)" + data + "}", R"({"code":200,"data":)" + data + "}"}) {
                ScriptedHtx venue(reader.market);
                if (reader.spot_account) venue.with_account();
                venue.rest->reply(200, body);
                const auto error = reader.call(*venue.adapter);
                // Some pairs may read well, such as an empty list of open orders, so success is
                // accepted here and only the text of an error is checked.
                if (!error) continue;
                const std::string text = error->to_string();
                EXPECT_EQ(text.find(api_secret), std::string::npos) << text;
                EXPECT_EQ(text.find("Signature"), std::string::npos) << text;
            }
        }
    }
    const SymbolMap symbols;
    for (std::string_view ch : {"market.x.depth", "market.x.trade", "market.x.ticker", "market.x.detail"}) {
        for (const char* value : {"null", "true", "1", "\"x\"", "[]", "{}", "[[1]]", "[\"a\",\"b\"]", "[{}]"}) {
            // The one value stands for the time and for every member of the tick, so a single text
            // shape serves all four channels. With null it begins
            // {"ch":"market.x.depth","ts":null,"tick":{"bids":null,"asks":null.
            std::string text = R"({"ch":")" + std::string(ch) + R"(","ts":)" + value + R"(,"tick":{)";
            bool first = true;
            for (const char* key : {"bids", "asks", "version", "data", "lastPrice", "close", "bid", "ask", "vol", "amount"}) {
                text += std::string(first ? "" : ",") + "\"" + key + "\":" + value;
                first = false;
            }
            text += "}}";
            auto decoded = htx_decode_message(text, symbols);
            // Either outcome will do, but a failure has to be a Deserialization error.
            if (!decoded) {
                EXPECT_TRUE(decoded.error().is<model::ExchangeError::Deserialization>()) << text;
            }
        }
    }
}

TEST(HtxRobustness, AHugeBodyAndDeepNestingFailInBoundedTime) {
    std::string huge = R"({"status":"ok","data":[)";
    while (huge.size() < 10'000'000) huge += R"({"id":1,"open":1,"high":1,"low":1,"close":1,"amount":1},)";
    // The empty object closes the list after the last comma and is the only row without an id. The
    // expected error therefore shows that rows are read to the end, although one candle was asked
    // for.
    huge += "{}]}";
    ScriptedHtx venue;
    venue.reply(huge);
    EXPECT_EQ(venue.adapter->candles(btc_usdt, "1m", 1), std::unexpected(model::ExchangeError::deserialization("kline id missing")));
    // The brackets balance, so the text is well-formed JSON and depth alone makes it fail. The two
    // texts further down are never closed.
    const std::string deep = R"({"status":"ok","data":)" + std::string(200'000, '[') + std::string(200'000, ']') + "}";
    ScriptedHtx nested;
    nested.reply(deep);
    const model::ExchangeError error = failure_of(nested.adapter->candles(btc_usdt, "1m", 1));
    EXPECT_NE(error.to_string().find("recursion limit exceeded"), std::string::npos) << error.to_string().substr(0, 200);
    EXPECT_FALSE(htx_decode_message(std::string(200'000, '{'), SymbolMap{}));
    EXPECT_EQ(htx_pong_for(std::string(200'000, '[')), std::nullopt);
}

TEST(HtxRobustness, AHundredThousandKlineRowsReadInOrder) {
    constexpr int rows = 100'000;
    std::string data = "[";
    // Rows are written newest first, from i = 99,999 down to 0, while the candles are expected
    // oldest first, so the reader has to reverse them.
    for (int i = rows - 1; i >= 0; --i) {
        data += R"({"id":)" + std::to_string(1'600'000'000 + 60 * i) + R"(,"open":1,"high":2,"low":0.5,"close":1.5,"amount":)" +
                std::to_string(i) + "}";
        if (i != 0) data += ',';
    }
    data += "]";
    ScriptedHtx venue;
    venue.reply(ok_data(data));
    auto candles = venue.adapter->candles(btc_usdt, "1m", rows);
    ASSERT_TRUE(candles) << candles.error().to_string();
    ASSERT_EQ(candles->size(), size_t{rows});
    EXPECT_EQ(candles->front().timestamp, 1'600'000'000'000);
    // Ids are seconds and timestamps milliseconds: the last row's 1,600,000,000 + 60 * 99,999 =
    // 1,605,999,940 becomes 1,605,999,940,000. The offset alone, 5,999,940,000, does not fit 32
    // bits, hence the int64_t.
    EXPECT_EQ(candles->back().timestamp, 1'600'000'000'000 + int64_t{60'000} * (rows - 1));
}

}  // namespace htx_robustness_test
}  // namespace tarvex::exchanges::htx
