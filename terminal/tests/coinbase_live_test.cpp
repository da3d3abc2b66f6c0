// A terminal with a live source over the Coinbase adapter at the loopback venue, through the real
// transports, with a test key: subscription texts with their tokens, the backfill in
// milliseconds oldest first, trades, book entries and tickers on Tick, and a drop three minutes
// on whose repair sends tokens made for it, after which the snapshot entry replaces the book; the
// chart's candles built from live trades at the trades' own times; and a live source as a
// configuration builds it, with no key, whose texts carry no token and which streams all the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

#include "support/loopback_live.hpp"
#include "tarvex/exchanges/coinbase.hpp"
#include "tarvex/exchanges/encodings.hpp"

namespace tarvex::terminal {
namespace coinbase_live_test {

using model::Event;
using Frame = net::testing::ReceivedFrame;

const model::Symbol BTC{"BTC", "USD"};
constexpr std::string_view key_name = "organizations/org-1/apiKeys/key-1";
// The P-256 key of RFC 6979's examples as PKCS #8.
constexpr std::string_view key_pem =
    "-----BEGIN PRIVATE KEY-----\n"
    "MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQgya+p2EW6dRZrXCFX\n"
    "Z7HWk05Qw9s26JsSe4piKxIPZyGhRANCAARg/tS6JVqdMclh63TGNW1owEm4kjth\n"
    "+mzmaWIuYPKftnkD/hAIuLyZpBrp6VYovGTy8bIMLX6fUXejwpTURiKZ\n"
    "-----END PRIVATE KEY-----\n";

// The JSON of a token's claims segment.
std::string claims_of(std::string_view token) {
    const auto first = token.find('.');
    std::string segment(token.substr(first + 1, token.rfind('.') - first - 1));
    for (char& c : segment) c = c == '-' ? '+' : c == '_' ? '/' : c;
    while (segment.size() % 4 != 0) segment.push_back('=');
    return exchanges::base64_decode(segment).value_or("");
}

// The claims of a token made at `seconds`, with the uri of a REST request or without.
std::string claims_at(int64_t seconds, std::string_view uri = {}) {
    std::string claims = R"({"exp":)" + std::to_string(seconds + 120) + R"(,"iss":"cdp","nbf":)" + std::to_string(seconds) +
                         R"(,"sub":")" + std::string(key_name) + "\"";
    if (!uri.empty()) claims += R"(,"uri":")" + std::string(uri) + "\"";
    return claims + "}";
}

// The connection's heartbeats, then the subscription of BTC-USD to each channel in turn, each
// with a stream token made at `seconds`.
void expect_subscriptions(const std::vector<Frame>& frames, int64_t seconds) {
    const std::string prefixes[] = {
        R"({"type":"subscribe","channel":"heartbeats","jwt":")",
        R"({"type":"subscribe","product_ids":["BTC-USD"],"channel":"market_trades","jwt":")",
        R"({"type":"subscribe","product_ids":["BTC-USD"],"channel":"level2","jwt":")",
        R"({"type":"subscribe","product_ids":["BTC-USD"],"channel":"ticker","jwt":")"};
    ASSERT_EQ(frames.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        const std::string& prefix = prefixes[i];
        ASSERT_TRUE(frames[i].payload.starts_with(prefix) && frames[i].payload.ends_with("\"}")) << frames[i].payload;
        const std::string token = frames[i].payload.substr(prefix.size(), frames[i].payload.size() - prefix.size() - 2);
        EXPECT_EQ(claims_of(token), claims_at(seconds));
    }
}

// Each message carries its place on its connection, counted from 0; each trade its own time.
std::string timed_trade(std::string_view price, std::string_view side, std::string_view time, uint64_t sequence) {
    return R"({"channel":"market_trades","client_id":"","timestamp":"2023-02-09T20:19:35Z","sequence_num":)" +
           std::to_string(sequence) + R"(,"events":[{"type":"update","trades":[{"trade_id":"1","product_id":"BTC-USD","price":")" +
           std::string(price) + R"(","size":"1.5","side":")" + std::string(side) + R"(","time":")" + std::string(time) +
           R"("}]}]})";
}

std::string trade(std::string_view price, std::string_view side, uint64_t sequence) {
    return timed_trade(price, side, "2019-08-14T20:42:27Z", sequence);
}

std::string book(std::string_view type, std::string_view updates, uint64_t sequence) {
    return R"({"channel":"l2_data","client_id":"","timestamp":"2023-02-09T20:32:50Z","sequence_num":)" +
           std::to_string(sequence) + R"(,"events":[{"type":")" +
           std::string(type) + R"(","product_id":"BTC-USD","updates":[)" + std::string(updates) + "]}]}";
}

std::string level(std::string_view side, std::string_view price, std::string_view quantity) {
    return R"({"side":")" + std::string(side) + R"(","event_time":"1970-01-01T00:00:00Z","price_level":")" + std::string(price) +
           R"(","new_quantity":")" + std::string(quantity) + R"("})";
}

constexpr std::string_view ticker =
    R"({"channel":"ticker","client_id":"","timestamp":"2023-02-09T20:30:37Z","sequence_num":5,"events":[{"type":"update","tickers":[{"type":"ticker","product_id":"BTC-USD","price":"101.6","volume_24_h":"1234","best_bid":"100","best_ask":"101.7"}]}]})";

class CoinbaseLive : public testing::LoopbackLiveFixture {
protected:
    void SetUp() override {
        build(R"({"backfill":2})");
        // The venue lists the newest candle first, its start in whole seconds.
        venue_.route("GET", "/api/v3/brokerage/products/BTC-USD/candles",
                     R"({"candles":[{"start":"1699999920","low":"100","high":"103","open":"101","close":"102","volume":"7"},)"
                     R"({"start":"1699999860","low":"99","high":"102","open":"100","close":"101","volume":"5"}]})");
        exchanges::Credentials credentials(exchanges::SecretString(key_name), exchanges::SecretString(""), std::nullopt,
                                           exchanges::SecretString(key_pem));
        add_live(exchanges::coinbase::make_coinbase_adapter(
            venue_.setup(exchanges::coinbase::CoinbaseEndpoints{venue_.rest_endpoint(), venue_.stream_endpoint()},
                         [now = now_] { return now->load(); }),
            exchanges::AdapterConfig{}, std::move(credentials)));
    }

    std::vector<std::string> tape_prices() const { return LoopbackLiveFixture::tape_prices(BTC); }

    std::shared_ptr<std::atomic<uint64_t>> now_ = std::make_shared<std::atomic<uint64_t>>(1'700'000'000'000);
};

TEST_F(CoinbaseLive, StreamsBackfillsAndRepairsWithFreshTokens) {
    ok(R"({"type":"Subscribe","source":)" + std::to_string(source_) + R"(,"symbol":"BTC-USD"})");
    ASSERT_TRUE(venue_.ws.wait_for_frames(4));
    expect_subscriptions(venue_.ws.frames(), 1'700'000'000);
    EXPECT_EQ(venue_.ws.upgrade_targets(), std::vector<std::string>{"/"});

    const auto requests = venue_.requests();  // a copy: the server's record is read under its lock
    ASSERT_EQ(requests.size(), 1u);
    const auto& backfill = requests.at(0);
    EXPECT_EQ(backfill.target,
              "/api/v3/brokerage/products/BTC-USD/candles?granularity=ONE_MINUTE&start=1699999880&end=1700000000");
    const auto authorization = backfill.values_of("Authorization");
    ASSERT_EQ(authorization.size(), 1u);
    ASSERT_TRUE(authorization[0].starts_with("Bearer "));
    EXPECT_EQ(claims_of(authorization[0].substr(7)),
              claims_at(1'700'000'000, "GET 127.0.0.1/api/v3/brokerage/products/BTC-USD/candles"));
    ASSERT_NE(state(source_, BTC), nullptr);
    const auto& candles = state(source_, BTC)->candles;
    ASSERT_EQ(candles.size(), 2u);
    EXPECT_EQ(candles[0].timestamp, 1699999860000);
    EXPECT_EQ(candles[1].timestamp, 1699999920000);

    venue_.ws.push_text(R"({"channel":"subscriptions","client_id":"","timestamp":"x","sequence_num":0,"events":[{"subscriptions":{"level2":["BTC-USD"]}}]})");
    venue_.ws.push_text(book("snapshot", level("bid", "100", "1") + "," + level("bid", "99", "2") + "," + level("offer", "101", "1"), 1));
    venue_.ws.push_text(trade("101.5", "BUY", 2));
    venue_.ws.push_text(trade("101.6", "SELL", 3));
    venue_.ws.push_text(book("update", level("bid", "100", "3") + "," + level("offer", "101", "0") + "," + level("offer", "101.7", "2"), 4));
    venue_.ws.push_text(std::string(ticker));
    ASSERT_TRUE(tick_until([&] { return !state(source_, BTC)->ask.is_zero(); }));
    EXPECT_EQ(tape_prices(), (std::vector<std::string>{"101.5", "101.6"}));
    const SymbolState& before = *state(source_, BTC);
    EXPECT_EQ(before.last.to_string(), "101.6");
    EXPECT_EQ(before.ask.to_string(), "101.7");
    EXPECT_EQ(side(before.bids), (std::vector<std::pair<std::string, std::string>>{{"99", "2"}, {"100", "3"}}));
    EXPECT_EQ(side(before.asks), (std::vector<std::pair<std::string, std::string>>{{"101.7", "2"}}));

    // Three minutes on, every token sent so far has lapsed; the venue drops the stream.
    now_->store(1'700'000'180'000);
    venue_.ws.drop_connection();
    const Event disconnected{Event::Disconnected{}};
    const Event reconnected{Event::Reconnected{}};
    ASSERT_TRUE(tick_until([&] { return std::ranges::find(seen_, reconnected) != seen_.end(); }));
    const auto dropped = std::ranges::find(seen_, disconnected);
    ASSERT_NE(dropped, seen_.end());
    EXPECT_EQ(*std::next(dropped), reconnected);
    ASSERT_TRUE(venue_.ws.wait_for_connections(2));
    ASSERT_TRUE(venue_.ws.wait_for_frames(4));
    expect_subscriptions(venue_.ws.frames(1), 1'700'000'180);
    EXPECT_EQ(venue_.ws.upgrade_targets(), (std::vector<std::string>{"/", "/"}));

    // The entry sent after the resubscription holds the whole book: the levels from before the
    // drop leave it.
    venue_.ws.push_text(book("snapshot", level("bid", "98", "5") + "," + level("offer", "102", "1"), 0));
    venue_.ws.push_text(trade("101.4", "BUY", 1));
    ASSERT_TRUE(tick_until([&] { return tape_prices().size() == 3; }));
    EXPECT_EQ(tape_prices(), (std::vector<std::string>{"101.5", "101.6", "101.4"}));
    const SymbolState& after = *state(source_, BTC);
    EXPECT_EQ(side(after.bids), (std::vector<std::pair<std::string, std::string>>{{"98", "5"}}));
    EXPECT_EQ(side(after.asks), (std::vector<std::pair<std::string, std::string>>{{"102", "1"}}));
    EXPECT_EQ(venue_.requests().size(), 1u);
}

// The terminal folds trades into the candles of their own minutes: after the backfill, the
// chart shows the candle of 22:13 closed by the trade of 22:14, which forms the next one.
TEST_F(CoinbaseLive, LiveTradesBuildTheChartsCandlesAtTheirOwnTimes) {
    ok(R"({"type":"Subscribe","source":)" + std::to_string(source_) + R"(,"symbol":"BTC-USD"})");
    ASSERT_TRUE(venue_.ws.wait_for_frames(4));
    ok(R"({"type":"SetFocus","source":)" + std::to_string(source_) + R"(,"symbol":"BTC/USD"})");
    venue_.ws.push_text(timed_trade("101.5", "BUY", "2023-11-14T22:13:20.123456789Z", 0));
    venue_.ws.push_text(timed_trade("101.9", "SELL", "2023-11-14T22:13:59.999Z", 1));
    venue_.ws.push_text(timed_trade("101.2", "BUY", "2023-11-14T23:14:05.5+01:00", 2));
    ASSERT_TRUE(tick_until([&] { return tape_prices().size() == 3; }));
    const std::string frame = ok(R"({"type":"Tick"})");
    EXPECT_NE(frame.find(R"("bars":[{"open":100.0,"high":102.0,"low":99.0,"close":101.0,"volume":5.0,"timestamp":1699999860000},)"
                         R"({"open":101.0,"high":103.0,"low":100.0,"close":102.0,"volume":7.0,"timestamp":1699999920000},)"
                         R"({"open":101.5,"high":101.9,"low":101.5,"close":101.9,"volume":3.0,"timestamp":1699999980000}],)"
                         R"("forming":{"open":101.2,"high":101.2,"low":101.2,"close":101.2,"volume":1.5,"timestamp":1700000040000})"),
              std::string::npos)
        << frame;
}

// The credentials a configuration gives every adapter: present, empty, and holding no key.
class CoinbaseLiveWithoutAKey : public testing::LoopbackLiveFixture {
protected:
    void SetUp() override {
        build(R"({"backfill":2})");
        add_live(exchanges::coinbase::make_coinbase_adapter(
            venue_.setup(exchanges::coinbase::CoinbaseEndpoints{venue_.rest_endpoint(), venue_.stream_endpoint()}),
            exchanges::AdapterConfig{}, exchanges::Credentials{}));
    }
};

TEST_F(CoinbaseLiveWithoutAKey, SubscribesWithoutTokensAndGetsTradesBookAndTicker) {
    ok(R"({"type":"Subscribe","source":)" + std::to_string(source_) + R"(,"symbol":"BTC-USD"})");
    ASSERT_TRUE(venue_.ws.wait_for_frames(4));
    std::vector<std::string> texts;
    for (const Frame& frame : venue_.ws.frames()) texts.push_back(frame.payload);
    EXPECT_EQ(texts, (std::vector<std::string>{R"({"type":"subscribe","channel":"heartbeats"})",
                                               R"({"type":"subscribe","product_ids":["BTC-USD"],"channel":"market_trades"})",
                                               R"({"type":"subscribe","product_ids":["BTC-USD"],"channel":"level2"})",
                                               R"({"type":"subscribe","product_ids":["BTC-USD"],"channel":"ticker"})"}));
    ASSERT_NE(state(source_, BTC), nullptr);

    venue_.ws.push_text(R"({"channel":"subscriptions","client_id":"","timestamp":"2023-02-09T20:32:50Z","sequence_num":0,"events":[{"subscriptions":{"heartbeats":["heartbeats"],"level2":["BTC-USD"]}}]})");
    venue_.ws.push_text(book("snapshot", level("bid", "100", "1") + "," + level("offer", "101", "1"), 1));
    venue_.ws.push_text(R"({"channel":"heartbeats","client_id":"","timestamp":"2023-02-09T20:32:51Z","sequence_num":2,"events":[{"current_time":"2023-02-09 20:32:51.0 +0000 UTC m=+1.0","heartbeat_counter":1}]})");
    venue_.ws.push_text(trade("101.5", "BUY", 3));
    venue_.ws.push_text(book("update", level("bid", "100", "2"), 4));
    venue_.ws.push_text(std::string(ticker));
    ASSERT_TRUE(tick_until([&] { return !state(source_, BTC)->ask.is_zero(); }));
    EXPECT_EQ(tape_prices(BTC), std::vector<std::string>{"101.5"});
    const SymbolState& market = *state(source_, BTC);
    EXPECT_EQ(market.last.to_string(), "101.6");
    EXPECT_EQ(market.ask.to_string(), "101.7");
    EXPECT_EQ(side(market.bids), (std::vector<std::pair<std::string, std::string>>{{"100", "2"}}));
    EXPECT_EQ(side(market.asks), (std::vector<std::pair<std::string, std::string>>{{"101", "1"}}));
    // The heartbeat took its place in the count: nothing more was asked of the venue.
    EXPECT_EQ(venue_.ws.frames().size(), 4u);
}

}  // namespace coinbase_live_test
}  // namespace tarvex::terminal
