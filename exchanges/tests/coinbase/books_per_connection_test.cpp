// The venue takes a limited number of level2 products on one connection: the adapter gives each
// connection at most twenty, the books beyond going on further connections, each with its
// heartbeats, its own channels restored after a close and its own message count. A request the
// venue refuses for what its connection holds ("too many L2 streams") adds none of its books:
// they are subscribed again where there is room, never dropped, and the refusal is no refusal
// for the rate. An unsubscription frees room.
#include <map>

#include "coinbase/fixture.hpp"

namespace tarvex::exchanges::coinbase {
namespace coinbase_books_per_connection_test {

using model::Event;
using model::EventKind;
using model::MarketKind;
using namespace testing;

const Event disconnected{Event::Disconnected{}};
const Event reconnected{Event::Reconnected{}};

model::Symbol market(size_t i) { return model::Symbol{"M" + std::to_string(i), "USD"}; }
std::string product(size_t i) { return "M" + std::to_string(i) + "-USD"; }

std::string subscribe(size_t i, std::string_view channel) { return channel_request("subscribe", product(i), channel, {}); }
std::string unsubscribe(size_t i, std::string_view channel) {
    return channel_request("unsubscribe", product(i), channel, {});
}
std::string subscribe_product(std::string_view product, std::string_view channel) {
    return channel_request("subscribe", product, channel, {});
}

// What a poll gave, as (kind, market) pairs.
using Named = std::vector<std::pair<EventKind, model::Symbol>>;
Named named(const std::vector<Event>& events) {
    Named out;
    for (const Event& event : events)
        if (const model::Symbol* symbol = event.symbol_ref()) out.emplace_back(event.kind(), *symbol);
    return out;
}

// A keyless adapter without the address's budget: every text leaves at once, one a channel and
// market, none carrying a token.
struct Venue : ScriptedCoinbase {
    Venue() : ScriptedCoinbase(MarketKind::Spot, Credentials{}) {}

    void subscribe_markets(size_t from, size_t to) {
        for (size_t i = from; i < to; ++i) {
            ASSERT_TRUE(adapter->subscribe_trades(market(i)));
            ASSERT_TRUE(adapter->subscribe_order_book(market(i)));
            ASSERT_TRUE(adapter->subscribe_ticker(market(i)));
        }
    }
    void subscribe_books(size_t from, size_t to) {
        for (size_t i = from; i < to; ++i) ASSERT_TRUE(adapter->subscribe_order_book(market(i)));
    }
    std::vector<std::string>& sent(size_t connection) { return streams->connections.at(connection)->sent; }
    void push(size_t connection, std::string_view text) {
        streams->connections.at(connection)->incoming.push_back(std::optional<std::string>(std::string(text)));
    }
    // How many of the connection's texts subscribe a book.
    size_t books(size_t connection) {
        return static_cast<size_t>(std::ranges::count_if(
            sent(connection), [](const std::string& text) { return text.find(R"("channel":"level2")") != std::string::npos; }));
    }
};

// Twenty-one markets: the first connection carries every trade and ticker and twenty books, the
// second its heartbeats and the twenty-first book. A close of either restores its own channels
// alone, on a connection of its own.
TEST(CoinbaseBooksPerConnection, TheBooksPastTwentyGoOnASecondConnectionThatRestoresItsOwn) {
    Venue venue;
    venue.subscribe_markets(0, 21);
    ASSERT_EQ(venue.streams->connections.size(), 2u);
    EXPECT_EQ(venue.sent(0).size(), 1u + 21 + 20 + 21);
    EXPECT_EQ(venue.books(0), 20u);
    EXPECT_EQ(venue.sent(0).front(), heartbeats_request({}));
    EXPECT_EQ(venue.sent(0).back(), subscribe(20, "ticker"));
    EXPECT_EQ(venue.sent(1), (std::vector<std::string>{heartbeats_request({}), subscribe(20, "level2")}));

    venue.streams->connections.at(1)->end();
    EXPECT_EQ(venue.adapter->poll_events(), (std::vector<Event>{disconnected, reconnected}));
    ASSERT_EQ(venue.streams->connections.size(), 3u);
    EXPECT_EQ(venue.sent(2), (std::vector<std::string>{heartbeats_request({}), subscribe(20, "level2")}));
    EXPECT_EQ(venue.sent(0).size(), 63u);

    const std::vector<std::string> first = venue.sent(0);
    venue.streams->connections.at(0)->end();
    EXPECT_EQ(venue.adapter->poll_events(), (std::vector<Event>{disconnected, reconnected}));
    ASSERT_EQ(venue.streams->connections.size(), 4u);
    EXPECT_EQ(venue.sent(3), first);
    EXPECT_EQ(venue.sent(2).size(), 2u);
}

// Each connection numbers its messages from 0: a number skipped on one asks again for its own
// books alone, and the other's count is no gap.
TEST(CoinbaseBooksPerConnection, EachConnectionCountsItsOwnMessages) {
    Venue venue;
    venue.subscribe_markets(0, 21);
    venue.push(0, subscriptions_ack(0));
    venue.push(0, trade_message(2));  // 1 was lost
    venue.push(1, subscriptions_ack(0));
    venue.push(1, heartbeat_message(1));
    EXPECT_EQ(venue.adapter->poll_events().size(), 1u);  // the trade
    EXPECT_EQ(venue.sent(0).size(), 63u + 2 * 20);
    EXPECT_EQ(venue.sent(0)[63], channel_request("unsubscribe", product(0), "level2", {}));
    EXPECT_EQ(venue.sent(0)[64], subscribe(0, "level2"));
    EXPECT_EQ(venue.sent(1).size(), 2u);
}

// An unsubscription frees room: the next book goes on the first connection again. A further
// connection left with no book ends, and nothing restores it.
TEST(CoinbaseBooksPerConnection, AnUnsubscriptionFreesRoomAndAnEmptiedConnectionEnds) {
    Venue venue;
    venue.subscribe_markets(0, 21);
    venue.adapter->unsubscribe(market(5));
    venue.subscribe_markets(21, 22);
    ASSERT_EQ(venue.streams->connections.size(), 2u);
    EXPECT_EQ(venue.sent(0).back(), subscribe(21, "ticker"));
    EXPECT_EQ(venue.books(0), 21u + 1);  // twenty, the unsubscription of one, and one more

    venue.adapter->unsubscribe(market(20));
    EXPECT_EQ(venue.sent(1).back(), channel_request("unsubscribe", product(20), "level2", {}));
    EXPECT_TRUE(venue.streams->connections.at(1)->closed_by_close);
    EXPECT_TRUE(venue.adapter->poll_events().empty());
    EXPECT_EQ(venue.streams->connections.size(), 2u);
    // The first keeps every market it had, and nothing asks for the market that left.
    EXPECT_EQ(venue.sent(0).back(), channel_request("unsubscribe", product(20), "ticker", {}));
}

// The venue refuses the third book of a connection: it holds none of it, so nothing is
// unsubscribed and the connection stays; the book goes on a new connection, whose snapshot starts
// it, and since the venue held two when it refused, no connection is given three again. The
// refusal is not for the rate: the next text leaves at once.
TEST(CoinbaseBooksPerConnection, ABookRefusedForWhatItsConnectionHoldsGoesToOneWithRoom) {
    Venue venue;
    for (size_t i = 0; i < 3; ++i) ASSERT_TRUE(venue.adapter->subscribe_order_book(market(i)));
    ASSERT_EQ(venue.sent(0).size(), 4u);
    venue.push(0, subscriptions_ack(0));  // the heartbeats
    venue.push(0, subscriptions_ack(1));
    venue.push(0, l2_message(2, "snapshot", l2_row("bid", "1", "1"), product(0)));
    venue.push(0, subscriptions_ack(3));
    venue.push(0, l2_message(4, "snapshot", l2_row("bid", "1", "1"), product(1)));
    venue.push(0, books_error_message);
    EXPECT_EQ(venue.adapter->poll_events().size(), 2u);
    EXPECT_EQ(venue.sent(0).size(), 4u);
    EXPECT_FALSE(venue.streams->connections.at(0)->closed_by_close);
    ASSERT_EQ(venue.streams->connections.size(), 2u);
    EXPECT_EQ(venue.sent(1), (std::vector<std::string>{heartbeats_request({}), subscribe(2, "level2")}));
    EXPECT_EQ(CoinbaseAdapterAccess::subscriptions(*venue.adapter),
              (std::vector<std::pair<std::string, std::string>>{
                  {product(0), "level2"}, {product(1), "level2"}, {product(2), "level2"}}));

    ASSERT_TRUE(venue.adapter->subscribe_trades(market(0)));
    EXPECT_EQ(venue.sent(0).back(), subscribe(0, "market_trades"));
    venue.push(1, subscriptions_ack(0));
    venue.push(1, subscriptions_ack(1));
    venue.push(1, l2_message(2, "snapshot", l2_row("bid", "2", "1"), product(2)));
    const auto events = venue.adapter->poll_events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind(), EventKind::BookSnapshot);
    EXPECT_EQ(*events[0].symbol_ref(), market(2));

    for (size_t i = 3; i < 5; ++i) ASSERT_TRUE(venue.adapter->subscribe_order_book(market(i)));
    ASSERT_EQ(venue.streams->connections.size(), 3u);
    EXPECT_EQ(venue.sent(1).back(), subscribe(3, "level2"));
    EXPECT_EQ(venue.sent(2), (std::vector<std::string>{heartbeats_request({}), subscribe(4, "level2")}));
}

// One client saw the venue close the connection after such a refusal: the connection is
// replaced, and said so, with the books the venue took, and the refused one goes on a connection
// with room.
TEST(CoinbaseBooksPerConnection, AConnectionClosedAfterItsRefusalRestoresWhatTheVenueTook) {
    Venue venue;
    for (size_t i = 0; i < 3; ++i) ASSERT_TRUE(venue.adapter->subscribe_order_book(market(i)));
    for (uint64_t i = 0; i < 3; ++i) venue.push(0, subscriptions_ack(i));
    venue.push(0, books_error_message);
    venue.streams->connections.at(0)->end();
    EXPECT_EQ(venue.adapter->poll_events(), (std::vector<Event>{disconnected, reconnected}));
    ASSERT_EQ(venue.streams->connections.size(), 3u);
    EXPECT_EQ(venue.sent(1), (std::vector<std::string>{heartbeats_request({}), subscribe(0, "level2"), subscribe(1, "level2")}));
    EXPECT_EQ(venue.sent(2), (std::vector<std::string>{heartbeats_request({}), subscribe(2, "level2")}));
}

// Without a key the books that wait leave joined; a joined request refused whole on a connection
// that holds five goes to a new one, every book once, none dropped, and none back to the
// connection that refused it.
TEST(CoinbaseBooksPerConnection, AJoinedRequestRefusedWholeIsSubscribedAgainEveryBookOnce) {
    ScriptedCoinbase venue(MarketKind::Spot, Credentials{}, true, std::make_shared<AddressBudget>(TextWindow{6, 1'000}));
    for (size_t i = 0; i < 10; ++i) ASSERT_TRUE(venue.adapter->subscribe_order_book(market(i)));
    venue.clock->now += 1'000;
    (void)venue.adapter->poll_events();
    auto& first = venue.streams->connections.at(0)->sent;
    ASSERT_EQ(first.size(), 7u);
    EXPECT_EQ(first.back(), R"({"type":"subscribe","product_ids":["M5-USD","M6-USD","M7-USD","M8-USD","M9-USD"],"channel":"level2"})");
    auto& incoming = venue.streams->connections.at(0)->incoming;
    for (uint64_t i = 0; i < 6; ++i) incoming.push_back(std::optional<std::string>(subscriptions_ack(i)));
    incoming.push_back(std::optional<std::string>(std::string(books_error_message)));
    (void)venue.adapter->poll_events();
    for (int second = 0; second < 3; ++second) {
        venue.clock->now += 1'000;
        (void)venue.adapter->poll_events();
    }
    ASSERT_EQ(venue.streams->connections.size(), 2u);
    std::map<std::string, size_t> asked;  // every product's subscriptions, over both connections
    for (const auto& connection : venue.streams->connections)
        for (const std::string& text : connection->sent) {
            EXPECT_EQ(text.find("unsubscribe"), std::string::npos) << text;
            for (size_t i = 0; i < 10; ++i) asked[product(i)] += text.find('"' + product(i) + '"') != std::string::npos;
        }
    for (size_t i = 0; i < 10; ++i) EXPECT_EQ(asked[product(i)], i < 5 ? 1u : 2u) << i;
    std::vector<std::string> second{heartbeats_request({})};
    for (size_t i = 5; i < 10; ++i) second.push_back(subscribe(i, "level2"));
    EXPECT_EQ(venue.streams->connections.at(1)->sent, second);
    std::vector<std::pair<std::string, std::string>> expected;
    for (size_t i = 0; i < 10; ++i) expected.emplace_back(product(i), "level2");
    EXPECT_EQ(CoinbaseAdapterAccess::subscriptions(*venue.adapter), expected);
    EXPECT_EQ(CoinbaseAdapterAccess::links(*venue.adapter), 2u);
    EXPECT_EQ(venue.streams->connections.at(1)->sent.front(), heartbeats_request({}));
    EXPECT_FALSE(venue.streams->connections.at(0)->closed_by_close);
}

// A refusal that answers a request of no book (the heartbeats, here) moves nothing and opens
// no connection: the connection's own channels stay as they are.
TEST(CoinbaseBooksPerConnection, ARefusalOfARequestOfNoBookMovesNothing) {
    Venue venue;
    ASSERT_TRUE(venue.adapter->subscribe_order_book(market(0)));
    venue.push(0, books_error_message);
    EXPECT_TRUE(venue.adapter->poll_events().empty());
    EXPECT_EQ(venue.streams->connections.size(), 1u);
    EXPECT_EQ(venue.sent(0), (std::vector<std::string>{heartbeats_request({}), subscribe(0, "level2")}));
    venue.streams->connections.at(0)->end();
    (void)venue.adapter->poll_events();
    EXPECT_EQ(venue.sent(1), (std::vector<std::string>{heartbeats_request({}), subscribe(0, "level2")}));
}

// A book the venue refused waits for room while no connection opens, and BTC/USDC, which the
// venue serves as BTC-USD, joins it meanwhile: the waiting book is held, so it goes out once, its
// snapshot starts both names' books, and BTC/USD streams on after BTC/USDC leaves.
TEST(CoinbaseBooksPerConnection, ATwinJoiningABookThatWaitsForRoomSharesIt) {
    Venue venue;
    const model::Symbol btc_usdc{"BTC", "USDC"};
    for (size_t i = 0; i < 2; ++i) ASSERT_TRUE(venue.adapter->subscribe_order_book(market(i)));
    ASSERT_TRUE(venue.adapter->subscribe_order_book(btc_usd));
    for (uint64_t i = 0; i < 3; ++i) venue.push(0, subscriptions_ack(i));
    venue.push(0, books_error_message);
    venue.streams->fail_connect = model::ExchangeError::network("refused");
    EXPECT_TRUE(venue.adapter->poll_events().empty());
    venue.streams->fail_connect.reset();
    ASSERT_TRUE(venue.adapter->subscribe_order_book(btc_usdc));
    venue.clock->now += 1'000;
    (void)venue.adapter->poll_events();
    ASSERT_EQ(venue.streams->connections.size(), 2u);
    EXPECT_EQ(venue.sent(1), (std::vector<std::string>{heartbeats_request({}), subscribe_product("BTC-USD", "level2")}));

    venue.push(1, subscriptions_ack(0));
    venue.push(1, subscriptions_ack(1));
    venue.push(1, l2_message(2, "snapshot", l2_row("bid", "10", "1")));
    EXPECT_EQ(named(venue.adapter->poll_events()),
              (Named{{EventKind::BookSnapshot, btc_usd}, {EventKind::BookSnapshot, btc_usdc}}));
    venue.adapter->unsubscribe(btc_usdc);
    EXPECT_EQ(venue.sent(1).size(), 2u);
    venue.push(1, l2_message(3, "update", l2_row("bid", "10", "2")));
    EXPECT_EQ(named(venue.adapter->poll_events()), (Named{{EventKind::BookDelta, btc_usd}}));
}

// Twenty books held on the first connection show what the venue takes. A refusal on a further
// connection that holds none or one book says that connection is full, not that every one is: the
// refused book goes to another connection, never back to the one that refused it, and it and the
// twenty books after it take two connections, not one each. A further connection the refusal
// leaves with nothing ends.
TEST(CoinbaseBooksPerConnection, ARefusalOnAConnectionOfNoneOrOneBookKeepsTheRoomTheVenueShowed) {
    for (const size_t held : {size_t{0}, size_t{1}}) {
        SCOPED_TRACE(held);
        Venue venue;
        venue.subscribe_books(0, 21 + held);
        for (uint64_t i = 0; i <= 20; ++i) venue.push(0, subscriptions_ack(i));
        for (uint64_t i = 0; i <= held; ++i) venue.push(1, subscriptions_ack(i));
        venue.push(1, books_error_message);  // of the last book
        const size_t refused = 20 + held;
        (void)venue.adapter->poll_events();
        EXPECT_EQ(venue.sent(1).size(), 2 + held);
        EXPECT_EQ(venue.streams->connections.at(1)->closed_by_close, held == 0);
        ASSERT_EQ(venue.streams->connections.size(), 3u);
        EXPECT_EQ(venue.sent(2), (std::vector<std::string>{heartbeats_request({}), subscribe(refused, "level2")}));

        venue.subscribe_books(refused + 1, refused + 21);
        ASSERT_EQ(venue.streams->connections.size(), 4u);
        EXPECT_EQ(venue.books(2), 20u);
        EXPECT_EQ(venue.books(3), 1u);
    }
}

// A venue that keeps refusing a book on every connection gets it again at most once a pacing
// interval, which grows while the refusals go on, and each time on a connection of its own.
TEST(CoinbaseBooksPerConnection, ABookTheVenueKeepsRefusingGoesOutAtMostOnceAPacingInterval) {
    Venue venue;
    ASSERT_TRUE(venue.adapter->subscribe_trades(market(0)));
    ASSERT_TRUE(venue.adapter->subscribe_order_book(market(1)));
    const auto refuse_on = [&](size_t connection) {
        venue.push(connection, subscriptions_ack(0));
        if (connection == 0) venue.push(connection, subscriptions_ack(1));
        venue.push(connection, books_error_message);
    };
    refuse_on(0);
    (void)venue.adapter->poll_events();
    ASSERT_EQ(venue.streams->connections.size(), 2u);
    EXPECT_EQ(venue.sent(1), (std::vector<std::string>{heartbeats_request({}), subscribe(1, "level2")}));
    for (const uint64_t wait_ms : {1'000, 2'000}) {
        const size_t connections = venue.streams->connections.size();
        refuse_on(connections - 1);
        for (uint64_t waited = 0; waited < wait_ms; waited += 250) {
            (void)venue.adapter->poll_events();
            EXPECT_EQ(venue.streams->connections.size(), connections) << wait_ms << " " << waited;
            venue.clock->now += 250;
        }
        (void)venue.adapter->poll_events();
        ASSERT_EQ(venue.streams->connections.size(), connections + 1) << wait_ms;
        EXPECT_TRUE(venue.streams->connections.at(connections - 1)->closed_by_close);
        EXPECT_EQ(venue.sent(connections), (std::vector<std::string>{heartbeats_request({}), subscribe(1, "level2")}));
    }
    EXPECT_EQ(venue.sent(0), (std::vector<std::string>{heartbeats_request({}), subscribe(0, "market_trades"),
                                                       subscribe(1, "level2")}));
}

// The host leaves a book and takes it again before the venue's refusal of its first subscription
// arrives. The venue answers in order: the refusal is the first subscription's, and the second,
// which the venue takes once another book has left, holds the book on its connection, held and
// tracked once: no other connection is asked for it, its snapshot and delta go out once, and a
// number skipped asks for it again there.
TEST(CoinbaseBooksPerConnection, ABookLeftAndTakenAgainBeforeItsRefusalIsHeldOnceByItsLaterSubscription) {
    Venue venue;
    venue.subscribe_books(0, 2);
    for (uint64_t i = 0; i < 3; ++i) venue.push(0, subscriptions_ack(i));
    (void)venue.adapter->poll_events();
    ASSERT_TRUE(venue.adapter->subscribe_order_book(market(2)));
    venue.adapter->unsubscribe(market(2));
    venue.adapter->unsubscribe(market(0));
    ASSERT_TRUE(venue.adapter->subscribe_order_book(market(2)));
    EXPECT_EQ(std::vector(venue.sent(0).begin() + 3, venue.sent(0).end()),
              (std::vector<std::string>{subscribe(2, "level2"), unsubscribe(2, "level2"), unsubscribe(0, "level2"),
                                        subscribe(2, "level2")}));
    venue.push(0, books_error_message);
    for (uint64_t i = 3; i < 6; ++i) venue.push(0, subscriptions_ack(i));
    venue.push(0, l2_message(6, "snapshot", l2_row("bid", "1", "1"), product(2)));
    venue.push(0, l2_message(7, "update", l2_row("bid", "1", "2"), product(2)));
    EXPECT_EQ(named(venue.adapter->poll_events()),
              (Named{{EventKind::BookSnapshot, market(2)}, {EventKind::BookDelta, market(2)}}));
    EXPECT_EQ(venue.streams->connections.size(), 1u);
    EXPECT_EQ(venue.sent(0).size(), 7u);
    EXPECT_EQ(CoinbaseAdapterAccess::subscriptions(*venue.adapter),
              (std::vector<std::pair<std::string, std::string>>{{product(1), "level2"}, {product(2), "level2"}}));

    venue.push(0, trade_message(9));  // 8 was lost
    EXPECT_EQ(named(venue.adapter->poll_events()), (Named{{EventKind::Trade, btc_usd}}));
    EXPECT_EQ(std::vector(venue.sent(0).begin() + 7, venue.sent(0).end()),
              (std::vector<std::string>{unsubscribe(1, "level2"), subscribe(1, "level2"), unsubscribe(2, "level2"),
                                        subscribe(2, "level2")}));
    EXPECT_EQ(venue.streams->connections.size(), 1u);
}

// What the reader takes for the venue's refusal of books: its error, in any case, and nothing
// else; it is no refusal for the rate.
TEST(CoinbaseBooksPerConnection, TheReaderTellsTheRefusalOfBooks) {
    const std::pair<std::string_view, bool> cases[] = {
        {books_error_message, true},
        {R"({ "type" : "error", "message" : "Too Many L2 Streams requested in a single session" })", true},
        {R"({"type":"error","message":"too many L2 streams"})", true},
        {error_message, false},
        {rate_error_message, false},
        {R"({"type":"error","channel":"l2_data","message":"too many L2 streams requested in a single session"})", false},
        {R"({"type":"update","message":"too many L2 streams requested in a single session"})", false},
        {R"({"type":"error","message":7})", false},
        {R"({"type":"error")", false},
        {l2_update_message, false},
    };
    for (const auto& [text, refuses] : cases) EXPECT_EQ(coinbase_refuses_books(text), refuses) << text;
    EXPECT_EQ(coinbase_stream_answer(books_error_message), StreamAnswer::Request);
}

}  // namespace coinbase_books_per_connection_test
}  // namespace tarvex::exchanges::coinbase
