// Contract tickers come whole once and then as deltas of the fields that changed: the adapter
// keeps each subscribed market's last whole ticker, lays every delta over it and gives the merged
// ticker at the delta's time; a delta with nothing to lay itself over gives nothing.
#include "bybit/fixture.hpp"

namespace tarvex::exchanges::bybit {
namespace bybit_ticker_deltas_test {

using model::Event;
using model::MarketKind;
using namespace testing;

// The venue's own delta after `ticker_message`: the book's best levels moved, nothing else.
constexpr std::string_view quote_delta =
    R"({"topic":"tickers.BTCUSDT","type":"delta","data":{"symbol":"BTCUSDT","bid1Price":"17215.00","bid1Size":"84.0","ask1Price":"17215.50","ask1Size":"80"},"cs":24987956060,"ts":1673272861786})";

std::string delta(std::string_view members, int64_t ts) {
    return R"({"topic":"tickers.BTCUSDT","type":"delta","data":{"symbol":"BTCUSDT")" + std::string(members) +
           R"(},"cs":24987956061,"ts":)" + std::to_string(ts) + "}";
}

Event ticker(std::string_view last, std::string_view bid, std::string_view ask, std::string_view volume, int64_t ts) {
    return Event{model::Ticker{btc_usdt, dec(last), dec(bid), dec(ask), dec(volume), ts}};
}

const Event snapshot_ticker = ticker("17216.00", "17215.50", "17216.00", "91705.276", 1673272861686);

// A linear adapter subscribed to the BTCUSDT ticker; `push` queues texts on its current connection.
struct LinearTickers {
    LinearTickers() { EXPECT_TRUE(venue.adapter->subscribe_ticker(btc_usdt)); }
    void push(std::string_view text) {
        venue.streams->connections.back()->incoming.push_back(std::optional<std::string>(std::string(text)));
    }
    std::vector<Event> poll() { return venue.adapter->poll_events(); }

    ScriptedBybit venue{config_for(MarketKind::UsdMFutures)};
};

TEST(BybitTickerDeltas, ADeltaGivesTheSnapshotWithItsFieldsLaidOver) {
    LinearTickers linear;
    linear.push(ticker_message);
    linear.push(quote_delta);
    // Every later delta builds on the merged ticker, not on the snapshot alone.
    linear.push(delta(R"(,"lastPrice":"17215.50","volume24h":"91706.001")", 1673272861900));
    EXPECT_EQ(linear.poll(),
              (std::vector<Event>{snapshot_ticker, ticker("17216.00", "17215.00", "17215.50", "91705.276", 1673272861786),
                                  ticker("17215.50", "17215.00", "17215.50", "91706.001", 1673272861900)}));
    // Tickers have one reading: the one-pass scan leaves them to the general reader.
    EXPECT_FALSE(bybit_scan_hot_message(quote_delta, symbol_map({{"BTCUSDT", btc_usdt}})));
}

TEST(BybitTickerDeltas, ADeltaWithNothingToBuildOnGivesNothing) {
    LinearTickers linear;
    ASSERT_TRUE(linear.venue.adapter->subscribe_ticker({"ETH", "USDT"}));
    linear.push(quote_delta);  // before any snapshot
    linear.push(ticker_message);
    linear.push(R"({"topic":"tickers.ETHUSDT","type":"delta","data":{"symbol":"ETHUSDT","bid1Price":"1"},"ts":5})");
    linear.push(quote_delta);
    EXPECT_EQ(linear.poll(), (std::vector<Event>{snapshot_ticker, ticker("17216.00", "17215.00", "17215.50",
                                                                         "91705.276", 1673272861786)}));
    // The readers that keep no ticker give nothing for a delta, and its unreadable fields still refuse it.
    const SymbolMap symbols = symbol_map({{"BTCUSDT", btc_usdt}});
    EXPECT_EQ(bybit_decode_message(quote_delta, symbols), std::vector<Event>{});
    EXPECT_EQ(failure_of(bybit_decode_message(delta(R"(,"lastPrice":"x")", 1), symbols)),
              model::ExchangeError::deserialization("invalid decimal x: invalid character"));
}

// Over a drop the venue's deltas are lost; it sends a fresh snapshot after the subscription is
// sent again, and until then no delta may land on the ticker from before the drop.
TEST(BybitTickerDeltas, AReconnectionForgetsTheKeptTickers) {
    LinearTickers linear;
    linear.push(ticker_message);
    linear.venue.streams->connections[0]->end();
    EXPECT_EQ(linear.poll(), (std::vector<Event>{snapshot_ticker, Event{Event::Disconnected{}}, Event{Event::Reconnected{}}}));
    ASSERT_EQ(linear.venue.streams->connections.size(), 2u);
    linear.push(quote_delta);
    EXPECT_TRUE(linear.poll().empty());
    linear.push(delta(R"(,"lastPrice":"17300","bid1Price":"17299","ask1Price":"17301","volume24h":"5")", 1673272862000));
    linear.push(R"({"topic":"tickers.BTCUSDT","type":"snapshot","data":{"symbol":"BTCUSDT","lastPrice":"17400","bid1Price":"17399","ask1Price":"17401","volume24h":"6"},"ts":1673272863000})");
    linear.push(delta(R"(,"ask1Price":"17402")", 1673272863100));
    EXPECT_EQ(linear.poll(), (std::vector<Event>{ticker("17400", "17399", "17401", "6", 1673272863000),
                                                 ticker("17400", "17399", "17402", "6", 1673272863100)}));
}

// A delta's fields read by the rules of a whole ticker's: a last price that does not read refuses
// the message and leaves the kept ticker as it was; the other fields read zero when they do not.
TEST(BybitTickerDeltas, ARefusedDeltaLeavesTheKeptTickerAsItWas) {
    struct Case {
        std::string members;
        std::optional<std::string_view> refusal;  // none: read, giving `kept`
        Event kept;
    };
    const Case cases[] = {
        {R"(,"bid1Price":"17215.00","lastPrice":"x")", "invalid decimal x: invalid character", snapshot_ticker},
        {R"(,"ask1Price":"17216.50","lastPrice":7)", "missing string field lastPrice", snapshot_ticker},
        {R"(,"lastPrice":"")", "invalid decimal : empty text", snapshot_ticker},
        {R"(,"bid1Price":"","volume24h":"y")", std::nullopt, ticker("17216.00", "0", "17216.00", "0", 1)},
    };
    const SymbolMap symbols = symbol_map({{"BTCUSDT", btc_usdt}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.members);
        KeptTickers kept;
        ASSERT_EQ(bybit_decode_message(ticker_message, symbols, kept), std::vector<Event>{snapshot_ticker});
        auto read = bybit_decode_message(delta(c.members, 1), symbols, kept);
        if (c.refusal) {
            EXPECT_EQ(failure_of(read), model::ExchangeError::deserialization(std::string(*c.refusal)));
        } else {
            EXPECT_EQ(read, std::vector<Event>{c.kept});
        }
        // An empty delta shows the ticker kept.
        Event shown = c.kept;
        std::get<model::Ticker>(shown.value).timestamp = 2;
        EXPECT_EQ(bybit_decode_message(delta("", 2), symbols, kept), std::vector<Event>{shown});
    }
    // A delta without its market refuses as a whole ticker does.
    KeptTickers kept;
    EXPECT_EQ(failure_of(bybit_decode_message(R"({"topic":"tickers.BTCUSDT","type":"delta","data":{"bid1Price":"1"}})", symbols, kept)),
              model::ExchangeError::deserialization("missing string field symbol"));
}

// Spot tickers are whole every time: each replaces what came before, a field it lacks reads zero.
TEST(BybitTickerDeltas, SpotTickersAreWholeEachTime) {
    ScriptedBybit spot;
    ASSERT_TRUE(spot.adapter->subscribe_ticker(btc_usdt));
    auto& incoming = spot.streams->connections[0]->incoming;
    incoming.push_back(std::optional<std::string>(
        R"({"topic":"tickers.BTCUSDT","ts":1673853746003,"type":"snapshot","cs":2588407389,"data":{"symbol":"BTCUSDT","lastPrice":"21109.77","highPrice24h":"21426.99","lowPrice24h":"20575","prevPrice24h":"20704.93","volume24h":"6780.866843","turnover24h":"141946527.22907118","price24hPcnt":"0.0196","usdIndexPrice":"21120.2400136"}})"));
    incoming.push_back(std::optional<std::string>(std::string(ticker_message)));
    incoming.push_back(std::optional<std::string>(
        R"({"topic":"tickers.BTCUSDT","ts":1673853747003,"type":"snapshot","cs":2588407390,"data":{"symbol":"BTCUSDT","lastPrice":"21110.00","volume24h":"6781"}})"));
    EXPECT_EQ(spot.adapter->poll_events(),
              (std::vector<Event>{ticker("21109.77", "0", "0", "6780.866843", 1673853746003), snapshot_ticker,
                                  ticker("21110.00", "0", "0", "6781", 1673853747003)}));
}

}  // namespace bybit_ticker_deltas_test
}  // namespace tarvex::exchanges::bybit
