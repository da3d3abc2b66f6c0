// A terminal with a live source over the OKX adapter at the loopback venue, through the real
// transports, live and on demo trading: subscription, backfill, pushed trades, book and ticker,
// acknowledgements passed over, and a dropped stream whose snapshot replaces the book; a book
// the venue breaks on every connection, whose restarts back off as dropped streams do.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

#include "support/loopback_live.hpp"
#include "tarvex/exchanges/okx.hpp"

namespace tarvex::terminal {
namespace okx_live_test {

using model::Event;

const model::Symbol BTC{"BTC", "USDT"};

std::string trade(int id, std::string_view price, int64_t time) {
    return R"({"arg":{"channel":"trades","instId":"BTC-USDT"},"data":[{"instId":"BTC-USDT","tradeId":")" +
           std::to_string(id) + R"(","px":")" + std::string(price) + R"(","sz":"1.5","side":"buy","ts":")" +
           std::to_string(time) + R"("}]})";
}

std::string books(std::string_view action, std::string_view bids, std::string_view asks) {
    return R"({"arg":{"channel":"books","instId":"BTC-USDT"},"action":")" + std::string(action) +
           R"(","data":[{"asks":)" + std::string(asks) + R"(,"bids":)" + std::string(bids) +
           R"(,"ts":"1700000003000","checksum":0}]})";
}

std::string acknowledgement(std::string_view channel) {
    return R"({"event":"subscribe","arg":{"channel":")" + std::string(channel) + R"(","instId":"BTC-USDT"},"connId":"a4d3ae55"})";
}

std::string subscribe_text(std::string_view channel) {
    return R"({"op":"subscribe","args":[{"channel":")" + std::string(channel) + R"(","instId":"BTC-USDT"}]})";
}

class OkxLive : public testing::LoopbackLiveFixture, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        build(R"({"backfill":2})");
        // The venue lists the newest candle first.
        venue_.route("GET", "/api/v5/market/candles",
                     R"({"code":"0","msg":"","data":[["1699999920000","101","103","100","102","7","0","0","1"],)"
                     R"(["1699999860000","100","102","99","101","5","0","0","1"]]})");
        exchanges::okx::OkxEndpoints endpoints{venue_.rest_endpoint(), venue_.stream_endpoint(), venue_.stream_endpoint()};
        exchanges::AdapterConfig config;
        config.testnet = GetParam();
        add_live(exchanges::okx::make_okx_adapter(venue_.setup(endpoints), config, exchanges::Credentials{}));
    }

    std::vector<std::string> tape_prices() const { return LoopbackLiveFixture::tape_prices(BTC); }
};

TEST_P(OkxLive, StreamsBackfillsAndSurvivesADrop) {
    ok(R"({"type":"Subscribe","source":)" + std::to_string(source_) + R"(,"symbol":"BTC-USDT"})");
    using Frame = net::testing::ReceivedFrame;
    const std::vector<Frame> texts{{Frame::Kind::Text, subscribe_text("trades")},
                                   {Frame::Kind::Text, subscribe_text("books")},
                                   {Frame::Kind::Text, subscribe_text("tickers")}};
    ASSERT_TRUE(venue_.ws.wait_for_frames(3));
    EXPECT_EQ(venue_.ws.frames(), texts);
    EXPECT_EQ(venue_.ws.upgrade_targets(), std::vector<std::string>{"/ws/v5/public"});
    EXPECT_EQ(venue_.requests_to("/api/v5/market/candles").at(0).target,
              "/api/v5/market/candles?instId=BTC-USDT&bar=1m&limit=2");
    ASSERT_NE(state(source_, BTC), nullptr);
    const auto& candles = state(source_, BTC)->candles;
    ASSERT_EQ(candles.size(), 2u);
    EXPECT_EQ(candles[0].timestamp, 1699999860000);
    EXPECT_EQ(candles[1].timestamp, 1699999920000);

    for (std::string_view channel : {"trades", "books", "tickers"}) venue_.ws.push_text(acknowledgement(channel));
    venue_.ws.push_text(books("snapshot", R"([["100","1","0","1"],["99","2","0","1"]])", R"([["101","1","0","1"]])"));
    venue_.ws.push_text(trade(1, "101.5", 1700000001000));
    venue_.ws.push_text(trade(2, "101.6", 1700000002000));
    venue_.ws.push_text(books("update", R"([["100","3","0","1"]])", R"([["101","0","0","0"],["101.7","2","0","1"]])"));
    venue_.ws.push_text(R"({"arg":{"channel":"tickers","instId":"BTC-USDT"},"data":[{"instType":"SPOT","instId":"BTC-USDT",)"
                        R"("last":"101.6","bidPx":"100","askPx":"101.7","vol24h":"1234","ts":"1700000004000"}]})");
    ASSERT_TRUE(tick_until([&] { return !state(source_, BTC)->ask.is_zero(); }));
    EXPECT_EQ(tape_prices(), (std::vector<std::string>{"101.5", "101.6"}));
    const SymbolState& before = *state(source_, BTC);
    EXPECT_EQ(before.last.to_string(), "101.6");
    EXPECT_EQ(before.ask.to_string(), "101.7");
    EXPECT_EQ(side(before.bids), (std::vector<std::pair<std::string, std::string>>{{"99", "2"}, {"100", "3"}}));
    EXPECT_EQ(side(before.asks), (std::vector<std::pair<std::string, std::string>>{{"101.7", "2"}}));
    // The acknowledgements carried no event.
    EXPECT_EQ(std::ranges::count_if(seen_, [](const Event& e) { return e.kind() == model::EventKind::Subscribed; }), 0);

    venue_.ws.drop_connection();
    expect_repaired(texts, "/ws/v5/public");
    if (HasFatalFailure()) return;

    // The venue starts the new connection's book with a snapshot: nothing from before survives.
    venue_.ws.push_text(books("snapshot", R"([["98","5","0","1"]])", R"([["102","1","0","1"]])"));
    venue_.ws.push_text(trade(3, "101.4", 1700000005000));
    ASSERT_TRUE(tick_until([&] { return tape_prices().size() == 3; }));
    EXPECT_EQ(tape_prices(), (std::vector<std::string>{"101.5", "101.6", "101.4"}));
    const SymbolState& after = *state(source_, BTC);
    EXPECT_EQ(side(after.bids), (std::vector<std::pair<std::string, std::string>>{{"98", "5"}}));
    EXPECT_EQ(side(after.asks), (std::vector<std::pair<std::string, std::string>>{{"102", "1"}}));
    EXPECT_EQ(venue_.requests().size(), 1u);  // the backfill alone: the book comes over the stream
}

INSTANTIATE_TEST_SUITE_P(LiveAndDemo, OkxLive, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Demo" : "Live"; });

// Whether an event is of `kind`.
std::function<bool(const Event&)> is(model::EventKind kind) {
    return [kind](const Event& event) { return event.kind() == kind; };
}

// A book message with its place in the venue's chain of updates.
std::string linked_books(std::string_view action, std::string_view bids, std::string_view asks, int64_t prev,
                         int64_t seq) {
    return R"({"arg":{"channel":"books","instId":"BTC-USDT"},"action":")" + std::string(action) +
           R"(","data":[{"asks":)" + std::string(asks) + R"(,"bids":)" + std::string(bids) +
           R"(,"ts":"1700000003000","checksum":0,"prevSeqId":)" + std::to_string(prev) + R"(,"seqId":)" +
           std::to_string(seq) + "}]}";
}

// A live source over the OKX adapter at the loopback venue whose clock the test moves on by a
// twentieth of a second at each Tick. While the source is free to poll but the venue's newest
// connection is still on its way (its handshake, then the texts the venue sends on it, up to the
// last of them), the clock stands: the network's own delays then take none of the source's time,
// and what the source does in its time is what it would do over a network without delay.
class OkxBookFaults : public testing::LoopbackLiveFixture {
protected:
    using Clock = LiveSource::MonotonicClock;
    using EventTest = std::function<bool(const model::Event&)>;

    void SetUp() override {
        build("{}");
        venue_.route("GET", "/api/v5/market/candles", R"({"code":"0","msg":"","data":[]})");
        exchanges::okx::OkxEndpoints endpoints{venue_.rest_endpoint(), venue_.stream_endpoint(), venue_.stream_endpoint()};
        auto adapter = exchanges::okx::make_okx_adapter(venue_.setup(endpoints), exchanges::AdapterConfig{},
                                                        exchanges::Credentials{});
        source_ = terminal->next_source_id++;
        auto source = std::make_unique<LiveSource>(
            source_, std::make_unique<testing::RecordingExchange>(std::move(adapter), seen_), [this] { return now_; });
        live_ = source.get();
        terminal->sources.push_back(std::move(source));
        ok(R"({"type":"Subscribe","source":)" + std::to_string(source_) + R"(,"symbol":"BTC-USDT"})");
    }

    void tick() {
        const bool held_back = live_->reconnect_at() && now_ < *live_->reconnect_at();
        if (!on_its_way_ || held_back) now_ += std::chrono::milliseconds(50);
        const size_t before = seen_.size();
        ok(R"({"type":"Tick"})");
        for (size_t i = before; i < seen_.size(); ++i) {
            if (last_text_ && last_text_(seen_[i])) on_its_way_ = false;
            // A restarted stream: its new connection is on its way.
            if (seen_[i].kind() == model::EventKind::Disconnected) on_its_way_ = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    // The source's time since the start.
    Clock::duration elapsed() const { return now_ - Clock::time_point{}; }

    // Whether the test has had less than a minute of real time, a bound on its loops should the
    // venue's texts never come.
    bool in_time() const { return std::chrono::steady_clock::now() < give_up_at_; }

    // Once the adapter's newest connection has reached the venue with its three subscriptions,
    // `send` is called for it, once per connection; `last_text` knows the event of the last text
    // it sends.
    template <class Send>
    void on_each_new_connection(Send send, EventTest last_text) {
        if (venue_.ws.connections() == served_) return;
        ASSERT_TRUE(venue_.ws.wait_for_frames(3));
        served_ = venue_.ws.connections();
        last_text_ = std::move(last_text);
        send();
    }

    LiveSource* live_ = nullptr;
    Clock::time_point now_{};
    bool on_its_way_ = true;  // the first connection is on its way
    EventTest last_text_;
    size_t served_ = 0;  // connections the venue has sent its texts on
    const std::chrono::steady_clock::time_point give_up_at_ = std::chrono::steady_clock::now() + std::chrono::minutes(1);
};

TEST_F(OkxBookFaults, ABookBrokenOnEveryConnectionBacksOffAsADroppedOneDoesAndTheBookRecovers) {
    // Every connection starts with a snapshot and then an update that follows a missing one.
    const auto break_the_book = [&] {
        venue_.ws.push_text(linked_books("snapshot", R"([["100","1","0","1"]])", R"([["101","1","0","1"]])", -1, 100));
        venue_.ws.push_text(linked_books("update", R"([["100","2","0","1"]])", "[]", 105, 106));
    };
    while (elapsed() < std::chrono::seconds(5) && in_time()) {
        on_each_new_connection(break_the_book, is(model::EventKind::Disconnected));
        if (HasFatalFailure()) return;
        tick();
    }
    ASSERT_GE(elapsed(), std::chrono::seconds(5));
    // Restarted after 0, 0.25, 0.75, 1.75 and 3.75 seconds, the hold-back doubling from 250 ms at
    // each restart as it does for dropped connections: a handful of connections in a hundred
    // ticks, where a restart without a hold-back would come at every poll that finds the texts.
    EXPECT_GE(venue_.ws.connections(), 4u);
    EXPECT_LE(venue_.ws.connections(), 8u);
    EXPECT_EQ(live_->backoff(), std::chrono::seconds(8));

    // The venue recovers: the next connection brings a whole book and updates that follow it, one
    // of them sent twice, then a trade.
    size_t recovering = 0;  // the events from the recovering connection on
    const auto recover = [&] {
        recovering = seen_.size();
        venue_.ws.push_text(linked_books("snapshot", R"([["100","1","0","1"],["99","2","0","1"]])",
                                         R"([["101","1","0","1"],["102","3","0","1"]])", -1, 200));
        const std::string update = linked_books("update", R"([["100","0","0","0"],["98","4","0","1"]])",
                                                R"([["101","2","0","1"]])", 200, 201);
        venue_.ws.push_text(update);
        venue_.ws.push_text(update);
        venue_.ws.push_text(linked_books("update", "[]", "[]", 201, 201));  // the venue's sign of life
        venue_.ws.push_text(linked_books("update", "[]", R"([["103","5","0","1"]])", 201, 202));
        venue_.ws.push_text(trade(1, "101.5", 1700000006000));
    };
    while (tape_prices(BTC).empty() && in_time()) {
        on_each_new_connection(recover, is(model::EventKind::Trade));
        if (HasFatalFailure()) return;
        tick();
    }
    ASSERT_EQ(tape_prices(BTC), std::vector<std::string>{"101.5"});
    // Nothing was restarted since: the repeated update was taken for what it is.
    EXPECT_EQ(std::count(seen_.begin() + static_cast<std::ptrdiff_t>(recovering), seen_.end(),
                         model::Event{model::Event::Disconnected{}}),
              0);
    const SymbolState& book = *state(source_, BTC);
    EXPECT_EQ(side(book.bids), (std::vector<std::pair<std::string, std::string>>{{"98", "4"}, {"99", "2"}}));
    EXPECT_EQ(side(book.asks),
              (std::vector<std::pair<std::string, std::string>>{{"101", "2"}, {"102", "3"}, {"103", "5"}}));
}

}  // namespace okx_live_test
}  // namespace tarvex::terminal
