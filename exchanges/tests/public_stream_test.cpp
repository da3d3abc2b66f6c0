// The public stream slot as an adapter uses it, over a scripted connector and a clock the test
// moves: subscriptions open the connection once and are remembered, every text leaves through
// the venue's budget (joined where it waited), a poll drains in arrival order and then repairs an
// ended connection with every remembered channel, keep-alives go out when due, and the venue's
// count of connection attempts holds a connection back to a later poll.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/scripted_ws.hpp"
#include "tarvex/exchanges/public_stream.hpp"

namespace tarvex::exchanges {
namespace public_stream_test {

using model::Event;
using testing::ConnectorScript;
using testing::ScriptedConnector;

constexpr std::string_view stream_url = "wss://stream.venue.test/public";

// "sub trades:A,B" for the trades of markets A and B; "unsub ..." for their unsubscription.
std::expected<std::string, model::ExchangeError> write_request(StreamOp op, std::span<const StreamChannel> channels,
                                                        uint64_t) {
    std::string text = op == StreamOp::Subscribe ? "sub " : "unsub ";
    text += channels.front().group + ":";
    for (const StreamChannel& channel : channels) text += (&channel == channels.data() ? "" : ",") + channel.part;
    return text;
}

StreamChannel channel(std::string group, std::string market) {
    model::Symbol symbol{market, "USD"};
    return StreamChannel{std::move(group), std::move(market), std::move(symbol)};
}

class PublicStreamTest : public ::testing::Test {
protected:
    // A venue stream with the given budget (none by default).
    void build(StreamConduct conduct = {}, TextWriter keep_alive = {}, std::shared_ptr<AddressBudget> connects = {},
               StreamTargetSource target = {}, std::shared_ptr<AddressBudget> address_texts = {}) {
        stream_ = PublicStream(std::string(stream_url), [this] { return now_; },
                               PublicStreamOptions{conduct, write_request, std::move(keep_alive), std::move(target),
                                                   std::move(connects), {}, std::move(address_texts)});
    }

    // What an adapter's poll does with its public stream: drain, then supervise.
    std::vector<std::string> poll() {
        std::vector<std::string> decoded;
        stream_.drain([&](const std::string& text) { decoded.push_back(text); });
        stream_.supervise(&connector_, events_);
        return decoded;
    }
    // Moves the clock on by `step_ms` and polls, `count` times.
    void run(uint64_t step_ms, size_t count) {
        for (size_t i = 0; i < count; ++i) {
            now_ += step_ms;
            poll();
        }
    }
    std::vector<std::string>& sent(size_t connection = 0) { return script_->connections.at(connection)->sent; }

    uint64_t now_ = 1'700'000'000'000;
    std::shared_ptr<ConnectorScript> script_ = std::make_shared<ConnectorScript>();
    ScriptedConnector connector_{script_};
    PublicStream stream_;
    std::vector<Event> events_;

    PublicStreamTest() { build(); }
};

TEST_F(PublicStreamTest, SubscriptionsOpenOneConnectionAndAreRemembered) {
    ASSERT_TRUE(stream_.subscribe(&connector_, channel("trades", "A")));
    ASSERT_TRUE(stream_.subscribe(&connector_, channel("book", "A")));
    EXPECT_EQ(script_->urls, std::vector<std::string>{std::string(stream_url)});
    EXPECT_EQ(sent(), (std::vector<std::string>{"sub trades:A", "sub book:A"}));
    EXPECT_EQ(stream_.channels().size(), 2u);
}

TEST_F(PublicStreamTest, RefusedSubscriptionsAreNotRemembered) {
    EXPECT_EQ(stream_.subscribe(nullptr, channel("trades", "A")), std::unexpected(model::ExchangeError::not_connected()));
    script_->fail_connect = model::ExchangeError::network("refused");
    EXPECT_EQ(stream_.subscribe(&connector_, channel("trades", "A")),
              std::unexpected(model::ExchangeError::network("refused")));
    EXPECT_TRUE(stream_.channels().empty());
    EXPECT_FALSE(stream_.connected());
}

TEST_F(PublicStreamTest, SendsAnswersOnTheConnectionWithoutRememberingThem) {
    EXPECT_EQ(stream_.send("pong"), std::unexpected(model::ExchangeError::not_connected()));
    ASSERT_TRUE(stream_.subscribe(&connector_, channel("trades", "A")));
    ASSERT_TRUE(stream_.send("pong"));
    EXPECT_EQ(sent(), (std::vector<std::string>{"sub trades:A", "pong"}));
    EXPECT_EQ(stream_.channels().size(), 1u);
    script_->connections.at(0)->refuse_send = 0;  // sends are counted from here on
    EXPECT_EQ(stream_.send("pong"), std::unexpected(model::ExchangeError::not_connected()));
}

TEST_F(PublicStreamTest, APollDrainsInOrderThenRepairsTheEndedStream) {
    ASSERT_TRUE(stream_.subscribe(&connector_, channel("trades", "A")));
    ASSERT_TRUE(stream_.subscribe(&connector_, channel("book", "A")));
    auto& first = *script_->connections.at(0);
    first.incoming = {std::optional<std::string>{"a"}, std::optional<std::string>{"b"}};
    EXPECT_EQ(poll(), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(events_.empty());

    first.incoming = {std::optional<std::string>{"c"}};
    first.end();
    EXPECT_EQ(poll(), std::vector<std::string>{"c"});
    EXPECT_EQ(events_, (std::vector<Event>{Event{Event::Disconnected{}}, Event{Event::Reconnected{}}}));
    EXPECT_TRUE(first.released);
    ASSERT_EQ(script_->connections.size(), 2u);
    EXPECT_EQ(script_->connections[1]->url, stream_url);
    EXPECT_EQ(sent(1), (std::vector<std::string>{"sub trades:A", "sub book:A"}));
}

TEST_F(PublicStreamTest, AFailureEndsTheDrainAndIsNotDecoded) {
    ASSERT_TRUE(stream_.subscribe(&connector_, channel("trades", "A")));
    script_->connections.at(0)->incoming = {std::optional<std::string>{"a"},
                                             std::unexpected(model::ExchangeError::network("reset"))};
    EXPECT_EQ(poll(), std::vector<std::string>{"a"});
    EXPECT_EQ(events_.front(), Event{Event::Disconnected{}});
    EXPECT_EQ(script_->connections.size(), 2u);
}

// Each connection the slot opens counts, whether a subscription or a repair opened it; a repair
// that failed and a reused connection do not. A failed repair is tried again at the next poll,
// and each failed attempt is reported, so that the live source's back-off grows.
TEST_F(PublicStreamTest, CountsTheConnectionsItOpensAndRetriesAFailedRepair) {
    EXPECT_EQ(stream_.generation(), 0u);
    ASSERT_TRUE(stream_.subscribe(&connector_, channel("trades", "A")));
    ASSERT_TRUE(stream_.subscribe(&connector_, channel("trades", "B")));
    EXPECT_EQ(stream_.generation(), 1u);

    script_->connections.back()->end();
    poll();
    EXPECT_EQ(stream_.generation(), 2u);

    script_->connections.back()->end();
    script_->fail_connect = model::ExchangeError::network("refused");
    events_.clear();
    poll();
    EXPECT_FALSE(stream_.connected());
    EXPECT_EQ(stream_.generation(), 2u);
    EXPECT_EQ(events_, std::vector<Event>{Event{Event::Disconnected{}}});
    poll();
    EXPECT_EQ(events_, (std::vector<Event>(2, Event{Event::Disconnected{}})));

    script_->fail_connect.reset();
    poll();
    EXPECT_EQ(stream_.generation(), 3u);
    EXPECT_EQ(events_.back(), Event{Event::Reconnected{}});
    EXPECT_EQ(script_->connections.back()->sent, (std::vector<std::string>{"sub trades:A", "sub trades:B"}));
}

// Two texts a second, evenly spaced: what the budget allows leaves at once; the rest waits, is
// joined with what waits beside it of its group, and leaves at the polls that the budget allows.
TEST_F(PublicStreamTest, TheBudgetHoldsTextsBackAndJoinsWhatWaitsTogether) {
    static constexpr TextWindow two_a_second[] = {{2, 1'000}};
    build({two_a_second, 500, 10});
    for (const char* market : {"A", "B", "C"}) {
        ASSERT_TRUE(stream_.subscribe(&connector_, channel("trades", market)));
        ASSERT_TRUE(stream_.subscribe(&connector_, channel("book", market)));
    }
    EXPECT_EQ(sent(), std::vector<std::string>{"sub trades:A"});
    EXPECT_EQ(stream_.waiting(), 5u);
    run(100, 4);
    EXPECT_EQ(sent().size(), 1u);  // the spacing holds
    run(100, 1);
    EXPECT_EQ(sent(), (std::vector<std::string>{"sub trades:A", "sub book:A,B,C"}));
    run(400, 1);
    EXPECT_EQ(sent().size(), 2u);  // two in the last second already
    run(100, 1);
    EXPECT_EQ(sent().back(), "sub trades:B,C");
    EXPECT_EQ(stream_.waiting(), 0u);
}

// A later request goes ahead of those between only when none of them is of its channel, so a
// repair's unsubscription and subscription keep their order however they are joined.
TEST_F(PublicStreamTest, JoiningKeepsTheOrderOfEachChannelsRequests) {
    static constexpr TextWindow one_a_second[] = {{1, 1'000}};
    build({one_a_second, 0, 10});
    ASSERT_TRUE(stream_.subscribe(&connector_, channel("book", "A")));
    ASSERT_TRUE(stream_.subscribe(&connector_, channel("book", "B")));
    run(1'000, 1);
    ASSERT_EQ(sent().size(), 2u);
    EXPECT_TRUE(stream_.resubscribe(channel("book", "A")));
    EXPECT_TRUE(stream_.resubscribe(channel("book", "B")));
    EXPECT_FALSE(stream_.resubscribe(channel("book", "C")));  // never subscribed
    run(1'000, 2);
    EXPECT_EQ(sent(), (std::vector<std::string>{"sub book:A", "sub book:B", "unsub book:A,B", "sub book:A,B"}));
}

TEST_F(PublicStreamTest, JoinedRequestsStayWithinTheVenuesSizePerRequest) {
    static constexpr TextWindow one_a_second[] = {{1, 1'000}};
    build({one_a_second, 0, 3});
    for (const char* market : {"A", "B", "C", "D", "E"}) ASSERT_TRUE(stream_.subscribe(&connector_, channel("t", market)));
    run(1'000, 2);
    EXPECT_EQ(sent(), (std::vector<std::string>{"sub t:A", "sub t:B,C,D", "sub t:E"}));

    build({one_a_second, 0, 10, 12});  // "sub t:A,B,C" is 11 bytes
    for (const char* market : {"A", "B", "C", "D", "E"}) ASSERT_TRUE(stream_.subscribe(&connector_, channel("t", market)));
    run(1'000, 3);
    EXPECT_EQ(script_->connections.back()->sent, (std::vector<std::string>{"sub t:A", "sub t:B,C,D", "sub t:E"}));
}

// A reconnection restores every channel at once where the budget allows, joined as it waits.
TEST_F(PublicStreamTest, AReconnectionRestoresEveryChannelWithinTheBudget) {
    static constexpr TextWindow one_a_second[] = {{1, 1'000}};
    build({one_a_second, 0, 10});
    ASSERT_TRUE(stream_.subscribe(&connector_, channel("trades", "A")));
    ASSERT_TRUE(stream_.subscribe(&connector_, channel("book", "A")));
    ASSERT_TRUE(stream_.subscribe(&connector_, channel("trades", "B")));
    script_->connections.back()->end();
    poll();
    EXPECT_EQ(sent(1), std::vector<std::string>{"sub trades:A,B"});
    run(1'000, 1);
    EXPECT_EQ(sent(1), (std::vector<std::string>{"sub trades:A,B", "sub book:A"}));
}

// An Unsubscribe tells the venue of what it has, drops what it never got, and leaves the market
// out of every later connection.
TEST_F(PublicStreamTest, AnUnsubscriptionLeavesWhatTheVenueHasAndIsNotRestored) {
    static constexpr TextWindow one_a_second[] = {{1, 1'000}};
    build({one_a_second, 0, 10});
    ASSERT_TRUE(stream_.subscribe(&connector_, channel("trades", "A")));
    ASSERT_TRUE(stream_.subscribe(&connector_, channel("book", "A")));  // waits
    ASSERT_TRUE(stream_.subscribe(&connector_, channel("trades", "B")));
    stream_.unsubscribe(model::Symbol{"A", "USD"});
    stream_.unsubscribe(model::Symbol{"Z", "USD"});  // never subscribed
    run(1'000, 3);
    EXPECT_EQ(sent(), (std::vector<std::string>{"sub trades:A", "sub trades:B", "unsub trades:A"}));

    script_->connections.back()->end();
    poll();
    EXPECT_EQ(sent(1), std::vector<std::string>{"sub trades:B"});
    stream_.unsubscribe(model::Symbol{"B", "USD"});
    EXPECT_TRUE(stream_.channels().empty());
    run(1'000, 1);
    EXPECT_EQ(sent(1).back(), "unsub trades:B");
    // With nothing remembered, an ended connection is let go without a repair.
    script_->connections.back()->end();
    events_.clear();
    poll();
    EXPECT_TRUE(events_.empty());
    EXPECT_EQ(script_->connections.size(), 2u);
}

// One channel left alone, where another of its market stays: the venue hears its end, and no
// later connection restores it.
TEST_F(PublicStreamTest, AChannelLeftAloneEndsAtTheVenueAndTheMarketsOthersStay) {
    ASSERT_TRUE(stream_.subscribe(&connector_, channel("trades", "A")));
    ASSERT_TRUE(stream_.subscribe(&connector_, channel("book", "A")));
    stream_.leave(channel("book", "A"));
    stream_.leave(channel("book", "Z"));  // never subscribed
    EXPECT_EQ(sent(), (std::vector<std::string>{"sub trades:A", "sub book:A", "unsub book:A"}));
    EXPECT_EQ(stream_.channels().size(), 1u);
    script_->connections.back()->end();
    poll();
    EXPECT_EQ(sent(1), std::vector<std::string>{"sub trades:A"});
}

// A subscription the venue refused for good (joined or alone) is forgotten without an
// unsubscription and handed back, and a later connection restores only what the venue took; an
// unsubscription refused is taken as answered.
TEST_F(PublicStreamTest, ASubscriptionRefusedForGoodIsHandedBackAndNotRestored) {
    static constexpr TextWindow one_a_second[] = {{1, 1'000}};
    build({one_a_second, 0, 10});
    ASSERT_TRUE(stream_.subscribe(&connector_, channel("trades", "A")));
    ASSERT_TRUE(stream_.subscribe(&connector_, channel("book", "A")));
    ASSERT_TRUE(stream_.subscribe(&connector_, channel("book", "B")));
    run(1'000, 1);
    EXPECT_EQ(sent(), (std::vector<std::string>{"sub trades:A", "sub book:A,B"}));
    ASSERT_TRUE(stream_.subscribe(&connector_, channel("book", "C")));  // waits for the budget
    stream_.answered_request();  // the trades
    const std::vector<StreamChannel> both{channel("book", "A"), channel("book", "B")};
    RefusedSubscription refused = stream_.refused_subscription();
    EXPECT_EQ(refused.asked, both);
    EXPECT_EQ(refused.dropped, both);
    refused = stream_.refused_subscription();  // nothing more awaits an answer
    EXPECT_TRUE(refused.asked.empty() && refused.dropped.empty());
    run(1'000, 1);
    EXPECT_EQ(sent(), (std::vector<std::string>{"sub trades:A", "sub book:A,B", "sub book:C"}));
    stream_.unsubscribe(model::Symbol{"C", "USD"});
    run(1'000, 1);
    EXPECT_EQ(sent().back(), "unsub book:C");
    stream_.answered_request();  // book C
    EXPECT_TRUE(stream_.refused_subscription().dropped.empty());
    ASSERT_EQ(stream_.channels().size(), 1u);

    script_->connections.back()->end();
    poll();
    EXPECT_EQ(sent(1), std::vector<std::string>{"sub trades:A"});
}

// The venue answers in the order it was asked: a refusal answers the oldest request awaited,
// and a channel requested again since it was sent (left and subscribed afresh) is neither
// dropped nor handed back by it, since the venue answers that later request in its turn. What the
// venue holds follows its answers alone.
TEST_F(PublicStreamTest, ARefusalLeavesAChannelRequestedAgainSinceToTheLaterRequest) {
    const auto held = [&] { return std::vector<StreamChannel>(stream_.held().begin(), stream_.held().end()); };
    ASSERT_TRUE(stream_.subscribe(&connector_, channel("book", "A")));
    ASSERT_TRUE(stream_.subscribe(&connector_, channel("book", "B")));
    stream_.answered_request();  // book A
    EXPECT_EQ(held(), (std::vector<StreamChannel>{channel("book", "A")}));
    stream_.leave(channel("book", "B"));
    ASSERT_TRUE(stream_.subscribe(&connector_, channel("book", "B")));
    EXPECT_EQ(sent(), (std::vector<std::string>{"sub book:A", "sub book:B", "unsub book:B", "sub book:B"}));

    RefusedSubscription refused = stream_.refused_subscription();  // the first of book B
    EXPECT_EQ(refused.asked, std::vector<StreamChannel>{channel("book", "B")});
    EXPECT_TRUE(refused.dropped.empty());
    EXPECT_EQ(stream_.channels().size(), 2u);
    stream_.answered_request();  // its unsubscription
    refused = stream_.refused_subscription();  // the second: nothing is asked after it
    EXPECT_EQ(refused.dropped, std::vector<StreamChannel>{channel("book", "B")});
    EXPECT_EQ(stream_.channels().size(), 1u);
    EXPECT_EQ(held(), (std::vector<StreamChannel>{channel("book", "A")}));

    ASSERT_TRUE(stream_.subscribe(&connector_, channel("book", "B")));
    stream_.answered_request();
    EXPECT_EQ(held(), (std::vector<StreamChannel>{channel("book", "A"), channel("book", "B")}));
    stream_.leave(channel("book", "A"));
    EXPECT_EQ(held().size(), 2u);  // until the venue answers
    stream_.answered_request();
    EXPECT_EQ(held(), (std::vector<StreamChannel>{channel("book", "B")}));
    script_->connections.back()->end();
    poll();
    EXPECT_TRUE(held().empty());  // a new connection holds nothing the venue has answered
}

// A venue that takes a whole set gets one request with every channel, sent again as the set
// changes (once, however often it changed while it waited); an empty set ends the connection.
TEST_F(PublicStreamTest, AWholeSetVenueGetsTheWholeSetEachTime) {
    static constexpr TextWindow one_a_second[] = {{1, 1'000}};
    build({one_a_second, 0, 1, 0, true});
    ASSERT_TRUE(stream_.subscribe(&connector_, channel("trades", "A")));
    ASSERT_TRUE(stream_.subscribe(&connector_, channel("trades", "B")));
    ASSERT_TRUE(stream_.subscribe(&connector_, channel("trades", "C")));
    run(1'000, 2);
    EXPECT_EQ(sent(), (std::vector<std::string>{"sub trades:A", "sub trades:A,B,C"}));
    stream_.unsubscribe(model::Symbol{"B", "USD"});
    run(1'000, 1);
    EXPECT_EQ(sent().back(), "sub trades:A,C");
    stream_.unsubscribe(model::Symbol{"A", "USD"});
    stream_.unsubscribe(model::Symbol{"C", "USD"});
    EXPECT_TRUE(script_->connections.back()->closed_by_close);
}

// The hourly request budget of a connection: a request it has no room for opens a new
// connection, whose count starts afresh.
TEST_F(PublicStreamTest, ASpentRequestBudgetRenewsTheConnection) {
    static constexpr TextWindow three_requests_an_hour[] = {{3, 3'600'000, true}};
    build({three_requests_an_hour, 0, 10, 0, false, true});
    ASSERT_TRUE(stream_.subscribe(&connector_, channel("book", "A")));
    ASSERT_TRUE(stream_.send("ping"));  // counts for no request budget
    EXPECT_TRUE(stream_.resubscribe(channel("book", "A")));
    EXPECT_EQ(sent(), (std::vector<std::string>{"sub book:A", "ping", "unsub book:A", "sub book:A"}));
    EXPECT_TRUE(stream_.resubscribe(channel("book", "A")));
    EXPECT_TRUE(script_->connections.at(0)->closed_by_close);
    run(1'000, 1);
    ASSERT_EQ(script_->connections.size(), 2u);
    EXPECT_EQ(sent(1), std::vector<std::string>{"sub book:A"});
}

// A request the venue refused for its rate goes out again after the pause, before what waited.
TEST_F(PublicStreamTest, ARequestRefusedForTheRateIsSentAgainAfterThePause) {
    build({{}, 0, 10});
    ASSERT_TRUE(stream_.subscribe(&connector_, channel("trades", "A")));
    ASSERT_TRUE(stream_.subscribe(&connector_, channel("book", "A")));
    stream_.answered();
    stream_.refused_for_rate();  // the venue refused the book
    ASSERT_TRUE(stream_.subscribe(&connector_, channel("trades", "B")));
    run(500, 1);
    EXPECT_EQ(sent().size(), 2u);
    run(500, 1);
    EXPECT_EQ(sent(), (std::vector<std::string>{"sub trades:A", "sub book:A", "sub book:A", "sub trades:B"}));
}

// A repair refused twice in a row, its unsubscription and then its subscription: both go again in
// their order, so the venue ends with the channel subscribed.
TEST_F(PublicStreamTest, RequestsRefusedOneAfterAnotherAreSentAgainInTheirOrder) {
    build({{}, 0, 10});
    ASSERT_TRUE(stream_.subscribe(&connector_, channel("book", "A")));
    stream_.answered();
    ASSERT_TRUE(stream_.resubscribe(channel("book", "A")));
    ASSERT_TRUE(stream_.subscribe(&connector_, channel("trades", "A")));
    stream_.refused_for_rate();
    stream_.refused_for_rate();
    run(1'000, 1);
    EXPECT_EQ(sent(), (std::vector<std::string>{"sub book:A", "unsub book:A", "sub book:A", "sub trades:A", "unsub book:A",
                                                "sub book:A"}));
}

// A keep-alive every interval after the last one, or (for a venue that counts traffic) after
// the last text either way; nothing heard long after one ends the connection.
TEST_F(PublicStreamTest, KeepAlivesGoOutWhenDueAndASilentLinkIsReplaced) {
    StreamConduct every_20s;
    every_20s.keep_alive = {20'000, false, false, 0};
    build(every_20s, [] { return std::string("ping"); });
    ASSERT_TRUE(stream_.subscribe(&connector_, channel("trades", "A")));
    script_->connections.back()->incoming.push_back(std::optional<std::string>{"trade"});
    run(10'000, 1);
    run(9'000, 1);
    EXPECT_EQ(sent().size(), 1u);
    run(1'000, 1);
    EXPECT_EQ(sent().back(), "ping");
    run(20'000, 1);
    EXPECT_EQ(std::ranges::count(sent(), "ping"), 2);

    StreamConduct after_traffic;
    after_traffic.keep_alive = {60'000, true, true, 30'000};
    build(after_traffic, [] { return std::string("PING"); });
    ASSERT_TRUE(stream_.subscribe(&connector_, channel("trades", "A")));
    const size_t connection = script_->connections.size() - 1;
    run(50'000, 1);
    script_->connections.back()->incoming.push_back(std::optional<std::string>{"trade"});
    run(50'000, 1);  // heard 50 s after the start: the wait starts again
    EXPECT_EQ(sent(connection).size(), 1u);
    run(60'000, 1);
    EXPECT_EQ(sent(connection).back(), "PING");
    run(29'000, 1);
    EXPECT_FALSE(script_->connections.back()->closed_by_close);
    run(1'000, 1);  // nothing heard for 30 s since the keep-alive
    EXPECT_TRUE(script_->connections.at(connection)->closed_by_close);
}

// A venue that wants ping frames gets one when due, in its place among the texts and within the
// connection's budget; the worker drops the pong, so no answer is awaited.
TEST_F(PublicStreamTest, APingFrameKeepAliveGoesOutWhenDueAndAwaitsNoAnswer) {
    static constexpr TextWindow two_a_second[] = {{2, 1'000}};
    StreamConduct pinged{two_a_second};
    pinged.keep_alive = {30'000, false, false, 0, KeepAliveForm::PingFrame};
    build(pinged);
    ASSERT_TRUE(stream_.subscribe(&connector_, channel("trades", "A")));
    run(29'000, 1);
    EXPECT_EQ(script_->connections.back()->pings, 0u);
    run(1'000, 1);
    EXPECT_EQ(script_->connections.back()->pings, 1u);
    // Due while the budget is spent: it waits its turn behind the texts.
    ASSERT_TRUE(stream_.subscribe(&connector_, channel("book", "A")));
    ASSERT_TRUE(stream_.subscribe(&connector_, channel("ticker", "A")));
    now_ += 29'999;
    ASSERT_TRUE(stream_.subscribe(&connector_, channel("book", "B")));
    ASSERT_TRUE(stream_.subscribe(&connector_, channel("ticker", "B")));
    run(1, 1);
    EXPECT_EQ(script_->connections.back()->pings, 1u);
    run(1'000, 1);
    EXPECT_EQ(script_->connections.back()->pings, 2u);
    // Silence after the pings ends nothing.
    run(30'000, 20);
    ASSERT_EQ(script_->connections.size(), 1u);
    EXPECT_FALSE(script_->connections.back()->closed_by_close);
    EXPECT_EQ(script_->connections.back()->pings, 22u);
}

// Texts the venue counts per address hold back every stream that spends them, and what waits
// is joined; a stream that spends none of it sends at once.
TEST_F(PublicStreamTest, TheAddressCountOfTextsHoldsEveryStreamThatSpendsIt) {
    StreamConduct joined;
    joined.max_parts = 10;
    auto texts = std::make_shared<AddressBudget>(TextWindow{2, 1'000});
    build(joined, {}, {}, {}, texts);
    PublicStream other(std::string(stream_url), [this] { return now_; },
                       PublicStreamOptions{joined, write_request, {}, {}, {}, {}, texts});
    for (const char* market : {"A", "B", "C"}) ASSERT_TRUE(stream_.subscribe(&connector_, channel("trades", market)));
    // While the texts are spent a new connection waits, since it could subscribe nothing.
    ASSERT_TRUE(other.subscribe(&connector_, channel("trades", "D")));
    ASSERT_TRUE(other.subscribe(&connector_, channel("trades", "E")));
    EXPECT_EQ(sent(0), (std::vector<std::string>{"sub trades:A", "sub trades:B"}));
    EXPECT_EQ(script_->connections.size(), 1u);
    now_ += 1'000;
    other.supervise(&connector_, events_);
    poll();
    EXPECT_EQ(sent(1), std::vector<std::string>{"sub trades:D,E"});
    EXPECT_EQ(sent(0), (std::vector<std::string>{"sub trades:A", "sub trades:B", "sub trades:C"}));

    build(joined);
    for (const char* market : {"A", "B", "C"}) ASSERT_TRUE(stream_.subscribe(&connector_, channel("trades", market)));
    EXPECT_EQ(sent(2), (std::vector<std::string>{"sub trades:A", "sub trades:B", "sub trades:C"}));
}

// The venue's count of connection attempts per address holds a connection back to a later
// poll; the subscriptions wait for it.
TEST_F(PublicStreamTest, TheAddressCountOfAttemptsHoldsAConnectionBack) {
    auto attempts = std::make_shared<AddressBudget>(TextWindow{1, 1'000});
    ASSERT_TRUE(attempts->take(now_));  // another adapter of the venue took the last one
    build({}, {}, attempts);
    ASSERT_TRUE(stream_.subscribe(&connector_, channel("trades", "A")));
    ASSERT_TRUE(stream_.subscribe(&connector_, channel("book", "A")));
    EXPECT_TRUE(script_->urls.empty());
    run(500, 1);
    EXPECT_TRUE(script_->urls.empty());
    EXPECT_TRUE(events_.empty());
    run(500, 1);
    ASSERT_EQ(script_->connections.size(), 1u);
    EXPECT_EQ(sent(), (std::vector<std::string>{"sub trades:A", "sub book:A"}));
}

// Each connection goes where the target says, asked afresh each time; a failed ask is a failed
// connection, and the interval it gives times that connection's keep-alives.
TEST_F(PublicStreamTest, EachConnectionAsksItsTargetAfresh) {
    size_t asked = 0;
    bool fail = false;
    build({}, [] { return std::string("ping"); }, {},
          [&]() -> std::expected<StreamTarget, model::ExchangeError> {
              if (fail) return std::unexpected(model::ExchangeError::network("no server"));
              ++asked;
              return StreamTarget{"wss://host/" + std::to_string(asked), 5'000, std::nullopt};
          });
    ASSERT_TRUE(stream_.subscribe(&connector_, channel("trades", "A")));
    run(5'000, 1);
    EXPECT_EQ(sent(), (std::vector<std::string>{"sub trades:A", "ping"}));
    fail = true;
    script_->connections.back()->end();
    events_.clear();
    poll();
    EXPECT_EQ(events_, std::vector<Event>{Event{Event::Disconnected{}}});
    fail = false;
    poll();
    EXPECT_EQ(script_->urls, (std::vector<std::string>{"wss://host/1", "wss://host/2"}));
}

TEST(TextWindows, CountWithinAnySpanAndFollowAClockSetBack) {
    constexpr uint64_t t = 100'000;
    SlidingWindow window(TextWindow{2, 1'000});
    window.spend(t);
    window.spend(t + 400);
    EXPECT_FALSE(window.fits(t + 999));
    EXPECT_EQ(window.next_at(t + 500), t + 1'000);
    EXPECT_TRUE(window.fits(t + 1'000));
    EXPECT_FALSE(window.fits(t + 1'000, 2));
    window.spend(t + 1'000);
    EXPECT_FALSE(window.fits(t + 1'399));
    // The clock jumps back a minute: the window goes on as if it had not moved.
    EXPECT_FALSE(window.fits(t + 1'399 - 60'000));
    window.spend(t + 1'400 - 60'000);
    EXPECT_FALSE(window.fits(t + 1'400 - 60'000));
    EXPECT_TRUE(window.fits(t + 2'400 - 60'000));

    WeightedWindow weight(TextWindow{10, 1'000});
    EXPECT_EQ(weight.admit(0, 6), 0u);
    EXPECT_EQ(weight.admit(300, 4), 0u);
    EXPECT_EQ(weight.admit(500, 1), 500u);  // until the 6 leave
    EXPECT_EQ(weight.admit(1'000, 5), 0u);
    EXPECT_EQ(weight.used(1'000), 9u);
    EXPECT_EQ(weight.admit(1'000, 50), 1'000u);  // heavier than the budget: waits for an empty window
    weight.block_until(5'000);
    EXPECT_EQ(weight.admit(4'000, 1), 1'000u);
    EXPECT_EQ(weight.admit(5'000, 1), 0u);
}

}  // namespace public_stream_test
}  // namespace tarvex::exchanges
