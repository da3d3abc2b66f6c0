// A terminal with a live source over the OKX adapter at the loopback venue, through the real
// transports, live and on demo trading: subscription, backfill, pushed trades, book and ticker,
// acknowledgements passed over, and a dropped stream whose snapshot replaces the book; a book
// the venue breaks after every fresh snapshot, asked for again on its connection with a back-off.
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
    // The new connection restores the three channels in one request.
    expect_repaired({{Frame::Kind::Text, R"({"op":"subscribe","args":[{"channel":"trades","instId":"BTC-USDT"},)"
                                         R"({"channel":"books","instId":"BTC-USDT"},{"channel":"tickers","instId":"BTC-USDT"}]})"}},
                    "/ws/v5/public");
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

// A connector whose connections count the texts handed to them for sending.
class CountingConnector final : public net::WsConnector {
public:
    CountingConnector(std::unique_ptr<net::WsConnector> inner, std::shared_ptr<size_t> sent)
        : inner_(std::move(inner)), sent_(std::move(sent)) {}

    std::expected<std::unique_ptr<net::WsConnection>, model::ExchangeError> connect(std::string_view url) override {
        auto connection = inner_->connect(url);
        if (!connection) return connection;
        return std::make_unique<Counting>(std::move(*connection), sent_);
    }

private:
    class Counting final : public net::WsConnection {
    public:
        Counting(std::unique_ptr<net::WsConnection> inner, std::shared_ptr<size_t> sent)
            : inner_(std::move(inner)), sent_(std::move(sent)) {}
        std::expected<void, model::ExchangeError> send(std::string_view text) override {
            ++*sent_;
            return inner_->send(text);
        }
        std::expected<void, model::ExchangeError> send_ping() override { return inner_->send_ping(); }
        net::WsReceived recv() override { return inner_->recv(); }
        bool is_open() const override { return inner_->is_open(); }
        std::expected<void, model::ExchangeError> close() override { return inner_->close(); }
        bool has_delivered() const override { return inner_->has_delivered(); }

    private:
        std::unique_ptr<net::WsConnection> inner_;
        std::shared_ptr<size_t> sent_;
    };

    std::unique_ptr<net::WsConnector> inner_;
    std::shared_ptr<size_t> sent_;
};

// A live source over the OKX adapter at the loopback venue, the source and the adapter on one
// clock that the test moves on by a twentieth of a second at each Tick. While a batch of the
// venue's texts is on its way (the first, and the answer to each request for the book, from the
// request to the trade that ends the batch), the clock stands: the network's own delays then take
// none of the adapter's time, and what it does in its time is what it would do over a network
// without delay.
class OkxBookFaults : public testing::LoopbackLiveFixture {
protected:
    using Clock = LiveSource::MonotonicClock;

    void SetUp() override {
        build("{}");
        venue_.route("GET", "/api/v5/market/candles", R"({"code":"0","msg":"","data":[]})");
        exchanges::okx::OkxEndpoints endpoints{venue_.rest_endpoint(), venue_.stream_endpoint(), venue_.stream_endpoint()};
        auto setup = venue_.setup(endpoints, [this] {
            return uint64_t{1'700'000'000'000} +
                   static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed()).count());
        });
        setup.connector = std::make_unique<CountingConnector>(std::move(setup.connector), sent_);
        auto adapter = exchanges::okx::make_okx_adapter(std::move(setup), exchanges::AdapterConfig{}, exchanges::Credentials{});
        source_ = terminal->next_source_id++;
        auto source = std::make_unique<LiveSource>(
            source_, std::make_unique<testing::RecordingExchange>(std::move(adapter), seen_), [this] { return now_; });
        live_ = source.get();
        terminal->sources.push_back(std::move(source));
        ok(R"({"type":"Subscribe","source":)" + std::to_string(source_) + R"(,"symbol":"BTC-USDT"})");
    }

    // The requests for the book the adapter sent: its unsubscription and subscription, after the
    // connection's three subscriptions.
    size_t requests() const { return *sent_ > 3 ? (*sent_ - 3) / 2 : 0; }

    void tick() {
        if (batches_arrived_ >= 1 + requests()) now_ += std::chrono::milliseconds(50);
        const size_t before = seen_.size();
        ok(R"({"type":"Tick"})");
        batches_arrived_ += static_cast<size_t>(std::count_if(seen_.begin() + static_cast<std::ptrdiff_t>(before),
                                                              seen_.end(), is(model::EventKind::Trade)));
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    // Once the venue has the connection's subscriptions, and then each request for the book,
    // `batch` sends what answers it, ending with a trade; a request's answer starts with the
    // venue's replies to the unsubscription and the subscription.
    template <class Batch>
    void serve(Batch batch) {
        if (venue_.ws.connections() == 0 || venue_.ws.frames().size() < 3 + 2 * batches_served_) return;
        if (batches_served_ > 0) {
            venue_.ws.push_text(R"({"event":"unsubscribe","arg":{"channel":"books","instId":"BTC-USDT"},"connId":"a4d3ae55"})");
            venue_.ws.push_text(acknowledgement("books"));
        }
        batch();
        ++batches_served_;
    }

    Clock::duration elapsed() const { return now_ - Clock::time_point{}; }

    // Whether the test has had less than a minute of real time, a bound on its loops should the
    // venue's texts never come.
    bool in_time() const { return std::chrono::steady_clock::now() < give_up_at_; }

    LiveSource* live_ = nullptr;
    Clock::time_point now_{};
    std::shared_ptr<size_t> sent_ = std::make_shared<size_t>(0);
    size_t batches_served_ = 0;
    size_t batches_arrived_ = 0;
    const std::chrono::steady_clock::time_point give_up_at_ = std::chrono::steady_clock::now() + std::chrono::minutes(1);
};

TEST_F(OkxBookFaults, ABookBrokenAfterEveryFreshSnapshotIsAskedForOnItsConnectionWithABackOffAndRecovers) {
    // Every fresh book is followed by an update that follows a missing one.
    const auto break_the_book = [&] {
        venue_.ws.push_text(linked_books("snapshot", R"([["100","1","0","1"]])", R"([["101","1","0","1"]])", -1, 100));
        venue_.ws.push_text(linked_books("update", R"([["100","2","0","1"]])", "[]", 105, 106));
        const auto batch = static_cast<int>(batches_served_);
        venue_.ws.push_text(trade(1 + batch, "100.5", 1700000005000 + batch));
    };
    while (elapsed() < std::chrono::seconds(5) && in_time()) {
        serve(break_the_book);
        tick();
    }
    ASSERT_GE(elapsed(), std::chrono::seconds(5));
    // Asked for at once, then after 1 and 2 seconds: three requests in a hundred ticks, where one
    // per gap would have been one each time the fresh book came. No new connection, no hold-back.
    EXPECT_EQ(requests(), 3u);
    EXPECT_EQ(venue_.ws.connections(), 1u);
    EXPECT_EQ(std::ranges::count(seen_, model::Event{model::Event::Disconnected{}}), 0);
    EXPECT_EQ(live_->backoff(), LiveSource::rest_backoff);

    // The venue recovers: its answer to the next request brings a whole book and updates that
    // follow it, one of them sent twice, then a trade.
    const auto recover = [&] {
        venue_.ws.push_text(linked_books("snapshot", R"([["100","1","0","1"],["99","2","0","1"]])",
                                         R"([["101","1","0","1"],["102","3","0","1"]])", -1, 200));
        const std::string update = linked_books("update", R"([["100","0","0","0"],["98","4","0","1"]])",
                                                R"([["101","2","0","1"]])", 200, 201);
        venue_.ws.push_text(update);
        venue_.ws.push_text(update);
        venue_.ws.push_text(linked_books("update", "[]", "[]", 201, 201));  // the venue's sign of life
        venue_.ws.push_text(linked_books("update", "[]", R"([["103","5","0","1"]])", 201, 202));
        venue_.ws.push_text(trade(9, "101.5", 1700000006000));
    };
    while ((tape_prices(BTC).empty() || tape_prices(BTC).back() != "101.5") && in_time()) {
        serve(recover);
        tick();
    }
    ASSERT_EQ(tape_prices(BTC), (std::vector<std::string>{"100.5", "100.5", "100.5", "100.5", "101.5"}));
    EXPECT_EQ(requests(), 4u);
    EXPECT_EQ(venue_.ws.connections(), 1u);
    EXPECT_EQ(std::ranges::count(seen_, model::Event{model::Event::Disconnected{}}), 0);
    const SymbolState& book = *state(source_, BTC);
    EXPECT_EQ(side(book.bids), (std::vector<std::pair<std::string, std::string>>{{"98", "4"}, {"99", "2"}}));
    EXPECT_EQ(side(book.asks),
              (std::vector<std::pair<std::string, std::string>>{{"101", "2"}, {"102", "3"}, {"103", "5"}}));
    // The last request was answered and no book was asked for since.
    EXPECT_EQ(*sent_, 3u + 2 * 4);
}

}  // namespace okx_live_test
}  // namespace tarvex::terminal
