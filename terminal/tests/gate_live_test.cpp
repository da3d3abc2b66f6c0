// A terminal with a live source over the Gate adapter at the loopback venue, through the real
// transports, on spot and on USDT-settled futures: subscription texts, backfill with the starts
// scaled to milliseconds, pushed trades, book changes and tickers on Tick, and a dropped stream
// after which the book is the venue's again.
#include <gtest/gtest.h>

#include "support/loopback_live.hpp"
#include "tarvex/exchanges/gate.hpp"

namespace tarvex::terminal {
namespace gate_live_test {

using model::MarketKind;
using net::testing::ReceivedFrame;

const model::Symbol BTC{"BTC", "USDT"};

// The wire texts of one market kind.
struct Market {
    MarketKind kind;
    std::string_view prefix;       // "spot" or "futures"
    std::string_view stream_path;  // the stream's upgrade target
    std::string_view rest_prefix;  // "/api/v4/spot" or "/api/v4/futures/usdt"

    bool spot() const { return kind == MarketKind::Spot; }
    std::string channel(std::string_view name) const { return std::string(prefix) + "." + std::string(name); }
    std::string subscribe_text(std::string_view name) const {
        // The book channel names its update interval, and on futures its depth too.
        const std::string payload = name != "order_book_update" ? R"("BTC_USDT")"
                                    : spot()                     ? R"("BTC_USDT","100ms")"
                                                                 : R"("BTC_USDT","100ms","20")";
        return R"({"time":1700000000,"channel":")" + channel(name) + R"(","event":"subscribe","payload":[)" + payload + "]}";
    }
    std::string update(std::string_view name, const std::string& result) const {
        return R"({"time":1700000001,"channel":")" + channel(name) + R"(","event":"update","result":)" + result + "}";
    }
    std::string trade(std::string_view price, int64_t time_ms) const {
        if (spot())
            return update("trades", R"({"id":1,"create_time_ms":")" + std::to_string(time_ms) +
                                        R"(.2642","side":"buy","currency_pair":"BTC_USDT","amount":"1.5","price":")" +
                                        std::string(price) + "\"}");
        return update("trades", R"([{"size":2,"id":1,"create_time_ms":)" + std::to_string(time_ms) + R"(,"price":")" +
                                    std::string(price) + R"(","contract":"BTC_USDT"}])");
    }
    // One change on each side.
    std::string book(uint64_t first, uint64_t last, std::string_view bid, std::string_view ask) const {
        const auto level = [&](std::string_view price_size) {
            const size_t comma = price_size.find(',');
            const std::string price(price_size.substr(0, comma));
            const std::string size(price_size.substr(comma + 1));
            return spot() ? R"([")" + price + R"(",")" + size + R"("])" : R"({"p":")" + price + R"(","s":)" + size + "}";
        };
        return update("order_book_update", R"({"t":1700000003000,"s":"BTC_USDT","U":)" + std::to_string(first) +
                                               R"(,"u":)" + std::to_string(last) + R"(,"b":[)" + level(bid) + R"(],"a":[)" +
                                               level(ask) + "]}");
    }
    std::string ticker() const {
        if (spot())
            return update("tickers", R"({"currency_pair":"BTC_USDT","last":"101.6","lowest_ask":"101.7","highest_bid":"100","base_volume":"1234"})");
        return update("tickers", R"([{"contract":"BTC_USDT","last":"101.6","volume_24h_base":"1234","t":1700000004}])");
    }
    // The REST book, asked with its update id: spot keeps its time in "update" beside it,
    // futures its sizes as whole numbers.
    std::string snapshot(uint64_t id, const std::vector<std::pair<std::string, std::string>>& bids,
                         const std::vector<std::pair<std::string, std::string>>& asks) const {
        const auto levels = [&](const std::vector<std::pair<std::string, std::string>>& side) {
            std::string out = "[";
            for (const auto& [price, size] : side) {
                if (out.size() > 1) out += ",";
                out += spot() ? R"([")" + price + R"(",")" + size + R"("])" : R"({"p":")" + price + R"(","s":)" + size + "}";
            }
            return out + "]";
        };
        return R"({"id":)" + std::to_string(id) + (spot() ? R"(,"current":1700000000100,"update":1700000000000)" : "") +
               R"(,"bids":)" + levels(bids) + R"(,"asks":)" + levels(asks) + "}";
    }
    std::string candles() const {
        if (spot())
            return R"([["1699999860","5","101","102","99","100","5"],["1699999920","7","102","103","100","101","7"]])";
        return R"([{"t":1699999860,"o":"100","h":"102","l":"99","c":"101","v":5},{"t":1699999920,"o":"101","h":"103","l":"100","c":"102","v":7}])";
    }
};

const Market spot{MarketKind::Spot, "spot", "/ws/v4/", "/api/v4/spot"};
const Market futures{MarketKind::UsdMFutures, "futures", "/v4/ws/usdt", "/api/v4/futures/usdt"};

class GateLive : public testing::LoopbackLiveFixture, public ::testing::WithParamInterface<const Market*> {
protected:
    const Market& market() const { return *GetParam(); }
    std::string book_path() const { return std::string(market().rest_prefix) + "/order_book"; }
    void SetUp() override {
        build(R"({"backfill":2})");
        venue_.route("GET", std::string(market().rest_prefix) + "/candlesticks", market().candles());
        venue_.route("GET", book_path(), market().snapshot(100, {{"100", "1"}, {"99", "2"}}, {{"101", "1"}}));
        exchanges::AdapterConfig config;
        config.market = market().kind;
        const auto rest = venue_.rest_endpoint();
        const auto stream = venue_.stream_endpoint();
        add_live(exchanges::gate::make_gate_adapter(venue_.setup(exchanges::gate::GateEndpoints{rest, stream, stream}), config,
                                                    exchanges::Credentials{}));
    }
};

TEST_P(GateLive, StreamsBackfillsAndSurvivesADrop) {
    const Market& m = market();
    ok(R"({"type":"Subscribe","source":)" + std::to_string(source_) + R"(,"symbol":"BTC-USDT"})");
    const std::vector<ReceivedFrame> texts{{ReceivedFrame::Kind::Text, m.subscribe_text("trades")},
                                           {ReceivedFrame::Kind::Text, m.subscribe_text("order_book_update")},
                                           {ReceivedFrame::Kind::Text, m.subscribe_text("tickers")}};
    ASSERT_TRUE(venue_.ws.wait_for_frames(3));
    EXPECT_EQ(venue_.ws.frames(), texts);
    EXPECT_EQ(venue_.ws.upgrade_targets(), std::vector<std::string>{std::string(m.stream_path)});
    EXPECT_EQ(venue_.requests_to(std::string(m.rest_prefix) + "/candlesticks").at(0).target,
              std::string(m.rest_prefix) + "/candlesticks?" + (m.spot() ? "currency_pair" : "contract") +
                  "=BTC_USDT&interval=1m&limit=2");
    const SymbolState* seeded = state(source_, BTC);
    ASSERT_NE(seeded, nullptr);
    ASSERT_EQ(seeded->candles.size(), 2u);
    EXPECT_EQ(seeded->candles[0].timestamp, 1699999860000);
    EXPECT_EQ(seeded->candles[1].timestamp, 1699999920000);

    venue_.ws.push_text(R"({"time":1700000000,"channel":")" + m.channel("trades") +
                        R"(","event":"subscribe","result":{"status":"success"}})");
    venue_.ws.push_text(m.trade("101.5", 1700000001000));
    venue_.ws.push_text(m.trade("101.6", 1700000002000));
    // The change up to the snapshot's id 100 is already in it and dropped.
    venue_.ws.push_text(m.book(99, 100, "98,7", "105,1"));
    venue_.ws.push_text(m.book(101, 102, "100,3", "101,0"));
    venue_.ws.push_text(m.ticker());
    // Both trades in, and the book's change after its snapshot: the ask at 101 has left it.
    ASSERT_TRUE(tick_until([&] {
        const SymbolState& s = *state(source_, BTC);
        return tape_prices(BTC).size() == 2 && !s.bids.empty() && s.asks.empty();
    }));
    EXPECT_EQ(tape_prices(BTC), (std::vector<std::string>{"101.5", "101.6"}));
    const SymbolState& before = *state(source_, BTC);
    EXPECT_EQ(before.last.to_string(), "101.6");
    // The trades fold into the candle of their minute.
    ASSERT_TRUE(before.forming);
    EXPECT_EQ(before.forming->timestamp, 1699999980000);
    EXPECT_EQ(before.forming->close, 101.6);
    // The snapshot, then the changes it did not cover.
    EXPECT_EQ(side(before.bids), (std::vector<std::pair<std::string, std::string>>{{"99", "2"}, {"100", "3"}}));
    EXPECT_TRUE(before.asks.empty());
    ASSERT_EQ(venue_.requests_to(book_path()).size(), 1u);
    EXPECT_EQ(venue_.requests_to(book_path()).at(0).target,
              book_path() + "?" + (m.spot() ? "currency_pair=BTC_USDT&limit=100" : "contract=BTC_USDT&limit=20") +
                  "&with_id=true");

    // The venue drops the stream; during the gap its book lost the levels at 100 and 99.
    venue_.clear_route("GET", book_path());
    venue_.route("GET", book_path(), m.snapshot(200, {{"98", "5"}}, {{"102", "1"}}));
    venue_.ws.drop_connection();
    expect_repaired(texts, std::string(m.stream_path));
    if (HasFatalFailure()) return;

    venue_.ws.push_text(m.book(150, 200, "96,9", "103,1"));  // covered by the new snapshot
    venue_.ws.push_text(m.book(201, 201, "97,1", "104,0"));
    venue_.ws.push_text(m.trade("101.4", 1700000005000));
    ASSERT_TRUE(tick_until([&] { return tape_prices(BTC).size() == 3; }));
    EXPECT_EQ(tape_prices(BTC), (std::vector<std::string>{"101.5", "101.6", "101.4"}));
    const SymbolState& after = *state(source_, BTC);
    EXPECT_EQ(side(after.bids), (std::vector<std::pair<std::string, std::string>>{{"97", "1"}, {"98", "5"}}));
    EXPECT_EQ(side(after.asks), (std::vector<std::pair<std::string, std::string>>{{"102", "1"}}));
    EXPECT_EQ(venue_.requests_to(book_path()).size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(SpotAndFutures, GateLive, ::testing::Values(&spot, &futures),
                         [](const ::testing::TestParamInfo<const Market*>& info) {
                             return info.param->spot() ? std::string("Spot") : std::string("UsdMFutures");
                         });

}  // namespace gate_live_test
}  // namespace tarvex::terminal
