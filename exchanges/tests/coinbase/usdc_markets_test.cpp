// The venue serves a -USDC market as its -USD twin: "BTC-USDC" returns the data of "BTC-USD",
// whose id its messages carry. The stream subscribes the twin (but for the stable coins the venue
// keeps apart), and names each event after the markets the host holds for it: BTC/USDC alone,
// BTC/USD alone, or both, each event once under each name and each name's book from a snapshot
// of its own. REST requests name the market's own product.
#include "coinbase/fixture.hpp"

namespace tarvex::exchanges::coinbase {
namespace coinbase_usdc_markets_test {

using model::EventKind;
using model::MarketKind;
using namespace testing;

const model::Symbol btc_usdc{"BTC", "USDC"};

std::string subscribe(std::string_view product, std::string_view channel) {
    return channel_request("subscribe", product, channel, {});
}

std::string ticker_text(uint64_t sequence) {
    return stream_head("ticker", sequence) +
           R"(,"events":[{"type":"update","tickers":[{"type":"ticker","product_id":"BTC-USD","price":"21932.98","best_bid":"21931.98","best_ask":"21932.98","volume_24_h":"16038.28"}]}]})";
}

// A keyless adapter without the address's budget, the venue's texts pushed in order with their
// numbers, and what each poll gives as (kind, market) pairs.
class CoinbaseUsdcMarkets : public ::testing::Test {
protected:
    void subscribe_all(const model::Symbol& market) {
        ASSERT_TRUE(venue_.adapter->subscribe_trades(market));
        ASSERT_TRUE(venue_.adapter->subscribe_order_book(market));
        ASSERT_TRUE(venue_.adapter->subscribe_ticker(market));
    }
    void push(std::string text) {
        venue_.streams->connections.at(0)->incoming.push_back(std::optional<std::string>(std::move(text)));
    }
    uint64_t next() { return sequence_++; }
    std::vector<std::pair<EventKind, model::Symbol>> poll() {
        std::vector<std::pair<EventKind, model::Symbol>> out;
        for (const model::Event& event : venue_.adapter->poll_events()) {
            if (const model::Symbol* symbol = event.symbol_ref()) {
                out.emplace_back(event.kind(), *symbol);
                (*symbol == btc_usd ? usd_ : usdc_).apply(event);
            }
        }
        return out;
    }
    const std::vector<std::string>& sent() const { return venue_.streams->connections.at(0)->sent; }

    ScriptedCoinbase venue_{MarketKind::Spot, Credentials{}};
    uint64_t sequence_ = 0;
    EventsBook usd_, usdc_;  // the terminal's book of each name
};

TEST(CoinbaseUsdcProducts, TheStreamSubscribesTheUsdTwinOfAUsdcMarketButForTheCoinsKeptApart) {
    const std::pair<model::Symbol, std::string_view> cases[] = {
        {{"BTC", "USDC"}, "BTC-USD"},   {{"ETH", "USDC"}, "ETH-USD"},   {{"USDT", "USDC"}, "USDT-USDC"},
        {{"EURC", "USDC"}, "EURC-USDC"}, {{"XSGD", "USDC"}, "XSGD-USDC"}, {{"AUDD", "USDC"}, "AUDD-USDC"},
        {{"TGBP", "USDC"}, "TGBP-USDC"}, {{"BTC", "USD"}, "BTC-USD"},     {{"USDC", "EUR"}, "USDC-EUR"},
        {{"ETH", "BTC"}, "ETH-BTC"},     {{"BTC", "USDT"}, "BTC-USDT"},
    };
    for (const auto& [market, product] : cases) EXPECT_EQ(coinbase_stream_product(market), product) << market.base;
}

// BTC/USDC alone: its channels are subscribed as BTC-USD, and the venue's BTC-USD messages give
// its book, trades and ticker under BTC/USDC. Its REST book still names BTC-USDC.
TEST_F(CoinbaseUsdcMarkets, AUsdcMarketAloneGetsItsTwinsEventsUnderItsOwnName) {
    subscribe_all(btc_usdc);
    EXPECT_EQ(sent(), (std::vector<std::string>{heartbeats_request({}), subscribe("BTC-USD", "market_trades"),
                                                subscribe("BTC-USD", "level2"), subscribe("BTC-USD", "ticker")}));
    push(subscriptions_ack(next()));
    push(l2_message(next(), "snapshot", l2_row("bid", "10", "1") + "," + l2_row("offer", "11", "2")));
    push(l2_message(next(), "update", l2_row("bid", "10", "3")));
    push(trade_message(next()));
    push(ticker_text(next()));
    EXPECT_EQ(poll(), (std::vector<std::pair<EventKind, model::Symbol>>{{EventKind::BookSnapshot, btc_usdc},
                                                                        {EventKind::BookDelta, btc_usdc},
                                                                        {EventKind::Trade, btc_usdc},
                                                                        {EventKind::Ticker, btc_usdc}}));
    EXPECT_EQ(usdc_.bid_texts(), (BookSideTexts{{"10", "3"}}));

    ScriptedCoinbase keyed;
    keyed.reply(book_reply);
    ASSERT_TRUE(keyed.adapter->order_book(btc_usdc, 10));
    EXPECT_EQ(keyed.rest->sent.at(0).url, "https://api.coinbase.test/api/v3/brokerage/product_book?product_id=BTC-USDC&limit=10");
}

// BTC/USD streams, then the host adds BTC/USDC: nothing more is subscribed but the book, asked
// of the venue again so that a snapshot starts BTC/USDC's; meanwhile no delta goes out, and from
// the snapshot on each event goes once under each name, each name's book the venue's.
TEST_F(CoinbaseUsdcMarkets, ANameAddedBesideAStreamingOneGetsEachEventOnceAndItsOwnSnapshot) {
    subscribe_all(btc_usd);
    push(subscriptions_ack(next()));
    push(l2_message(next(), "snapshot", l2_row("bid", "10", "1") + "," + l2_row("offer", "11", "2")));
    push(l2_message(next(), "update", l2_row("bid", "9", "1")));
    EXPECT_EQ(poll().size(), 2u);

    subscribe_all(btc_usdc);
    EXPECT_EQ(sent().size(), 4u);
    push(l2_message(next(), "update", l2_row("bid", "9", "0")));
    push(trade_message(next()));
    EXPECT_EQ(poll(), (std::vector<std::pair<EventKind, model::Symbol>>{{EventKind::Trade, btc_usd},
                                                                        {EventKind::Trade, btc_usdc}}));
    ASSERT_EQ(sent().size(), 6u);
    EXPECT_EQ(sent()[4], channel_request("unsubscribe", "BTC-USD", "level2", {}));
    EXPECT_EQ(sent()[5], subscribe("BTC-USD", "level2"));

    push(subscriptions_ack(next()));
    push(subscriptions_ack(next()));
    push(l2_message(next(), "snapshot", l2_row("bid", "10", "1") + "," + l2_row("offer", "11", "2")));
    push(l2_message(next(), "update", l2_row("offer", "11", "0") + "," + l2_row("offer", "12", "1")));
    push(ticker_text(next()));
    EXPECT_EQ(poll(), (std::vector<std::pair<EventKind, model::Symbol>>{
                          {EventKind::BookSnapshot, btc_usd}, {EventKind::BookSnapshot, btc_usdc},
                          {EventKind::BookDelta, btc_usd}, {EventKind::BookDelta, btc_usdc},
                          {EventKind::Ticker, btc_usd}, {EventKind::Ticker, btc_usdc}}));
    for (const EventsBook* book : {&usd_, &usdc_}) {
        EXPECT_EQ(book->bid_texts(), (BookSideTexts{{"10", "1"}}));
        EXPECT_EQ(book->ask_texts(), (BookSideTexts{{"12", "1"}}));
    }
    EXPECT_EQ(usdc_.snapshots, 1u);
    EXPECT_EQ(sent().size(), 6u);
}

// Both names subscribed before the venue's snapshot: the one snapshot starts both books, and
// nothing is asked again. Leaving one name keeps the product for the other, with nothing sent;
// leaving the second ends the product's channels at the venue.
TEST_F(CoinbaseUsdcMarkets, LeavingOneNameKeepsTheProductForTheOther) {
    subscribe_all(btc_usdc);
    subscribe_all(btc_usd);
    EXPECT_EQ(sent().size(), 4u);
    push(subscriptions_ack(next()));
    push(l2_message(next(), "snapshot", l2_row("bid", "10", "1")));
    EXPECT_EQ(poll(), (std::vector<std::pair<EventKind, model::Symbol>>{{EventKind::BookSnapshot, btc_usd},
                                                                        {EventKind::BookSnapshot, btc_usdc}}));
    EXPECT_EQ(sent().size(), 4u);

    venue_.adapter->unsubscribe(btc_usd);
    EXPECT_EQ(sent().size(), 4u);
    push(l2_message(next(), "update", l2_row("bid", "10", "2")));
    push(trade_message(next()));
    EXPECT_EQ(poll(), (std::vector<std::pair<EventKind, model::Symbol>>{{EventKind::BookDelta, btc_usdc},
                                                                        {EventKind::Trade, btc_usdc}}));
    venue_.adapter->unsubscribe(btc_usdc);
    EXPECT_EQ(std::vector(sent().begin() + 4, sent().end()),
              (std::vector<std::string>{channel_request("unsubscribe", "BTC-USD", "market_trades", {}),
                                        channel_request("unsubscribe", "BTC-USD", "level2", {}),
                                        channel_request("unsubscribe", "BTC-USD", "ticker", {})}));
    EXPECT_TRUE(CoinbaseAdapterAccess::subscriptions(*venue_.adapter).empty());
}

// The names may hold different channels: BTC/USDC the trades, BTC/USD the book. Each event goes
// only to the name that holds its channel, and leaving BTC/USDC ends the trades alone.
TEST_F(CoinbaseUsdcMarkets, EachNameGetsOnlyTheChannelsItHolds) {
    ASSERT_TRUE(venue_.adapter->subscribe_trades(btc_usdc));
    ASSERT_TRUE(venue_.adapter->subscribe_order_book(btc_usd));
    push(subscriptions_ack(next()));
    push(l2_message(next(), "snapshot", l2_row("bid", "10", "1")));
    push(trade_message(next()));
    EXPECT_EQ(poll(), (std::vector<std::pair<EventKind, model::Symbol>>{{EventKind::BookSnapshot, btc_usd},
                                                                        {EventKind::Trade, btc_usdc}}));
    venue_.adapter->unsubscribe(btc_usdc);
    EXPECT_EQ(sent().back(), channel_request("unsubscribe", "BTC-USD", "market_trades", {}));
    EXPECT_EQ(CoinbaseAdapterAccess::subscriptions(*venue_.adapter),
              (std::vector<std::pair<std::string, std::string>>{{"BTC-USD", "level2"}}));
    push(l2_message(next(), "update", l2_row("bid", "10", "2")));
    EXPECT_EQ(poll(), (std::vector<std::pair<EventKind, model::Symbol>>{{EventKind::BookDelta, btc_usd}}));
}

}  // namespace coinbase_usdc_markets_test
}  // namespace tarvex::exchanges::coinbase
