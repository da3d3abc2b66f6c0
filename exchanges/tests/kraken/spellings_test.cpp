// A market the host writes otherwise than the venue: on spot XBT/USD, which the venue's stream
// spells BTC/USD; on Futures BTC/USDT and BTC/USD alike, both the product PF_XBTUSD. Each is
// subscribed in the venue's spelling, its events come out under the market the host subscribed
// (under each, when the host subscribed several spellings of one venue market), its book is
// checked and repaired, and an Unsubscribe of one spelling leaves the others streaming.
#include "kraken/fixture.hpp"

namespace tarvex::exchanges::kraken {
namespace kraken_spellings_test {

using model::Event;
using model::EventKind;
using model::MarketKind;
using namespace testing;

const model::Symbol xbt_usd{"XBT", "USD"};

std::string spot_sub(std::string_view verb, std::string_view channel, std::string_view symbol) {
    return R"({"method":")" + std::string(verb) + R"(","params":{"channel":")" + std::string(channel) + R"(","symbol":[")" +
           std::string(symbol) + R"("]}})";
}

std::vector<model::Symbol> symbols_of(const std::vector<Event>& events) {
    std::vector<model::Symbol> symbols;
    for (const Event& event : events) symbols.push_back(*event.symbol_ref());
    return symbols;
}

struct Spelt : ScriptedKraken {
    explicit Spelt(MarketKind market = MarketKind::Spot) : ScriptedKraken(market) {}
    void subscribe(const model::Symbol& symbol) {
        ASSERT_TRUE(adapter->subscribe_trades(symbol));
        ASSERT_TRUE(adapter->subscribe_order_book(symbol));
        ASSERT_TRUE(adapter->subscribe_ticker(symbol));
    }
    ConnectionScript& connection(size_t i = 0) { return *streams->connections.at(i); }
    std::vector<Event> poll(std::vector<std::string_view> messages, uint64_t after_ms = 1'000) {
        for (std::string_view message : messages) connection().incoming.push_back(text(message));
        *clock += after_ms;
        return adapter->poll_events();
    }
};

TEST(KrakenSpellings, XbtIsTheSpotStreamsBtcOnEitherSide) {
    const std::pair<model::Symbol, model::Symbol> cases[] = {
        {{"XBT", "USD"}, {"BTC", "USD"}}, {{"BTC", "USD"}, {"BTC", "USD"}}, {{"ETH", "XBT"}, {"ETH", "BTC"}},
        {{"XBTC", "USD"}, {"XBTC", "USD"}}, {{"XXBT", "ZUSD"}, {"XXBT", "ZUSD"}}, {{"ETH", "USDT"}, {"ETH", "USDT"}}};
    for (const auto& [host, venue] : cases) EXPECT_EQ(kraken_ws_market(host), venue) << host.base << "/" << host.quote;
}

// Subscribed as XBT/USD: the venue hears BTC/USD, and the trades, book and ticker it sends of
// BTC/USD come out as XBT/USD.
TEST(KrakenSpellings, ASpotMarketSubscribedAsXbtStreamsUnderItsOwnName) {
    Spelt venue;
    venue.subscribe(xbt_usd);
    (void)venue.poll({});
    EXPECT_EQ(venue.connection().sent, (std::vector<std::string>{spot_sub("subscribe", "trade", "BTC/USD"),
                                                                 spot_sub("subscribe", "book", "BTC/USD"),
                                                                 spot_sub("subscribe", "ticker", "BTC/USD")}));
    const std::vector<Event> events = venue.poll({spot_trade_message, spot_book_snapshot, spot_book_update, spot_ticker_message});
    std::vector<EventKind> kinds;
    for (const Event& event : events) kinds.push_back(event.kind());
    EXPECT_EQ(kinds, (std::vector<EventKind>{EventKind::Trade, EventKind::Trade, EventKind::BookSnapshot, EventKind::BookDelta,
                                             EventKind::Ticker}));
    EXPECT_EQ(symbols_of(events), std::vector<model::Symbol>(5, xbt_usd));
    EXPECT_EQ(venue.connection().sent.size(), 3u);  // the book checked out: nothing asked again
}

// A refused update and one whose checksum fails are each repaired by the book's resubscription
// in the venue's spelling, and the venue's fresh book comes out under the host's.
TEST(KrakenSpellings, ASpotBookSubscribedAsXbtIsCheckedAndRepaired) {
    Spelt venue;
    venue.subscribe(xbt_usd);
    (void)venue.poll({spot_book_snapshot});
    const size_t subscribed = venue.connection().sent.size();
    const std::vector<std::string> repair{spot_sub("unsubscribe", "book", "BTC/USD"), spot_sub("subscribe", "book", "BTC/USD")};
    std::string refused(spot_book_update);
    refused.replace(refused.find(R"("price":41999.9)"), 15, R"("price":-41999.9)");
    std::string one_off(spot_book_update);
    one_off.replace(one_off.find(R"("asks":[])"), 9, R"("asks":[{"price":42000.1,"qty":1.26}])");
    for (const std::string& spoilt : {refused, one_off}) {
        SCOPED_TRACE(spoilt);
        EXPECT_EQ(venue.poll({spoilt}, 60'000), std::vector<Event>{});
        std::vector<std::string> sent(venue.connection().sent.begin() + static_cast<ptrdiff_t>(subscribed),
                                      venue.connection().sent.end());
        EXPECT_EQ(sent, repair);
        const std::vector<Event> fresh = venue.poll({spot_book_snapshot});
        ASSERT_EQ(fresh.size(), 1u);
        EXPECT_EQ(fresh[0], (Event{model::OrderBookSnapshot{xbt_usd, 0, {{dec("41999.9"), dec("2.5")}, {dec("41999.8"), dec("0.1")}},
                                                             {{dec("42000.1"), dec("1.25")}}, 0}}));
        venue.connection().sent.resize(subscribed);
    }
}

// Both spellings subscribed: one venue market, whose events come out under each; leaving one
// leaves the venue's channels to the other, and leaving both tells the venue.
TEST(KrakenSpellings, TwoSpellingsOfOneMarketShareItsChannels) {
    Spelt venue;
    venue.subscribe(btc_usd);
    venue.subscribe(xbt_usd);
    (void)venue.poll({});
    const std::vector<std::string> subscribed = venue.connection().sent;
    EXPECT_EQ(subscribed.size(), 6u);  // the second spelling asks for the same channels again
    EXPECT_EQ(KrakenAdapterAccess::subscriptions(*venue.adapter).size(), 3u);
    EXPECT_EQ(symbols_of(venue.poll({spot_trade_message})), (std::vector<model::Symbol>{btc_usd, xbt_usd, btc_usd, xbt_usd}));
    venue.adapter->unsubscribe(btc_usd);
    EXPECT_EQ(symbols_of(venue.poll({spot_trade_message})), (std::vector<model::Symbol>{xbt_usd, xbt_usd}));
    EXPECT_EQ(venue.connection().sent, subscribed);
    venue.adapter->unsubscribe(xbt_usd);
    (void)venue.poll({});
    EXPECT_EQ(venue.connection().sent.size(), subscribed.size() + 3);
    EXPECT_EQ(venue.connection().sent.back(), spot_sub("unsubscribe", "ticker", "BTC/USD"));
}

// On Futures, BTC/USDT and BTC/USD are the product PF_XBTUSD: each gets its events, and the
// product's book and channels stay until the last of them leaves.
TEST(KrakenSpellings, FuturesMarketsOfOneProductShareIt) {
    Spelt venue(MarketKind::UsdMFutures);
    venue.subscribe(btc_usdt);
    venue.subscribe(btc_usd);
    EXPECT_EQ(KrakenAdapterAccess::subscriptions(*venue.adapter).size(), 3u);
    EXPECT_EQ(symbols_of(venue.poll({futures_trade_message, futures_book_snapshot})),
              (std::vector<model::Symbol>{btc_usdt, btc_usd, btc_usdt, btc_usd}));
    venue.adapter->unsubscribe(btc_usdt);
    const size_t sent = venue.connection().sent.size();
    EXPECT_EQ(symbols_of(venue.poll({futures_trade_message})), std::vector<model::Symbol>{btc_usd});
    EXPECT_EQ(venue.connection().sent.size(), sent);
    venue.adapter->unsubscribe(btc_usd);
    (void)venue.poll({});
    EXPECT_EQ(venue.connection().sent.back(), R"({"event":"unsubscribe","feed":"ticker","product_ids":["PF_XBTUSD"]})");
    // Subscribed again under the other spelling, the product comes out under it.
    venue.subscribe(btc_usd);
    EXPECT_EQ(symbols_of(venue.poll({futures_trade_message})), std::vector<model::Symbol>{btc_usd});
}

}  // namespace kraken_spellings_test
}  // namespace tarvex::exchanges::kraken
