// The stream over a scripted connector: the connection's whole subscription in one text, sent
// again whenever the set changes and on every new connection, its memory and the failures that
// leave nothing remembered, the unsubscription that sends the new set (or ends the connection
// with the last market), the keep-alive of a quiet connection and its answer, a refusal for the
// rate that sends the set again after the pause, the poll with its repair, and the decoding of
// every message kind the venue sends.
#include "upbit/fixture.hpp"
#include "support/unread_members.hpp"

namespace tarvex::exchanges::upbit {
namespace upbit_streams_test {

using model::BookLevel;
using model::Event;
using model::MarketKind;
using model::Side;
using namespace testing;

const Event disconnected{Event::Disconnected{}};
const Event reconnected{Event::Reconnected{}};

// The connection's whole set under the ticket of `ticket`: each type with its codes, in order;
// trades as they happen only, since each new set would have the venue send the latest again.
std::string whole_set(uint64_t ticket, const std::vector<std::pair<std::string_view, std::vector<std::string_view>>>& types) {
    std::string text = R"([{"ticket":"tvex-)" + std::to_string(ticket) + R"("})";
    for (const auto& [type, codes] : types) {
        text += R"(,{"type":")" + std::string(type) + R"(","codes":[)";
        for (size_t i = 0; i < codes.size(); ++i) text += (i > 0 ? R"(,")" : R"(")") + std::string(codes[i]) + R"(")";
        text += type == "trade" ? R"(],"isOnlyRealtime":true})" : "]}";
    }
    return text + R"(,{"format":"DEFAULT"}])";
}
std::string subscription(uint64_t ticket, std::string_view type, std::string_view code) {
    return whole_set(ticket, {{type, {code}}});
}

// The channels remembered, as "type code".
std::vector<std::string> remembered(const UpbitAdapter& adapter) { return UpbitAdapterAccess::channels(adapter); }

const model::Symbol eth_krw{"ETH", "KRW"};

// Each subscription sends the connection's whole set, since the venue stops the set it held when
// a new one comes: the last text holds every type and code.
TEST(UpbitStreams, AMarketsSubscriptionsEachSendTheConnectionsWholeSetAndAreRememberedOnce) {
    ScriptedUpbit venue;
    ASSERT_TRUE(venue.adapter->subscribe_trades(btc_krw));
    *venue.clock += 1;
    ASSERT_TRUE(venue.adapter->subscribe_order_book(btc_krw));
    *venue.clock += 1;
    ASSERT_TRUE(venue.adapter->subscribe_ticker(btc_krw));
    const std::string all = whole_set(test_clock_ms + 2, {{"trade", {"KRW-BTC"}}, {"orderbook", {"KRW-BTC"}}, {"ticker", {"KRW-BTC"}}});
    const std::vector<std::string> texts{subscription(test_clock_ms, "trade", "KRW-BTC"),
                                         whole_set(test_clock_ms + 1, {{"trade", {"KRW-BTC"}}, {"orderbook", {"KRW-BTC"}}}), all};
    EXPECT_EQ(venue.streams->urls, std::vector<std::string>{"wss://ws.upbit.test/websocket/v1"});
    EXPECT_EQ(venue.streams->connections.at(0)->sent, texts);
    const std::vector<std::string> channels{"trade KRW-BTC", "orderbook KRW-BTC", "ticker KRW-BTC"};
    EXPECT_EQ(remembered(*venue.adapter), channels);
    // The same channel again sends the set again, and remembers it once.
    ASSERT_TRUE(venue.adapter->subscribe_trades(btc_krw));
    EXPECT_EQ(venue.streams->connections.at(0)->sent.size(), 4u);
    EXPECT_EQ(venue.streams->connections.at(0)->sent.back(), all);
    EXPECT_EQ(remembered(*venue.adapter), channels);
}

// Two markets in one tick: what the budget holds back leaves at a later poll as one set, with
// both codes under each type; a new connection gets that one text.
TEST(UpbitStreams, TwoMarketsShareOneSetWhichANewConnectionGetsWhole) {
    ScriptedUpbit venue;
    for (const model::Symbol& market : {btc_krw, eth_krw}) {
        ASSERT_TRUE(venue.adapter->subscribe_trades(market));
        ASSERT_TRUE(venue.adapter->subscribe_order_book(market));
        ASSERT_TRUE(venue.adapter->subscribe_ticker(market));
    }
    auto& stream = *venue.streams->connections.at(0);
    EXPECT_EQ(stream.sent.size(), 4u);  // four texts a second
    EXPECT_TRUE(venue.adapter->poll_events().empty());
    EXPECT_EQ(stream.sent.size(), 4u);
    *venue.clock += 1'000;
    EXPECT_TRUE(venue.adapter->poll_events().empty());
    const auto both = [](uint64_t ticket) {
        return whole_set(ticket, {{"trade", {"KRW-BTC", "KRW-ETH"}}, {"orderbook", {"KRW-BTC", "KRW-ETH"}},
                                  {"ticker", {"KRW-BTC", "KRW-ETH"}}});
    };
    ASSERT_EQ(stream.sent.size(), 5u);
    EXPECT_EQ(stream.sent.back(), both(test_clock_ms + 1'000));

    *venue.clock += 5'000;
    stream.end();
    EXPECT_EQ(venue.adapter->poll_events(), (std::vector<Event>{disconnected, reconnected}));
    ASSERT_EQ(venue.streams->connections.size(), 2u);
    EXPECT_EQ(venue.streams->connections.at(1)->sent, std::vector<std::string>{both(test_clock_ms + 6'000)});
}

// An Unsubscribe sends the set without the market; the last market's ends the connection, which
// nothing then restores.
TEST(UpbitStreams, AnUnsubscriptionSendsTheNewSetAndTheLastOneEndsTheConnection) {
    ScriptedUpbit venue;
    ASSERT_TRUE(venue.adapter->subscribe_trades(btc_krw));
    ASSERT_TRUE(venue.adapter->subscribe_trades(eth_krw));
    ASSERT_TRUE(venue.adapter->subscribe_order_book(eth_krw));
    auto& stream = *venue.streams->connections.at(0);
    ASSERT_EQ(stream.sent.size(), 3u);
    venue.adapter->unsubscribe(btc_krw);
    EXPECT_EQ(stream.sent.back(), whole_set(test_clock_ms, {{"trade", {"KRW-ETH"}}, {"orderbook", {"KRW-ETH"}}}));
    EXPECT_EQ(remembered(*venue.adapter), (std::vector<std::string>{"trade KRW-ETH", "orderbook KRW-ETH"}));
    venue.adapter->unsubscribe(btc_krw);  // no longer held: nothing to say
    EXPECT_EQ(stream.sent.size(), 4u);

    venue.adapter->unsubscribe(eth_krw);
    EXPECT_EQ(stream.sent.size(), 4u);  // an empty set is no request
    EXPECT_TRUE(stream.closed_by_close);
    EXPECT_TRUE(remembered(*venue.adapter).empty());
    *venue.clock += 5'000;
    EXPECT_TRUE(venue.adapter->poll_events().empty());
    EXPECT_EQ(venue.streams->connections.size(), 1u);

    // The next subscription opens a connection of its own, with only its channel.
    ASSERT_TRUE(venue.adapter->subscribe_ticker(btc_krw));
    ASSERT_EQ(venue.streams->connections.size(), 2u);
    EXPECT_EQ(venue.streams->connections.at(1)->sent,
              std::vector<std::string>{subscription(test_clock_ms + 5'000, "ticker", "KRW-BTC")});
}

// The venue closes a connection on which nothing moved either way for 120 s: after 60 s of
// nothing a "PING" goes out through the queue. Its answer is no message of a market: no event, no
// text in return, no repair.
TEST(UpbitStreams, AQuietConnectionIsPingedAndTheAnswerAsksNothing) {
    ScriptedUpbit venue;
    ASSERT_TRUE(venue.adapter->subscribe_trades(btc_krw));
    auto& stream = *venue.streams->connections.at(0);
    *venue.clock += 59'999;
    EXPECT_TRUE(venue.adapter->poll_events().empty());
    EXPECT_EQ(stream.sent.size(), 1u);
    *venue.clock += 1;
    EXPECT_TRUE(venue.adapter->poll_events().empty());
    ASSERT_EQ(stream.sent.size(), 2u);
    EXPECT_EQ(stream.sent.back(), "PING");

    // What the venue sends restarts the wait; so does what the client sends.
    *venue.clock += 30'000;
    stream.incoming.emplace_back(std::string(R"({"status":"UP"})"));
    EXPECT_TRUE(venue.adapter->poll_events().empty());
    *venue.clock += 59'999;
    EXPECT_TRUE(venue.adapter->poll_events().empty());
    EXPECT_EQ(stream.sent.size(), 2u);
    ASSERT_TRUE(venue.adapter->subscribe_ticker(btc_krw));
    ASSERT_EQ(stream.sent.size(), 3u);
    *venue.clock += 59'999;
    EXPECT_TRUE(venue.adapter->poll_events().empty());
    EXPECT_EQ(stream.sent.size(), 3u);
    *venue.clock += 1;
    EXPECT_TRUE(venue.adapter->poll_events().empty());
    EXPECT_EQ(stream.sent, (std::vector<std::string>{stream.sent.at(0), "PING", stream.sent.at(2), "PING"}));
    EXPECT_EQ(venue.streams->connections.size(), 1u);
    EXPECT_FALSE(stream.closed_by_close);
}

// A refusal for the rate puts the whole set back in the queue, which waits its pause; then the
// set leaves again, with what it holds by then.
TEST(UpbitStreams, ARateRefusalSendsTheWholeSetAgainAfterThePause) {
    ScriptedUpbit venue;
    ASSERT_TRUE(venue.adapter->subscribe_trades(btc_krw));
    auto& stream = *venue.streams->connections.at(0);
    *venue.clock += 10;
    stream.incoming.emplace_back(std::string(R"({"error":{"name":"TOO_MANY_REQUESTS","message":"too many requests"}})"));
    EXPECT_TRUE(venue.adapter->poll_events().empty());
    ASSERT_TRUE(venue.adapter->subscribe_order_book(btc_krw));  // waits with the refused set
    EXPECT_EQ(stream.sent.size(), 1u);
    *venue.clock += 999;  // the pause runs from the refusal
    EXPECT_TRUE(venue.adapter->poll_events().empty());
    EXPECT_EQ(stream.sent.size(), 1u);
    *venue.clock += 1;
    EXPECT_TRUE(venue.adapter->poll_events().empty());
    EXPECT_EQ(stream.sent, (std::vector<std::string>{subscription(test_clock_ms, "trade", "KRW-BTC"),
                                                     whole_set(test_clock_ms + 1'010,
                                                               {{"trade", {"KRW-BTC"}}, {"orderbook", {"KRW-BTC"}}})}));

    // Any other refusal asks nothing again.
    stream.incoming.emplace_back(std::string(R"({"error":{"name":"WRONG_FORMAT","message":"wrong format"}})"));
    *venue.clock += 5'000;
    EXPECT_TRUE(venue.adapter->poll_events().empty());
    EXPECT_EQ(stream.sent.size(), 2u);
}

TEST(UpbitStreams, TheVenuesAnswersAreToldApart) {
    const std::pair<std::string_view, StreamAnswer> cases[] = {
        {R"({"status":"UP"})", StreamAnswer::KeepAlive},
        {R"({"status":"DOWN"})", StreamAnswer::None},
        {R"({"error":{"name":"TOO_MANY_REQUESTS","message":"too many requests"}})", StreamAnswer::RateRefused},
        {R"({"error":{"name":"too_many_requests"}})", StreamAnswer::RateRefused},
        {R"({"error":{"name":429,"message":"x"}})", StreamAnswer::RateRefused},
        {R"({"error":{"message":"Too Many Requests"}})", StreamAnswer::RateRefused},
        {R"({"error":"too many requests"})", StreamAnswer::RateRefused},
        {R"({"error":{"name":"NO_TICKET","message":"no ticket"}})", StreamAnswer::Request},
        {R"({"error":{"name":"INVALID_PARAM","message":"invalid param"}})", StreamAnswer::Request},
        {R"({"error":null})", StreamAnswer::Request},
        {R"({"type":"trade","code":"KRW-BTC"})", StreamAnswer::None},
        {R"(["error"])", StreamAnswer::None},
        {"PONG", StreamAnswer::None},
        {"", StreamAnswer::None},
    };
    for (const auto& [text, answer] : cases) EXPECT_EQ(upbit_stream_answer(text), answer) << text;
}

TEST(UpbitStreams, TheMarketCodeIsWrittenAsJsonStringContent) {
    ScriptedUpbit venue;
    ASSERT_TRUE(venue.adapter->subscribe_ticker(model::Symbol{"B\"TC", "K\\RW"}));
    EXPECT_EQ(venue.streams->connections.at(0)->sent.at(0),
              R"([{"ticket":"tvex-1700000000000"},{"type":"ticker","codes":["K\\RW-B\"TC"]},{"format":"DEFAULT"}])");
}

TEST(UpbitStreams, FailedSubscriptionsRememberNothing) {
    ScriptedUpbit unconnected(MarketKind::Spot, test_credentials(), false);
    EXPECT_EQ(unconnected.adapter->subscribe_trades(btc_krw), std::unexpected(model::ExchangeError::not_connected()));
    EXPECT_TRUE(UpbitAdapterAccess::subscriptions(*unconnected.adapter).empty());

    ScriptedUpbit refusing;
    refusing.streams->fail_connect = model::ExchangeError::network("refused");
    EXPECT_EQ(refusing.adapter->subscribe_trades(btc_krw), std::unexpected(model::ExchangeError::network("refused")));
    EXPECT_FALSE(UpbitAdapterAccess::connected(*refusing.adapter));

    ScriptedUpbit failing;
    failing.streams->next.refuse_send = 0;
    EXPECT_EQ(failing.adapter->subscribe_trades(btc_krw), std::unexpected(model::ExchangeError::not_connected()));
    EXPECT_TRUE(UpbitAdapterAccess::subscriptions(*failing.adapter).empty());
    EXPECT_TRUE(UpbitAdapterAccess::connected(*failing.adapter));
}

TEST(UpbitStreams, APollDecodesInArrivalOrderAndARepairSendsTheWholeSetOnce) {
    ScriptedUpbit venue;
    ASSERT_TRUE(venue.adapter->subscribe_trades(btc_krw));
    ASSERT_TRUE(venue.adapter->subscribe_order_book(btc_krw));
    auto& stream = *venue.streams->connections.at(0);
    stream.incoming.emplace_back(std::string(trade_message));
    stream.incoming.emplace_back(std::string("not json"));
    stream.incoming.emplace_back(std::string(R"({"type":"ping"})"));
    stream.incoming.emplace_back(std::string(orderbook_message));
    std::vector<Event> events = venue.adapter->poll_events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind(), model::EventKind::Trade);
    EXPECT_EQ(events[1].kind(), model::EventKind::BookSnapshot);

    // A receive error ends the draining; what came before it stays, and the repair still runs.
    stream.incoming.emplace_back(std::string(trade_message));
    stream.incoming.emplace_back(std::unexpected(model::ExchangeError::network("reset")));
    stream.incoming.emplace_back(std::string(trade_message));
    *venue.clock += 5000;
    events = venue.adapter->poll_events();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].kind(), model::EventKind::Trade);
    EXPECT_EQ(events[1], disconnected);
    EXPECT_EQ(events[2], reconnected);
    ASSERT_EQ(venue.streams->connections.size(), 2u);
    EXPECT_EQ(venue.streams->connections.at(1)->sent,
              std::vector<std::string>{whole_set(test_clock_ms + 5000, {{"trade", {"KRW-BTC"}}, {"orderbook", {"KRW-BTC"}}})});
}

TEST(UpbitStreams, TradesTakeTheirSideFromTheExactAsk) {
    const auto side_of = [](std::string_view ask_bid) {
        std::string text = R"({"type":"trade","code":"KRW-BTC","trade_price":1,"trade_volume":2)";
        text += ask_bid;
        text += "}";
        auto event = upbit_decode_message(text);
        return event ? std::get<model::TradePrint>(event->value).aggressor : Side::Buy;
    };
    EXPECT_EQ(side_of(R"(,"ask_bid":"ASK")"), Side::Sell);
    EXPECT_EQ(side_of(R"(,"ask_bid":"BID")"), Side::Buy);
    EXPECT_EQ(side_of(R"(,"ask_bid":"ask")"), Side::Buy);
    EXPECT_EQ(side_of(R"(,"ask_bid":7)"), Side::Buy);
    EXPECT_EQ(side_of(""), Side::Buy);
}

TEST(UpbitStreams, EachMessageKindDecodesToItsRecord) {
    const Event trade{model::TradePrint{btc_krw, dec("31883000.0"), dec("0.03339127"), Side::Buy, 1676965262139}};
    const Event book{model::OrderBookSnapshot{
        btc_krw, 0, {BookLevel{dec("31880000"), dec("0.12345")}, BookLevel{dec("31879000"), dec("0.5")}},
        {BookLevel{dec("31883000"), dec("0.0211")}, BookLevel{dec("31884000.0"), dec("1.5")}}, 1676965262225}};
    const Event ticker{
        model::Ticker{btc_krw, dec("32287000"), dec("32287000"), dec("32287000"), dec("7158.8028356"), 1676965262139}};
    EXPECT_EQ(upbit_decode_message(trade_message), trade);
    EXPECT_EQ(upbit_decode_message(orderbook_message), book);
    EXPECT_EQ(upbit_decode_message(ticker_message), ticker);
    // The one-pass reading gives the same records.
    EXPECT_EQ(upbit_scan_hot_message(trade_message), trade);
    EXPECT_EQ(upbit_scan_hot_message(orderbook_message), book);
    EXPECT_EQ(upbit_scan_hot_message(ticker_message), ticker);
}

TEST(UpbitStreams, EdgeCasesOfTheDecoder) {
    const model::Symbol btc_only{"BTC", ""};
    const model::Symbol none{"", ""};
    const std::vector<std::pair<std::string_view, std::optional<Event>>> cases = {
        // The message is the whole book: without its units, or with any part that does not read,
        // it is no book of the venue's. An empty list of units is an empty book.
        {R"({"type":"orderbook","code":"KRW-BTC","timestamp":5})", std::nullopt},
        {R"({"type":"orderbook","code":"KRW-BTC","orderbook_units":"x"})", std::nullopt},
        {R"({"type":"orderbook","code":"KRW-BTC","timestamp":5,"orderbook_units":[]})", Event{model::OrderBookSnapshot{btc_krw, 0, {}, {}, 5}}},
        {R"({"type":"orderbook","code":"KRW-BTC","orderbook_units":[]})", Event{model::OrderBookSnapshot{btc_krw, 0, {}, {}, 0}}},
        {R"({"type":"orderbook","code":"KRW-BTC","timestamp":"5","orderbook_units":[]})", std::nullopt},
        {R"({"type":"orderbook","code":"KRW-BTC","timestamp":5.5,"orderbook_units":[]})", std::nullopt},
        {R"({"type":"orderbook","code":"KRW-BTC","timestamp":-0,"orderbook_units":[]})", std::nullopt},
        {R"({"type":"orderbook","code":5,"timestamp":5,"orderbook_units":[]})", std::nullopt},
        {R"({"type":"orderbook","timestamp":5,"orderbook_units":[]})", std::nullopt},
        {R"({"type":"orderbook","code":"KRW-BTC","orderbook_units":[[1,1,2,1]]})", std::nullopt},
        {R"({"type":"orderbook","code":"KRW-BTC","orderbook_units":[{"ask_price":1,"bid_price":1,"ask_size":1,"bid_size":1},{"ask_price":2,"bid_price":1,"bid_size":1}]})",
         std::nullopt},
        {R"({"type":"ticker","code":"KRW-BTC","trade_price":100})",
         Event{model::Ticker{btc_krw, dec("100"), dec("100"), dec("100"), {}, 0}}},
        {R"({"type":"ticker","code":"KRW-BTC","trade_price":"abc"})", std::nullopt},
        {R"({"type":"trade","code":"KRW-BTC","trade_price":1,"trade_volume":2,"trade_timestamp":1676965262139.5})",
         Event{model::TradePrint{btc_krw, dec("1"), dec("2"), Side::Buy, 0}}},
        {R"({"type":"trade","code":"KRW-BTC","trade_price":1,"trade_volume":2,"trade_timestamp":"1676965262139"})",
         Event{model::TradePrint{btc_krw, dec("1"), dec("2"), Side::Buy, 0}}},
        {R"({"type":"trade","code":"KRW-BTC","trade_price":1})", std::nullopt},
        {R"({"type":"trade","code":"BTC","trade_price":1,"trade_volume":2})",
         Event{model::TradePrint{btc_only, dec("1"), dec("2"), Side::Buy, 0}}},
        {R"({"type":"trade","code":"KRW-BTC-X","trade_price":1,"trade_volume":2})",
         Event{model::TradePrint{model::Symbol{"BTC-X", "KRW"}, dec("1"), dec("2"), Side::Buy, 0}}},
        {R"({"type":"trade","trade_price":1,"trade_volume":2})", Event{model::TradePrint{none, dec("1"), dec("2"), Side::Buy, 0}}},
        {R"({"type":"trade","code":5,"trade_price":1,"trade_volume":2})", Event{model::TradePrint{none, dec("1"), dec("2"), Side::Buy, 0}}},
        {R"({"code":"KRW-BTC","trade_price":1,"trade_volume":2})", std::nullopt},
        {R"({"type":7,"code":"KRW-BTC"})", std::nullopt},
        {R"({"type":"TRADE","code":"KRW-BTC","trade_price":1,"trade_volume":2})", std::nullopt},
        {R"({"status":"UP"})", std::nullopt},
        {"{}", std::nullopt},
        {"[]", std::nullopt},
        {R"({"type":"trade"} x)", std::nullopt},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(upbit_decode_message(text), expected) << text;
}

// Members the decoder does not read, in any object of a message, change nothing; a fault inside
// one still drops the message, as the whole reading does.
TEST(UpbitStreams, MembersTheDecoderDoesNotReadChangeNothingAndTheirFaultsStillDropTheMessage) {
    const auto decode = [&](std::string_view text) { return upbit_decode_message(text); };
    // What the whole reading gives a text with a fault.
    const auto whole = [](std::string_view) { return std::optional<Event>(); };
    for (std::string_view message : {trade_message, orderbook_message, ticker_message}) {
        exchanges::testing::expect_unread_members_ignored(message, decode, whole);
    }
}

}  // namespace upbit_streams_test
}  // namespace tarvex::exchanges::upbit
