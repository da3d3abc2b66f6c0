#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "source/live_source.hpp"
#include "support/market_events.hpp"
#include "support/scripted_exchange.hpp"
#include "support/stream_exchange.hpp"
#include "tarvex/exchanges/venues.hpp"

namespace tarvex::terminal {
namespace live_source_test {

using namespace std::chrono_literals;
using model::Event;
using model::MarketKind;
using testing::ScriptedExchange;
using testing::sym;
using testing::SteadyTime;
using testing::TestClock;
using testing::trade_event;
using testing::trade_timestamp;

const model::Symbol BTC = sym("BTC", "USDT");
const model::Symbol ETH = sym("ETH", "USDT");
const model::Symbol SOL = sym("SOL", "USDC");

Event disconnected() { return Event{Event::Disconnected{}}; }
Event reconnected() { return Event{Event::Reconnected{}}; }
Event subscribed() { return Event{Event::Subscribed{"trades"}}; }
Event balance_update() { return Event{std::vector<model::Balance>{}}; }

std::vector<std::pair<model::Symbol, int64_t>> stamps(const std::vector<MarketEvent>& items) {
    std::vector<std::pair<model::Symbol, int64_t>> out;
    for (const auto& [symbol, event] : items) {
        EXPECT_EQ(event.symbol(), symbol);
        out.emplace_back(symbol, trade_timestamp(event));
    }
    return out;
}

class LiveSourceTest : public ::testing::Test {
protected:
    LiveSourceTest() {
        auto box = std::make_unique<ScriptedExchange>();
        venue = box.get();
        source = std::make_unique<LiveSource>(3, std::move(box), clock.function());
    }
    std::vector<MarketEvent> poll() {
        std::vector<MarketEvent> items;
        source->poll(items);
        return items;
    }
    // Polls once with `batch` waiting at the venue; a held-back poll leaves it waiting.
    std::vector<MarketEvent> poll_with(std::vector<Event> batch) {
        venue->polls.push_back(std::move(batch));
        return poll();
    }

    TestClock clock;
    ScriptedExchange* venue = nullptr;
    std::unique_ptr<LiveSource> source;
};

TEST_F(LiveSourceTest, StartsAtRestAndRefusesWhatOnlyReplayAndManualSourcesDo) {
    EXPECT_EQ(source->id(), 3u);
    EXPECT_EQ(source->kind(), SourceKind::Live);
    EXPECT_EQ(source->backoff(), 250ms);
    EXPECT_FALSE(source->reconnect_at());
    EXPECT_FALSE(source->seek(0).has_value());
    EXPECT_EQ(source->cursor(), 0u);
    EXPECT_EQ(source->length(), 0u);
    EXPECT_EQ(source->feed(BTC, trade_event(BTC, "1", 1)), FeedOutcome::NotAccepted);
    EXPECT_TRUE(venue->subscriptions.empty());
    EXPECT_EQ(venue->poll_count, 0u);
}

// Each bare disconnection holds the next poll back by the current delay and doubles it, up to
// 30 s; a poll before the hold-back point does not reach the adapter, one at the point does.
TEST_F(LiveSourceTest, BareDisconnectionsDoubleTheHoldBackUpToThirtySeconds) {
    const std::vector<std::chrono::milliseconds> holds{250ms, 500ms, 1s, 2s, 4s, 8s, 16s, 30s, 30s, 30s};
    for (size_t i = 0; i < holds.size(); ++i) {
        SCOPED_TRACE(i);
        const auto polled_at = clock.now;
        EXPECT_TRUE(poll_with({disconnected()}).empty());
        EXPECT_EQ(venue->poll_count, i + 1);
        ASSERT_TRUE(source->reconnect_at());
        EXPECT_EQ(*source->reconnect_at(), polled_at + holds[i]);
        EXPECT_EQ(source->backoff(), i + 1 < holds.size() ? holds[i + 1] : 30s);
        if (i == 2) {  // three bare disconnections: 2 s, with the hold-back 1 s after the third
            EXPECT_EQ(source->backoff(), 2s);
        }
        clock.advance(holds[i] - 1ms);
        EXPECT_TRUE(poll().empty());
        EXPECT_EQ(venue->poll_count, i + 1);
        clock.advance(1ms);
    }
}

TEST_F(LiveSourceTest, HeldBackEventsWaitAtTheVenueUntilTheHoldBackEnds) {
    ASSERT_TRUE(source->subscribe(BTC));
    poll_with({disconnected()});
    clock.advance(100ms);
    EXPECT_TRUE(poll_with({trade_event(BTC, "1", 7), trade_event(ETH, "1", 8)}).empty());
    EXPECT_EQ(venue->poll_count, 1u);
    clock.advance(150ms);
    EXPECT_EQ(stamps(poll()), (std::vector<std::pair<model::Symbol, int64_t>>{{BTC, 7}}));
    EXPECT_EQ(source->alive_since(), clock.now);  // delivering again, not living yet
    EXPECT_EQ(source->backoff(), 500ms);
}

struct LifeCase {
    const char* name;
    std::vector<Event> events;
    bool grows;       // a new hold-back point 1 s from now and 2 s of delay
    bool delivering;  // the stream now counts as delivering since this poll
    size_t items;     // of the tracked market BTC
};

class LiveSourceLife : public LiveSourceTest, public ::testing::WithParamInterface<LifeCase> {};

// From a grown delay (1 s, elapsed hold-back point), one poll with the case's events. No single
// poll returns the delay to rest: a "reconnected" event or a market event shows a stream that
// got through, not one that lives; a disconnection of a stream that never lived grows the delay.
TEST_P(LiveSourceLife, NoSinglePollReturnsTheDelayToRest) {
    const LifeCase& c = GetParam();
    ASSERT_TRUE(source->subscribe(BTC));
    poll_with({disconnected()});
    clock.advance(250ms);
    poll_with({disconnected()});
    clock.advance(600ms);
    const auto elapsed_point = *source->reconnect_at();
    const auto now = clock.now;
    EXPECT_EQ(poll_with(c.events).size(), c.items);
    EXPECT_EQ(source->alive_since().has_value(), c.delivering);
    if (c.grows) {
        EXPECT_EQ(source->backoff(), 2s);
        EXPECT_EQ(source->reconnect_at(), now + 1s);
    } else {
        EXPECT_EQ(source->backoff(), 1s);
        EXPECT_EQ(source->reconnect_at(), elapsed_point);
        clock.advance(1ms);
        poll();
        EXPECT_EQ(venue->poll_count, 4u);  // the elapsed point holds nothing back
    }
}

INSTANTIATE_TEST_SUITE_P(
    Events, LiveSourceLife,
    ::testing::Values(LifeCase{"DisconnectedThenReconnected", {disconnected(), reconnected()}, true, false, 0},
                      LifeCase{"ReconnectedAlone", {reconnected()}, false, false, 0},
                      LifeCase{"TradeThenDisconnected", {trade_event(SOL, "1", 1), disconnected()}, true, false, 0},
                      LifeCase{"TrackedTrade", {trade_event(BTC, "1", 1)}, false, true, 1},
                      LifeCase{"UntrackedTrade", {trade_event(SOL, "1", 1)}, false, true, 0},
                      LifeCase{"Subscribed", {subscribed()}, false, false, 0},
                      LifeCase{"BalanceUpdate", {balance_update()}, false, false, 0},
                      LifeCase{"Nothing", {}, false, false, 0},
                      LifeCase{"DisconnectedWithSubscribedAndBalance",
                               {subscribed(), balance_update(), disconnected()}, true, false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// A stream lives once it has gone on for ten seconds since the poll that first saw it deliver:
// then the delay is back at rest, and its drop is repaired without a hold-back. One that drops
// sooner counts as a failed attempt.
TEST_F(LiveSourceTest, AStreamThatLivesReturnsTheDelayToRest) {
    ASSERT_TRUE(source->subscribe(BTC));
    poll_with({disconnected()});
    clock.advance(250ms);
    poll_with({disconnected()});  // 1 s of delay, hold-back 500 ms
    clock.advance(500ms);
    const auto first_delivery = clock.now;
    poll_with({trade_event(BTC, "1", 1)});
    clock.advance(9999ms);
    poll_with({});  // not quite ten seconds
    EXPECT_EQ(source->backoff(), 1s);
    clock.advance(1ms);
    poll_with({});  // silent, but the stream is still up
    EXPECT_EQ(source->backoff(), 250ms);
    EXPECT_FALSE(source->reconnect_at());
    EXPECT_EQ(source->alive_since(), first_delivery);

    // It drops after living: repaired at once, no hold-back.
    clock.advance(1h);
    poll_with({disconnected(), reconnected()});
    EXPECT_EQ(source->backoff(), 250ms);
    EXPECT_FALSE(source->reconnect_at());
    EXPECT_FALSE(source->alive_since());

    // Its replacement delivers and drops within ten seconds: held back like a failed attempt.
    clock.advance(50ms);
    poll_with({trade_event(BTC, "1", 2)});
    clock.advance(9s);
    const auto dropped_at = clock.now;
    poll_with({trade_event(BTC, "1", 3), disconnected(), reconnected()});
    EXPECT_EQ(source->reconnect_at(), dropped_at + 250ms);
    EXPECT_EQ(source->backoff(), 500ms);
}

TEST_F(LiveSourceTest, DeliversOnlyTrackedMarketsInVenueOrder) {
    ASSERT_TRUE(source->subscribe(BTC));
    ASSERT_TRUE(source->subscribe(ETH));
    source->unsubscribe(ETH);
    source->unsubscribe(SOL);  // never tracked: nothing happens
    const auto items = poll_with({trade_event(BTC, "1", 1), trade_event(ETH, "1", 2), subscribed(),
                                  trade_event(SOL, "1", 3), balance_update(), trade_event(BTC, "2", 4),
                                  disconnected(), reconnected()});
    EXPECT_EQ(stamps(items), (std::vector<std::pair<model::Symbol, int64_t>>{{BTC, 1}, {BTC, 4}}));
    // Each Unsubscribe reaches the adapter, which leaves the markets it streams at the venue.
    EXPECT_EQ(venue->subscriptions.size(), 8u);
    EXPECT_EQ(venue->subscriptions[6], "unsubscribe ETH/USDT");
}

TEST_F(LiveSourceTest, SubscribesTradesBookAndTickerAndRepeatsThemOnEverySubscribe) {
    ASSERT_TRUE(source->subscribe(BTC));
    ASSERT_TRUE(source->subscribe(BTC));
    const std::vector<std::string> expected{"trades BTC/USDT", "order_book BTC/USDT", "ticker BTC/USDT",
                                            "trades BTC/USDT", "order_book BTC/USDT", "ticker BTC/USDT"};
    EXPECT_EQ(venue->subscriptions, expected);
    EXPECT_TRUE(source->tracks(BTC));
}

// A refusal stops the sequence: what was accepted before stays at the venue, and the market is
// not tracked, so its events are dropped.
TEST_F(LiveSourceTest, ARefusedSubscriptionLeavesTheMarketUntracked) {
    struct Case {
        std::optional<model::ExchangeError> ScriptedExchange::* refusal;
        model::ExchangeError error;
        std::vector<std::string> accepted;
        std::string text;
    };
    const std::vector<Case> cases{
        {&ScriptedExchange::refuse_trades, model::ExchangeError::not_connected(), {}, "exchange error: not connected"},
        {&ScriptedExchange::refuse_order_book,
         model::ExchangeError::network("connection refused"),
         {"trades BTC/USDT"},
         "exchange error: network error: connection refused"},
        {&ScriptedExchange::refuse_ticker,
         model::ExchangeError::exchange("unsupported", "no tickers"),
         {"trades BTC/USDT", "order_book BTC/USDT"},
         "exchange error: exchange error (code unsupported): no tickers"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto box = std::make_unique<ScriptedExchange>();
        venue = box.get();
        source = std::make_unique<LiveSource>(0, std::move(box), clock.function());
        venue->*c.refusal = c.error;
        auto refused = source->subscribe(BTC);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().index(), 5u);  // Exchange
        EXPECT_EQ(refused.error().display(), c.text);
        EXPECT_EQ(venue->subscriptions, c.accepted);
        EXPECT_FALSE(source->tracks(BTC));
        EXPECT_TRUE(poll_with({trade_event(BTC, "1", 1)}).empty());
    }
}

model::Candle candle(double open, double high, double low, double close, double volume, int64_t stamp) {
    return model::Candle{open, high, low, close, volume, stamp};
}

TEST_F(LiveSourceTest, BackfillKeepsOnlyWellFormedCandlesInVenueOrder) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    const std::vector<model::Candle> kept{
        candle(10, 12, 9, 11, 5, 1),
        candle(10, 10, 10, 10, 0, 2),   // flat, no volume
        candle(10, 11, 9, 9, -0.0, 3),  // a negative zero is not below zero
    };
    const std::vector<model::Candle> dropped{
        candle(10, 9, 11, 10, 1, 10),    // high below low
        candle(10, 12, 9, nan, 1, 11),   // NaN close
        candle(10, 12, 9, 11, -1, 12),   // negative volume
        candle(10, 12, 9, 11, nan, 13),  // NaN volume
        candle(10, 12, 9, 11, inf, 14),  // infinite volume
        candle(-inf, 12, 9, 11, 1, 15),  // infinite open
        candle(10, inf, 9, 11, 1, 16),   // infinite high
        candle(13, 12, 9, 11, 1, 17),    // open above high
        candle(10, 12, 9, 13, 1, 18),    // close above high
        candle(8, 12, 9, 11, 1, 19),     // open below low
        candle(10, 12, 9, 8.5, 1, 20),   // close below low
    };
    std::vector<model::Candle> reply{dropped[0], kept[0]};
    for (size_t i = 1; i < dropped.size(); ++i) reply.push_back(dropped[i]);
    reply.push_back(kept[1]);
    reply.push_back(kept[2]);
    venue->candle_reply = reply;
    EXPECT_EQ(source->backfill(BTC, "15m", 300), kept);
    ASSERT_EQ(venue->candles_calls.size(), 1u);
    EXPECT_EQ(venue->candles_calls[0].symbol, BTC);
    EXPECT_EQ(venue->candles_calls[0].interval, "15m");
    EXPECT_EQ(venue->candles_calls[0].limit, 300u);
    for (const auto& c : dropped) EXPECT_FALSE(usable_backfill_candle(c)) << c.timestamp;
}

TEST_F(LiveSourceTest, BackfillAsksForAtMostTheLargestLimitAndAbsorbsVenueErrors) {
    venue->candle_reply = std::vector<model::Candle>{candle(1, 2, 1, 2, 1, 0)};
    for (uint64_t count : {uint64_t{4294967295}, uint64_t{4294967296}, std::numeric_limits<uint64_t>::max()}) {
        EXPECT_EQ(source->backfill(BTC, "30s", count).size(), 1u);
        EXPECT_EQ(venue->candles_calls.back().limit, 4294967295u);
    }
    venue->candle_reply = std::unexpected(model::ExchangeError::timeout());
    EXPECT_TRUE(source->backfill(BTC, "1d", 10).empty());
}

// A live source over the scripted stream venue, ticked every 50 ms.
struct StreamRig {
    StreamRig() { venue.clock = &clock; }

    // One Tick; the number of items it gave.
    size_t tick() {
        std::vector<MarketEvent> items;
        source.poll(items);
        clock.advance(50ms);
        return items.size();
    }
    // Ticks for `span`, the venue publishing one trade on its latest connection before each.
    void live_for(std::chrono::milliseconds span) {
        const auto until = clock.now + span;
        while (clock.now < until) {
            venue.publish("BTC/USDT");
            tick();
        }
    }
    // The waits between connection attempts, from the attempt numbered `from` on.
    std::vector<std::chrono::milliseconds> gaps(size_t from) const {
        std::vector<std::chrono::milliseconds> out;
        for (size_t i = from + 1; i < venue.connect_times.size(); ++i)
            out.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(venue.connect_times[i] -
                                                                                venue.connect_times[i - 1]));
        return out;
    }

    TestClock clock;
    testing::StreamVenue venue;
    LiveSource source{0, std::make_unique<testing::StreamExchange>(venue), clock.function()};
};

// A venue that is unreachable after its live stream dropped: supervision replaces the dropped
// stream at once, but every later attempt fails without reaching the venue. The attempts must
// thin out along the doubling delay instead of starting one per Tick.
TEST(LiveSourceStream, AttemptsBackOffWhileTheVenueIsUnreachableAndRestOnceAStreamLives) {
    StreamRig rig;
    ASSERT_TRUE(rig.source.subscribe(BTC));
    ASSERT_EQ(rig.venue.lines.size(), 1u);
    rig.live_for(15s);

    rig.venue.latest().dropped = true;
    rig.venue.reachable = false;
    const auto outage = rig.clock.now;
    rig.tick();
    EXPECT_EQ(rig.venue.lines.size(), 2u);  // the live stream was replaced right away
    EXPECT_EQ(rig.source.backoff(), 250ms);
    EXPECT_FALSE(rig.source.reconnect_at());

    while (rig.clock.now < outage + 70s) rig.tick();
    const std::vector<std::chrono::milliseconds> expected{50ms, 250ms, 500ms, 1s, 2s, 4s, 8s, 16s, 30s};
    EXPECT_EQ(rig.gaps(1), expected);
    EXPECT_EQ(rig.source.backoff(), 30s);

    // Back in reach: the next attempt gets through and delivers once the hold-back ends, and the
    // delay is back at rest once that stream has lived for ten seconds.
    rig.venue.reachable = true;
    while (rig.venue.lines.size() < 12 && rig.clock.now < outage + 200s) rig.tick();
    EXPECT_EQ(rig.venue.connect_times.back(), outage + 91800ms);
    rig.venue.publish("BTC/USDT");
    size_t delivered = 0;
    while (delivered == 0 && rig.clock.now < outage + 200s) delivered = rig.tick();
    EXPECT_EQ(delivered, 1u);
    EXPECT_EQ(rig.clock.now, outage + 121800ms + 50ms);
    EXPECT_EQ(rig.source.backoff(), 30s);
    rig.live_for(9950ms);
    EXPECT_EQ(rig.source.backoff(), 30s);
    rig.live_for(50ms);
    EXPECT_EQ(rig.source.backoff(), 250ms);
    EXPECT_FALSE(rig.source.reconnect_at());
    const std::vector<std::string> resent{"trades BTC/USDT", "book BTC/USDT", "ticker BTC/USDT"};
    EXPECT_EQ(rig.venue.latest().sent, resent);
    EXPECT_EQ(rig.venue.lines.size(), 12u);
}

// A venue that accepts every connection, delivers one message on it and closes it: each drop is
// reported with "reconnected" (the stream had delivered), yet the attempts thin out as for an
// unreachable venue, and return to rest once a connection lives.
TEST(LiveSourceStream, AVenueThatClosesEveryConnectionAtOnceBacksOffAsIfUnreachable) {
    StreamRig rig;
    rig.venue.flap_with = "BTC/USDT";
    ASSERT_TRUE(rig.source.subscribe(BTC));
    size_t delivered = 0;
    while (rig.clock.now < SteadyTime{} + 70s) delivered += rig.tick();
    // The first poll finds the subscriptions' connection gone and replaces it at once; from
    // then on the attempts thin out.
    const std::vector<std::chrono::milliseconds> expected{250ms, 500ms, 1s, 2s, 4s, 8s, 16s, 30s};
    EXPECT_EQ(rig.gaps(1), expected);
    EXPECT_EQ(delivered, rig.venue.lines.size() - 1);  // every message but the latest one's got through
    EXPECT_EQ(rig.source.backoff(), 30s);

    rig.venue.flap_with.reset();
    const size_t attempts = rig.venue.lines.size();
    const auto calm = rig.clock.now;
    while (rig.venue.lines.size() == attempts && rig.clock.now < calm + 60s) rig.tick();
    rig.live_for(10s + 30s);  // the new stream first waits out the hold-back, then lives
    EXPECT_EQ(rig.source.backoff(), 250ms);
    EXPECT_FALSE(rig.source.reconnect_at());
    EXPECT_EQ(rig.venue.lines.size(), attempts + 1);
}

struct AdmissionCase {
    const char* venue;
    MarketKind market;
    std::string text;
};

std::string not_routed(std::string_view venue, std::string_view market) {
    return "exchange error: exchange error (code unsupported): " + std::string(venue) + ": " + std::string(market) +
           " is not routed by this client; it would fall through to a different market's endpoints and trade the "
           "wrong instrument";
}
std::string no_adapter(std::string_view venue) {
    return "exchange error: " + std::string(venue) + ": no adapter in this build";
}
std::string unsupported(std::string_view venue) {
    return "exchange error: unsupported exchange: " + std::string(venue);
}

class LiveAdmission : public ::testing::TestWithParam<AdmissionCase> {};

// Refusals that hold whatever the build holds: a kind not routed to the venue, and a name outside
// the venue list. The texts are final.
TEST_P(LiveAdmission, RefusesWithTheVenueText) {
    const AdmissionCase& c = GetParam();
    auto built = build_source(2, model::SourceSpec{model::SourceSpec::Live{c.venue, "BTC-USDT", false, c.market}});
    ASSERT_FALSE(built);
    EXPECT_EQ(built.error().index(), 5u);  // Exchange
    EXPECT_EQ(built.error().display(), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Venues, LiveAdmission,
    ::testing::Values(AdmissionCase{"gate", MarketKind::Spot, unsupported("gate")},
                      AdmissionCase{"upbit", MarketKind::UsdMFutures, not_routed("upbit", "UsdMFutures")},
                      AdmissionCase{"Coinbase", MarketKind::UsdMFutures, not_routed("coinbase", "UsdMFutures")},
                      AdmissionCase{"htx", MarketKind::CoinMFutures, not_routed("htx", "CoinMFutures")},
                      AdmissionCase{"kraken", MarketKind::Margin, not_routed("kraken", "Margin")},
                      AdmissionCase{"NoSuchVenue", MarketKind::Margin, not_routed("nosuchvenue", "Margin")},
                      AdmissionCase{"NoSuchVenue", MarketKind::CoinMFutures,
                                    not_routed("nosuchvenue", "CoinMFutures")},
                      AdmissionCase{"NoSuchVenue", MarketKind::UsdMFutures, unsupported("nosuchvenue")},
                      AdmissionCase{"NoSuchVenue", MarketKind::Spot, unsupported("nosuchvenue")},
                      AdmissionCase{"", MarketKind::Spot, unsupported("")},
                      // Only ASCII letters change case.
                      AdmissionCase{"\xC3\x9C" "PBIT", MarketKind::Spot, unsupported("\xC3\x9C" "pbit")}));

constexpr MarketKind all_kinds[] = {MarketKind::Spot, MarketKind::UsdMFutures, MarketKind::CoinMFutures,
                                    MarketKind::Margin};

// The venues and the kinds routed to them: spot everywhere, USD-margined futures everywhere but
// upbit and coinbase, coin-margined futures on okx and bybit, margin nowhere.
TEST(LiveAdmissionTable, ListsTheTenVenuesWithTheirRoutes) {
    std::vector<std::string_view> names;
    for (const exchanges::Venue& venue : exchanges::venues()) {
        SCOPED_TRACE(venue.name);
        names.push_back(venue.name);
        const std::string_view name = venue.name;
        EXPECT_TRUE(venue.admits(MarketKind::Spot));
        EXPECT_EQ(venue.admits(MarketKind::UsdMFutures), name != "upbit" && name != "coinbase");
        EXPECT_EQ(venue.admits(MarketKind::CoinMFutures), name == "okx" || name == "bybit");
        EXPECT_FALSE(venue.admits(MarketKind::Margin));
    }
    const std::vector<std::string_view> ten{"binance", "bybit",  "okx",      "bitget", "kucoin",
                                            "gateio",  "htx",    "kraken",   "coinbase", "upbit"};
    EXPECT_EQ(names, ten);
}

std::string upper_case(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// Each listed venue, named in any mix of case, is admitted for its kinds only; an admitted venue
// builds a live source once its adapter is part of the build, and is refused by name until then.
TEST(LiveAdmissionTable, EachListedVenueBuildsWhereItIsAdmittedAndBuilt) {
    for (const exchanges::Venue& venue : exchanges::venues()) {
        const std::string name(venue.name);
        std::string mixed = name;
        mixed[0] = static_cast<char>(mixed[0] - 'a' + 'A');
        for (const MarketKind kind : all_kinds) {
            SCOPED_TRACE(name + " " + std::string(model::market_kind_name(kind)));
            EXPECT_EQ(admit_market(name, kind).has_value(), venue.admits(kind));
            for (const std::string& configured : {name, upper_case(name), mixed}) {
                auto built =
                    build_source(0, model::SourceSpec{model::SourceSpec::Live{configured, "BTC-USDT", false, kind}});
                if (!venue.admits(kind)) {
                    ASSERT_FALSE(built);
                    EXPECT_EQ(built.error().display(), not_routed(name, model::market_kind_name(kind)));
                } else if (venue.built()) {
                    ASSERT_TRUE(built) << built.error().display();
                    EXPECT_EQ((*built)->kind(), SourceKind::Live);
                } else {
                    ASSERT_FALSE(built);
                    EXPECT_EQ(built.error().display(), no_adapter(name));
                }
            }
        }
    }
}

}  // namespace live_source_test
}  // namespace tarvex::terminal
