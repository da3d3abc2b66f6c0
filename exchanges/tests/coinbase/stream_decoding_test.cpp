// The stream decoder: every channel into its exact records, a "snapshot" book entry as a whole
// book, the failures that drop a whole message, and the texts that produce nothing.
#include "coinbase/fixture.hpp"
#include "support/unread_members.hpp"

namespace tarvex::exchanges::coinbase {
namespace coinbase_stream_decoding_test {

using model::BookLevel;
using model::Event;
using model::Side;
using namespace testing;

std::vector<Event> decoded(std::string_view text) {
    auto events = coinbase_decode_message(text);
    EXPECT_TRUE(events) << text;
    return events ? *events : std::vector<Event>{};
}

TEST(CoinbaseStreamDecoding, TradesBooksAndTickersBecomeTheirRecords) {
    EXPECT_EQ(decoded(trades_message),
              (std::vector<Event>{Event{model::TradePrint{btc_usd, dec("100.5"), dec("0.25"), Side::Sell, 0}},
                                  Event{model::TradePrint{{"ETH", "BTC"}, dec("0.0712"), dec("3"), Side::Buy, 0}}}));
    EXPECT_EQ(decoded(l2_update_message), (std::vector<Event>{Event{model::BookDelta{
                                              eth_usd, 0, 0, {BookLevel{dec("10"), dec("1")}}, {BookLevel{dec("11"), dec("0")}}, 0}}}));
    // The entry the venue sends after a subscription holds the whole book: it replaces the book.
    EXPECT_EQ(decoded(l2_snapshot_message),
              (std::vector<Event>{Event{model::OrderBookSnapshot{
                  btc_usd, 0, {BookLevel{dec("21921.73"), dec("0.06317902")}}, {BookLevel{dec("21921.74"), dec("2.5")}}, 0}}}));
    EXPECT_EQ(decoded(ticker_message), (std::vector<Event>{Event{model::Ticker{
                                           btc_usd, dec("21932.98"), dec("21931.98"), dec("21932.98"), dec("16038.28770938"), 0}}}));
}

TEST(CoinbaseStreamDecoding, EdgesOfTheBookAndTickerEntries) {
    // Without updates, without a product, an unknown side and a product without a separator.
    EXPECT_EQ(decoded(R"({"channel":"l2_data","events":[{"type":"update","product_id":"ETH-USD"},{"updates":[{"price_level":"1","new_quantity":"2"}]},"x"]})"),
              (std::vector<Event>{Event{model::BookDelta{eth_usd, 0, 0, {}, {}, 0}},
                                  Event{model::BookDelta{{"", ""}, 0, 0, {}, {BookLevel{dec("1"), dec("2")}}, 0}},
                                  Event{model::BookDelta{{"", ""}, 0, 0, {}, {}, 0}}}));
    EXPECT_EQ(decoded(R"({"channel":"ticker","events":[{"tickers":[{"product_id":"btcusd","price":"1","best_ask":"x","volume_24_h":2}]}]})"),
              (std::vector<Event>{Event{model::Ticker{{"BTCUSD", ""}, dec("1"), dec("0"), dec("0"), dec("0"), 0}}}));
    EXPECT_EQ(decoded(R"({"channel":"market_trades","events":[{"trades":[{"product_id":"a/b","price":" 1e2 ","size":"2","side":"BUY"}]}]})"),
              (std::vector<Event>{Event{model::TradePrint{{"A", "B"}, dec("100"), dec("2"), Side::Buy, 0}}}));
}

TEST(CoinbaseStreamDecoding, AFailureAnywhereDropsTheWholeMessage) {
    const std::string_view failing[] = {
        // The second trade's side in lower case: not even the first trade is kept.
        R"({"channel":"market_trades","events":[{"trades":[{"product_id":"BTC-USD","price":"1","size":"1","side":"SELL"},{"product_id":"BTC-USD","price":"1","size":"1","side":"sell"}]}]})",
        R"({"channel":"market_trades","events":[{"trades":[{"price":"1","size":"1","side":"SELL"}]}]})",
        R"({"channel":"market_trades","events":[{"trades":[{"product_id":"BTC-USD","price":1,"size":"1","side":"SELL"}]}]})",
        R"({"channel":"market_trades","events":[{"trades":["x"]}]})",
        R"({"channel":"l2_data","events":[{"product_id":"BTC-USD","updates":[{"side":"bid","price_level":"1","new_quantity":"q"}]}]})",
        R"({"channel":"l2_data","events":[{"product_id":"BTC-USD","updates":[{"side":"bid","price_level":"1"}]}]})",
        R"({"channel":"ticker","events":[{"tickers":[{"product_id":"BTC-USD","price":21932.98}]}]})",
        R"({"channel":"ticker","events":[{"tickers":[{"price":"1"}]}]})",
    };
    for (std::string_view text : failing) EXPECT_FALSE(coinbase_decode_message(text)) << text;
}

TEST(CoinbaseStreamDecoding, OtherTextsProduceNothing) {
    const std::string_view quiet[] = {
        subscriptions_message,
        R"({"channel":"heartbeats","events":[{"current_time":"2023-06-23 20:31:56","heartbeat_counter":3049}]})",
        R"({"channel":"level2","events":[{"product_id":"BTC-USD","updates":[]}]})",
        R"({"events":[{"trades":[]}]})",
        R"({"channel":5})",
        R"({"channel":"market_trades","events":{}})",
        R"({"channel":"market_trades"})",
        R"({"channel":"market_trades","events":[{"trades":{}},7,{"type":"x"}]})",
        R"(["channel","l2_data"])",
        "not json",
        "",
    };
    for (std::string_view text : quiet) EXPECT_EQ(decoded(text), std::vector<Event>{}) << text;
}

// Members the decoder does not read, in any object of a message, change nothing; a fault inside
// one still drops the message, as the whole reading does.
TEST(CoinbaseStreamDecoding, MembersTheDecoderDoesNotReadChangeNothingAndTheirFaultsStillDropTheMessage) {
    const auto decode = [&](std::string_view text) { return coinbase_decode_message(text); };
    // What the whole reading gives a text with a fault.
    const auto whole = [](std::string_view) { return std::expected<std::vector<Event>, model::ExchangeError>(); };
    for (std::string_view message : {trades_message, l2_update_message, l2_snapshot_message, ticker_message}) {
        exchanges::testing::expect_unread_members_ignored(message, decode, whole);
    }
}

}  // namespace coinbase_stream_decoding_test
}  // namespace tarvex::exchanges::coinbase
