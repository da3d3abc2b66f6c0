// The streams over a scripted connector: subscription texts and their memory, the poll's order
// (public drain, account stream, supervision), and the account stream's opening and re-opening,
// the Futures one waiting across polls for its challenge.
#include "kraken/fixture.hpp"

namespace tarvex::exchanges::kraken {
namespace kraken_streams_test {

using model::Event;
using model::MarketKind;
using namespace testing;

// Whole event lists are compared against these two, so a test fails on a missing report, an extra
// one or one out of order alike.
const Event disconnected{Event::Disconnected{}};
const Event reconnected{Event::Reconnected{}};

// The challenge and its signature belong together: the signature is made over this exact text with
// the fixture's secret. Whoever changes either input must compute signed_challenge again with the
// command below, or every test that compares the signed account texts fails.
constexpr std::string_view challenge = "c094497e-9b5f-40da-a122-3751c39b107f";
// printf '%s' "$CHALLENGE" | openssl dgst -sha256 -binary |
//   openssl dgst -sha512 -mac HMAC -macopt hexkey:$K -binary | openssl base64 -A   (K: secret_hex)
constexpr std::string_view signed_challenge =
    "Tc1Av4mqIfgyeJOXMM4u2sgQSX0Gu/Qa3/NW79wBZON3rtjDwjnL19wFT/e/MCU+o+Pw2jUeejRC5ANe/3HrjQ==";

// The symbol goes in as it stands, without JSON escaping, so a caller whose market name needs it
// passes the escaped form. Sent texts are compared character by character, which makes the order
// of the keys part of what is tested.
std::string spot_sub(std::string_view channel, std::string_view symbol) {
    return R"({"method":"subscribe","params":{"channel":")" + std::string(channel) + R"(","symbol":[")" + std::string(symbol) + R"("]}})";
}
// Takes the venue's product id, such as PF_XBTUSD, and not the base and quote of a symbol.
std::string futures_sub(std::string_view feed, std::string_view product) {
    return R"({"event":"subscribe","feed":")" + std::string(feed) + R"(","product_ids":[")" + std::string(product) + R"("]})";
}
std::string challenge_reply() { return R"({"event":"challenge","message":")" + std::string(challenge) + R"("})"; }
// The whole conversation of a Futures account stream in sending order: element 0 asks for the
// challenge, elements 1 and 2 are the subscriptions that carry its signature. Tests compare
// element 0 alone while the challenge is awaited and the full list once it is answered.
std::vector<std::string> futures_account_texts() {
    std::vector<std::string> texts{R"({"event":"challenge","api_key":"kraken-test-key"})"};
    for (std::string_view feed : {"open_orders", "balances"})
        texts.push_back(R"({"event":"subscribe","feed":")" + std::string(feed) +
                        R"(","api_key":"kraken-test-key","original_challenge":")" + std::string(challenge) +
                        R"(","signed_challenge":")" + std::string(signed_challenge) + R"("})");
    return texts;
}

// Subscribing twice to the same thing sends the text twice but remembers it once. Two rounds of
// three channels make six texts, one more than the spot budget of a second, so the test also sees
// the last one wait.
TEST(KrakenStreams, SpotSubscriptionsShareOneConnectionAndAreRememberedOnce) {
    ScriptedKraken venue;
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(venue.adapter->subscribe_trades(btc_usd));
        ASSERT_TRUE(venue.adapter->subscribe_order_book(btc_usd));
        ASSERT_TRUE(venue.adapter->subscribe_ticker(btc_usd));
    }
    const std::vector<std::string> texts{spot_sub("trade", "BTC/USD"), spot_sub("book", "BTC/USD"), spot_sub("ticker", "BTC/USD")};
    // One address after six calls: the first call opened the connection and the other five used
    // it.
    EXPECT_EQ(venue.streams->urls, std::vector<std::string>{"wss://spot.stream.test/v2"});
    std::vector<std::string> twice = texts;
    twice.insert(twice.end(), texts.begin(), texts.end());
    // Five texts a second: the sixth leaves a second later, at a poll.
    EXPECT_EQ(venue.streams->connections.at(0)->sent, std::vector(twice.begin(), twice.end() - 1));
    *venue.clock += 1'000;
    (void)venue.adapter->poll_events();
    // The text that waited is a single ticker subscription, and a request joined from one symbol
    // reads the same as a plain one, so the list can be compared with the texts as first written.
    EXPECT_EQ(venue.streams->connections.at(0)->sent, twice);
    EXPECT_EQ(KrakenAdapterAccess::subscriptions(*venue.adapter), texts);
    // A spot subscription records no product entry; the Futures test below shows the case that
    // does.
    EXPECT_TRUE(KrakenAdapterAccess::symbol_entries(*venue.adapter).empty());
    // A market text with a quote stays inside its JSON string.
    ASSERT_TRUE(venue.adapter->subscribe_trades({"A\"B", "USD"}));
    // The second that began with the last poll has carried one text so far, so this one leaves at
    // once and is the last in the list. The expected symbol is given already escaped because
    // spot_sub inserts it unchanged.
    EXPECT_EQ(venue.streams->connections.at(0)->sent.back(), spot_sub("trade", "A\\\"B/USD"));
}

// The product id ends in USD although the market asked for is btc_usdt. The entry therefore has to
// lead from PF_XBTUSD back to the symbol the caller used, and two channels of one market share a
// single entry.
TEST(KrakenStreams, FuturesSubscriptionsRecordOneProductEntry) {
    ScriptedKraken venue(MarketKind::UsdMFutures);
    ASSERT_TRUE(venue.adapter->subscribe_trades(btc_usdt));
    ASSERT_TRUE(venue.adapter->subscribe_order_book(btc_usdt));
    EXPECT_EQ(venue.streams->urls, std::vector<std::string>{"wss://futures.stream.test:8443/ws/v1"});
    EXPECT_EQ(KrakenAdapterAccess::subscriptions(*venue.adapter),
              (std::vector<std::string>{futures_sub("trade", "PF_XBTUSD"), futures_sub("book", "PF_XBTUSD")}));
    EXPECT_EQ(KrakenAdapterAccess::symbol_entries(*venue.adapter),
              (std::vector<std::pair<std::string, model::Symbol>>{{"PF_XBTUSD", btc_usdt}}));
}

// Three ways to fail, at three depths: the connector gives no connection, the market kind is
// refused before any address is tried, and the connection opens but does not take the text. After
// the first and the last, both the subscription memory and the product entries must be empty, or a
// later reconnection would ask for something the caller was told had failed.
TEST(KrakenStreams, FailedSubscribesRememberNothing) {
    ScriptedKraken unconnected(MarketKind::UsdMFutures, test_credentials(), false);
    EXPECT_EQ(unconnected.adapter->subscribe_trades(btc_usd), std::unexpected(model::ExchangeError::not_connected()));
    EXPECT_TRUE(KrakenAdapterAccess::subscriptions(*unconnected.adapter).empty());
    EXPECT_TRUE(KrakenAdapterAccess::symbol_entries(*unconnected.adapter).empty());
    ScriptedKraken refused(MarketKind::CoinMFutures);
    EXPECT_TRUE(failure_of(refused.adapter->subscribe_ticker(btc_usd)).is<model::ExchangeError::Exchange>());
    EXPECT_TRUE(refused.streams->urls.empty());
    ScriptedKraken failing(MarketKind::UsdMFutures);
    // refuse_send is the zero-based index of the text that the next connection will not take, so 0
    // fails the very first one. It has to be set before the call that opens the connection.
    failing.streams->next.refuse_send = 0;
    EXPECT_EQ(failing.adapter->subscribe_trades(btc_usd), std::unexpected(model::ExchangeError::not_connected()));
    EXPECT_TRUE(KrakenAdapterAccess::subscriptions(*failing.adapter).empty());
    EXPECT_TRUE(KrakenAdapterAccess::symbol_entries(*failing.adapter).empty());
}

TEST(KrakenStreams, APollDecodesEveryPendingTextDropsTheBadOnesAndRepairsTheStream) {
    ScriptedKraken venue;
    ASSERT_TRUE(venue.adapter->subscribe_trades(btc_usd));
    // The connections are held through pointers, so this reference stays good when the
    // reconnection below adds a second one to the list.
    auto& stream = *venue.streams->connections.at(0);
    // Of these four texts the trade message alone yields events, two of them. The unreadable text
    // sits in front of it on purpose: a poll that stopped at the first bad text would return
    // nothing here.
    stream.incoming = {text(R"({"method":"subscribe","success":true,"result":{"channel":"trade"}})"), text("not json"),
                       text(spot_trade_message), text(R"({"channel":"heartbeat"})")};
    auto events = venue.adapter->poll_events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0], (Event{model::TradePrint{btc_usd, dec("42000.5"), dec("0.25"), model::Side::Buy, 1695628116925}}));

    stream.end();
    // Loss and repair are both reported by the same poll, with no time passing in between, and the
    // new connection has by then been sent the remembered subscription.
    EXPECT_EQ(venue.adapter->poll_events(), (std::vector<Event>{disconnected, reconnected}));
    EXPECT_EQ(venue.streams->connections.at(1)->sent, std::vector<std::string>{spot_sub("trade", "BTC/USD")});
}

TEST(KrakenStreams, TheSpotAccountStreamOpensWithATokenAndIsReopenedOnce) {
    ScriptedKraken venue;
    // The reply is queued before the opening because open_private first fetches a token over REST
    // and opens the stream with what it gets.
    venue.reply(spot_result(R"({"token":"1Dwc4lzSwNWOAwkMdqhssNNFhs1ed606d1WcF3XfEMw","expires":900})"));
    ASSERT_TRUE(KrakenAdapterAccess::open_private(*venue.adapter));
    EXPECT_EQ(venue.sent().url, "https://spot.rest.test/0/private/GetWebSocketsToken");
    EXPECT_EQ(*venue.sent().body, "nonce=1700000000000");
    EXPECT_EQ(venue.streams->urls, std::vector<std::string>{"wss://spot.auth.test/v2"});
    const std::vector<std::string> texts{
        R"({"method":"subscribe","params":{"channel":"executions","token":"1Dwc4lzSwNWOAwkMdqhssNNFhs1ed606d1WcF3XfEMw","snap_orders":true}})",
        R"({"method":"subscribe","params":{"channel":"balances","token":"1Dwc4lzSwNWOAwkMdqhssNNFhs1ed606d1WcF3XfEMw","snap_balances":true}})"};
    EXPECT_EQ(venue.streams->connections.at(0)->sent, texts);
    EXPECT_TRUE(KrakenAdapterAccess::private_active(*venue.adapter));

    auto& account = *venue.streams->connections.at(0);
    account.incoming = {text(spot_execution_message), text("{"), text(R"({"channel":"balances","type":"snapshot","data":[]})")};
    const auto events = venue.adapter->poll_events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind(), model::EventKind::OrderUpdate);
    // An empty balance snapshot is still an event, holding an empty list, while the broken text
    // before it gives none: three texts, two events.
    EXPECT_EQ(events[1], (Event{std::vector<model::Balance>{}}));

    // Ended: the stream is opened again at once with a fresh token.
    venue.reply(spot_result(R"({"token":"second"})"));
    account.end();
    EXPECT_EQ(venue.adapter->poll_events(), (std::vector<Event>{disconnected, reconnected}));
    EXPECT_EQ(venue.streams->connections.size(), 2u);
    // Looks for the new token in the first text, since a reconnection that reused the old one
    // would otherwise pass unnoticed. The reply this time has no expiry, so the token alone is
    // enough to open the stream.
    EXPECT_NE(venue.streams->connections.at(1)->sent.at(0).find(R"("token":"second")"), std::string::npos);
    // A re-opening that fails leaves the stream absent; later polls neither retry nor report it.
    venue.reply(spot_result(R"({"expires":1})"));
    venue.streams->connections.at(1)->end();
    // The reply queued for this attempt has no token, so the poll reports the loss without a
    // repair. The next poll is silent, which shows that the loss is reported once.
    EXPECT_EQ(venue.adapter->poll_events(), (std::vector<Event>{disconnected}));
    EXPECT_EQ(venue.adapter->poll_events(), (std::vector<Event>{}));
    EXPECT_FALSE(KrakenAdapterAccess::private_connected(*venue.adapter));
    // Three REST requests in all: the opening, the re-opening that worked and the one that failed.
    // A fourth would mean that the last poll had tried again.
    EXPECT_EQ(venue.rest->sent.size(), 3u);
}

// Each adapter here fails one step later than the one before: no credentials to sign with, a reply
// without a usable token, no connection, and a connection that does not take every text.
TEST(KrakenStreams, SpotAccountOpeningFailures) {
    ScriptedKraken anonymous(MarketKind::Spot, std::nullopt);
    EXPECT_EQ(KrakenAdapterAccess::open_private(*anonymous.adapter),
              std::unexpected(model::ExchangeError::invalid_credentials("signed endpoint requires credentials")));
    ScriptedKraken tokenless;
    // Two shapes without a usable token, a number in its place and a result that is not an object.
    // The loop below takes one reply per attempt, and both must end in the same error.
    tokenless.reply(spot_result(R"({"token":5})")).reply(spot_result("[]"));
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(KrakenAdapterAccess::open_private(*tokenless.adapter),
                  std::unexpected(model::ExchangeError::deserialization("missing WebSockets token")));
    ScriptedKraken unconnected(MarketKind::Spot, test_credentials(), false);
    unconnected.reply(spot_result(R"({"token":"t"})"));
    EXPECT_EQ(KrakenAdapterAccess::open_private(*unconnected.adapter), std::unexpected(model::ExchangeError::not_connected()));
    ScriptedKraken refusing;
    refusing.reply(spot_result(R"({"token":"t"})"));
    // Index 1 is the balances subscription, so the executions one has already left when the
    // opening fails. The connection must then be released and not kept with half of its
    // subscriptions.
    refusing.streams->next.refuse_send = 1;
    EXPECT_EQ(KrakenAdapterAccess::open_private(*refusing.adapter), std::unexpected(model::ExchangeError::not_connected()));
    EXPECT_TRUE(refusing.streams->connections.at(0)->released);
    EXPECT_FALSE(KrakenAdapterAccess::private_connected(*refusing.adapter));
    // Without credentials or without a token the opening stops before the connector is used at
    // all.
    EXPECT_TRUE(anonymous.streams->urls.empty() && tokenless.streams->urls.empty());
}

TEST(KrakenStreams, TheFuturesAccountStreamWaitsAcrossPollsForItsChallenge) {
    ScriptedKraken venue(MarketKind::UsdMFutures);
    ASSERT_TRUE(KrakenAdapterAccess::open_private(*venue.adapter));
    EXPECT_EQ(venue.streams->urls, std::vector<std::string>{"wss://futures.stream.test:8443/ws/v1"});
    // This pointer follows whichever connection is the current account stream and is set again
    // after each re-opening, as connections.at(0) stays the first one for the whole test.
    auto* account = venue.streams->connections.at(0).get();
    // The opening succeeds with just the request for a challenge sent. The signed subscriptions
    // cannot be written yet, so it is the polls that finish the work.
    EXPECT_EQ(account->sent, std::vector<std::string>{futures_account_texts()[0]});
    EXPECT_TRUE(KrakenAdapterAccess::awaiting_challenge(*venue.adapter));
    // Nothing yet: the opening waits.
    EXPECT_EQ(venue.adapter->poll_events(), (std::vector<Event>{}));
    EXPECT_TRUE(KrakenAdapterAccess::awaiting_challenge(*venue.adapter));
    // Other messages before the challenge are passed over; what follows it is decoded.
    account->incoming = {text(R"({"event":"info","version":1})"), text(challenge_reply()),
                         text(R"({"feed":"balances_snapshot","holding":{"xbt":"0.5","usd":10}})")};
    // One poll passes over the info text, answers the challenge and decodes the balances behind
    // it. A first opening reports no reconnection, so the balances are the sole event. The assets
    // come out with usd before xbt although the message lists them the other way round, and an
    // amount is read from a string as well as from a number.
    EXPECT_EQ(venue.adapter->poll_events(),
              (std::vector<Event>{Event{std::vector<model::Balance>{{"usd", dec("10"), dec("0")}, {"xbt", dec("0.5"), dec("0")}}}}));
    EXPECT_EQ(account->sent, futures_account_texts());
    EXPECT_TRUE(KrakenAdapterAccess::private_active(*venue.adapter));
    EXPECT_FALSE(KrakenAdapterAccess::awaiting_challenge(*venue.adapter));

    // Dropped: re-opened in the same poll, and reported once the challenge, a poll later, is
    // answered.
    account->end();
    // Unlike the spot stream, this poll reports the loss alone: the new connection exists but is
    // not usable until its challenge is answered.
    EXPECT_EQ(venue.adapter->poll_events(), (std::vector<Event>{disconnected}));
    ASSERT_EQ(venue.streams->connections.size(), 2u);
    account = venue.streams->connections.at(1).get();
    EXPECT_EQ(account->sent, std::vector<std::string>{futures_account_texts()[0]});
    *venue.clock += challenge_wait_ms - 1;
    // One millisecond short of the limit the opening still waits, and a challenge arriving now is
    // accepted. The last part of the test moves the clock by the full limit, which is already too
    // late.
    EXPECT_EQ(venue.adapter->poll_events(), (std::vector<Event>{}));
    account->incoming = {text(challenge_reply())};
    EXPECT_EQ(venue.adapter->poll_events(), (std::vector<Event>{reconnected}));
    EXPECT_EQ(account->sent, futures_account_texts());

    // A re-opening whose challenge does not come within ten seconds fails for good.
    account->end();
    EXPECT_EQ(venue.adapter->poll_events(), (std::vector<Event>{disconnected}));
    account = venue.streams->connections.at(2).get();
    *venue.clock += challenge_wait_ms;
    // Giving up adds no event, because the loss was reported by the poll before and no
    // reconnection was ever announced.
    EXPECT_EQ(venue.adapter->poll_events(), (std::vector<Event>{}));
    EXPECT_FALSE(KrakenAdapterAccess::private_connected(*venue.adapter));
    EXPECT_TRUE(account->released);
    account = nullptr;
    EXPECT_EQ(venue.adapter->poll_events(), (std::vector<Event>{}));
    // The opening and two re-openings make three addresses. The poll after the failure adds none.
    EXPECT_EQ(venue.streams->urls.size(), 3u);
}

TEST(KrakenStreams, FuturesChallengeFailuresDropTheConnection) {
    struct Case {
        // What the connection hands out, one item per read: a text, an error, or an empty optional
        // once the connection has ended.
        std::vector<net::WsReceived> incoming;
    };
    const Case cases[] = {
        {{text("not json")}},
        {{text(R"({"event":"challenge"})")}},
        {{net::WsReceived(std::unexpected(model::ExchangeError::network("reset")))}},
        // An ended connection brings no challenge any more.
        {{net::WsReceived(std::optional<std::string>{})}},
    };
    for (const Case& c : cases) {
        ScriptedKraken venue(MarketKind::UsdMFutures);
        ASSERT_TRUE(KrakenAdapterAccess::open_private(*venue.adapter));
        // The items can be queued only after the opening, since that call creates the connection
        // they belong to.
        for (const auto& item : c.incoming) venue.streams->connections.at(0)->incoming.push_back(item);
        // A stream that fails before its challenge is answered was never in use, so the poll
        // reports no disconnection for it. The released flag checked below is what shows that the
        // connection was let go.
        EXPECT_EQ(venue.adapter->poll_events(), (std::vector<Event>{}));
        EXPECT_FALSE(KrakenAdapterAccess::private_connected(*venue.adapter));
        EXPECT_TRUE(venue.streams->connections.at(0)->released);
    }
    ScriptedKraken anonymous(MarketKind::UsdMFutures, std::nullopt);
    // The message differs from the spot one because no REST request comes first here: the opening
    // itself asks for the credentials.
    EXPECT_EQ(KrakenAdapterAccess::open_private(*anonymous.adapter),
              std::unexpected(model::ExchangeError::invalid_credentials("user-data stream requires credentials")));
    ScriptedKraken unconnected(MarketKind::UsdMFutures, test_credentials(), false);
    EXPECT_EQ(KrakenAdapterAccess::open_private(*unconnected.adapter), std::unexpected(model::ExchangeError::not_connected()));
    ScriptedKraken refusing(MarketKind::UsdMFutures);
    refusing.streams->next.refuse_send = 1;  // the first subscription after the challenge
    ASSERT_TRUE(KrakenAdapterAccess::open_private(*refusing.adapter));
    refusing.streams->connections.at(0)->incoming.push_back(text(challenge_reply()));
    EXPECT_EQ(refusing.adapter->poll_events(), (std::vector<Event>{}));
    EXPECT_FALSE(KrakenAdapterAccess::private_connected(*refusing.adapter));
    // A bad secret fails the signing of the challenge.
    ScriptedKraken unsigned_(MarketKind::UsdMFutures, Credentials(SecretString(api_key), SecretString("?")));
    // The opening passes even with an unusable secret, as the first text carries the API key and
    // no signature. The failure shows at the poll that tries to sign the challenge.
    ASSERT_TRUE(KrakenAdapterAccess::open_private(*unsigned_.adapter));
    unsigned_.streams->connections.at(0)->incoming.push_back(text(challenge_reply()));
    EXPECT_EQ(unsigned_.adapter->poll_events(), (std::vector<Event>{}));
    EXPECT_FALSE(KrakenAdapterAccess::private_connected(*unsigned_.adapter));
}

// Both streams have something to say in one poll, and the order of the four events gives the order
// of the steps. The market connection is 0 and the account connection 1, after the order of the
// two calls.
TEST(KrakenStreams, TheAccountStreamRunsBetweenThePublicDrainAndItsSupervision) {
    ScriptedKraken venue(MarketKind::UsdMFutures);
    ASSERT_TRUE(venue.adapter->subscribe_trades(btc_usd));
    ASSERT_TRUE(KrakenAdapterAccess::open_private(*venue.adapter));
    auto& market = *venue.streams->connections.at(0);
    auto& account = *venue.streams->connections.at(1);
    account.incoming = {text(challenge_reply()),
                        text(R"({"feed":"open_orders","order":{"instrument":"PF_XBTUSD","direction":0,"type":"lmt","qty":1,"filled":0,"limit_price":5,"order_id":"o"},"is_cancel":false})")};
    market.incoming = {text(futures_trade_message)};
    // The connection ends behind a text that is still queued. That trade must be read first, and
    // the loss must come after the account stream's order update, since supervision runs last.
    market.end();
    const auto events = venue.adapter->poll_events();
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].kind(), model::EventKind::Trade);
    EXPECT_EQ(events[1].kind(), model::EventKind::OrderUpdate);
    EXPECT_EQ(events[2], disconnected);
    EXPECT_EQ(events[3], reconnected);
}

// ---- the stream's conduct: its budget, the venue's answers, an Unsubscribe --------------------

std::vector<model::Symbol> markets(size_t count) {
    std::vector<model::Symbol> out;
    for (size_t i = 0; i < count; ++i) out.push_back({"M" + std::to_string(i), "USD"});
    return out;
}
// Writes one request for many symbols: M1 and M2 give "symbol":["M1/USD","M2/USD"]. The first
// symbol is recognized by its address in the vector, so the loop has to go by reference; a copy
// would put a comma before the first one too. With one symbol and the verb subscribe the text
// equals that of spot_sub.
std::string spot_joined(std::string_view verb, std::string_view channel, const std::vector<model::Symbol>& symbols) {
    std::string text = R"({"method":")" + std::string(verb) + R"(","params":{"channel":")" + std::string(channel) + R"(","symbol":[)";
    for (const model::Symbol& symbol : symbols) text += (&symbol == symbols.data() ? "\"" : ",\"") + symbol.base + "/" + symbol.quote + "\"";
    return text + "]}}";
}
// The Futures counterpart, with each symbol turned into its product id. One symbol gives the same
// text as futures_sub, which lets tests use either form for a single market.
std::string futures_joined(std::string_view verb, std::string_view feed, const std::vector<model::Symbol>& symbols) {
    std::string text = R"({"event":")" + std::string(verb) + R"(","feed":")" + std::string(feed) + R"(","product_ids":[)";
    for (const model::Symbol& symbol : symbols) text += (&symbol == symbols.data() ? "\"" : ",\"") + kraken_futures_symbol(symbol) + "\"";
    return text + "]}";
}

// The venue's answer of one symbol of a spot request, and its refusal of a request for its rate.
std::string spot_answer(std::string_view method, std::string_view channel, std::string_view symbol) {
    return R"({"method":")" + std::string(method) + R"(","result":{"channel":")" + std::string(channel) + R"(","symbol":")" +
           std::string(symbol) + R"("},"success":true,"time_in":"2023-09-25T09:04:31.742599Z","time_out":"2023-09-25T09:04:31.742648Z"})";
}
// The refusal names neither channel nor symbol, so the request it belongs to can be told only from
// the order of the answers.
constexpr std::string_view spot_rate_refusal =
    R"({"error":"Exceeded msg rate","method":"subscribe","success":false,"time_in":"2023-09-25T09:04:31.742599Z","time_out":"2023-09-25T09:04:31.742648Z"})";

// Runs each test below once on spot and once on Futures, over one scripted venue per test. The
// helpers choose the wording for the market kind, so a test states the conduct once and branches
// only where the two venues differ. Connections are numbered in the order they were opened.
class KrakenStreamConduct : public ::testing::TestWithParam<MarketKind> {
protected:
    KrakenStreamConduct() : venue_(GetParam()) {}
    bool futures() const { return GetParam() != MarketKind::Spot; }
    std::string sub(std::string_view channel, const model::Symbol& symbol) const {
        return futures() ? futures_sub(channel, kraken_futures_symbol(symbol)) : spot_sub(channel, symbol.base + "/" + symbol.quote);
    }
    std::string joined(std::string_view verb, std::string_view channel, const std::vector<model::Symbol>& symbols) const {
        return futures() ? futures_joined(verb, channel, symbols) : spot_joined(verb, channel, symbols);
    }
    // The order trade, book, ticker is what the expected texts below are built on. The assertions
    // need a function that returns void, and a failing one leaves this helper but not the test
    // that called it.
    void subscribe(const model::Symbol& symbol) {
        ASSERT_TRUE(venue_.adapter->subscribe_trades(symbol));
        ASSERT_TRUE(venue_.adapter->subscribe_order_book(symbol));
        ASSERT_TRUE(venue_.adapter->subscribe_ticker(symbol));
    }
    ConnectionScript& connection(size_t i = 0) { return *venue_.streams->connections.at(i); }
    void push(std::string_view message, size_t i = 0) { connection(i).incoming.push_back(text(message)); }
    // The clock moves before the poll, so the poll sees the new time. Nothing in these tests waits
    // for real time, which is why limits can be checked to the millisecond.
    std::vector<Event> poll_after(uint64_t ms) {
        *venue_.clock += ms;
        return venue_.adapter->poll_events();
    }
    std::vector<std::string> sent_from(size_t first, size_t i = 0) {
        const std::vector<std::string>& sent = connection(i).sent;
        // The start is capped at the number of texts sent. If fewer have left than a test expects,
        // the result is an empty list and a failed comparison, not a range that begins past the
        // end.
        return {sent.begin() + static_cast<ptrdiff_t>(std::min(first, sent.size())), sent.end()};
    }

    ScriptedKraken venue_;
};

// Forty markets in one tick: what the venue's rate allows (five texts a second on spot, eighty
// on Futures) leaves at once, as written; what waited leaves at the next second's poll, joined
// into one request per channel.
TEST_P(KrakenStreamConduct, FortyMarketsInOneTickLeaveWithinTheRateAndJoined) {
    const std::vector<model::Symbol> forty = markets(40);
    for (const model::Symbol& symbol : forty) subscribe(symbol);
    const size_t at_once = futures() ? 80 : 5;
    std::vector<std::string> first;
    // Rebuilds the order of the calls: i / 3 is the market and i % 3 the channel. On spot, 0 to 4
    // cover all of M0 and then trade and book of M1; on Futures the last, 79, is the book of M26.
    for (size_t i = 0; i < at_once; ++i) first.push_back(sub(std::array{"trade", "book", "ticker"}[i % 3], forty[i / 3]));
    EXPECT_EQ(connection().sent, first);
    EXPECT_EQ(poll_after(999), std::vector<Event>{});
    EXPECT_EQ(connection().sent.size(), at_once);
    (void)poll_after(1);
    const auto from = [&](size_t market) { return std::vector(forty.begin() + static_cast<ptrdiff_t>(market), forty.end()); };
    // The first text left waiting is a ticker, of M1 on spot and M26 on Futures, so the ticker
    // request leads and starts one market earlier than the other two. On spot the three requests
    // carry 39, 38 and 38 symbols, the 115 texts that waited out of 120; on Futures 14, 13 and 13,
    // the remaining 40.
    const std::vector<std::string> rest =
        futures() ? std::vector{joined("subscribe", "ticker", from(26)), joined("subscribe", "trade", from(27)),
                                joined("subscribe", "book", from(27))}
                  : std::vector{joined("subscribe", "ticker", from(1)), joined("subscribe", "trade", from(2)),
                                joined("subscribe", "book", from(2))};
    EXPECT_EQ(sent_from(at_once), rest);
    EXPECT_EQ(venue_.streams->connections.size(), 1u);
}

// The venue answers each symbol of a spot request, and each Futures request, in order; a
// refusal for its rate is of the oldest request not yet answered, which goes back to the queue:
// nothing leaves for a second, then it goes out again before what waited behind it.
TEST_P(KrakenStreamConduct, ARequestRefusedForTheRateIsSentAgainAfterThePause) {
    const std::vector<std::string_view> refusals =
        futures() ? std::vector<std::string_view>{R"({"event":"error","message":"Exceeded msg rate"})",
                                                  R"({"event":"error","message":"apiLimitExceeded"})"}
                  : std::vector<std::string_view>{spot_rate_refusal, R"({"error":"Exceeded msg rate"})"};
    for (std::string_view refusal : refusals) {
        SCOPED_TRACE(refusal);
        // A fresh venue for each wording, so that neither the pause nor the texts of the first
        // refusal reach the second.
        ScriptedKraken venue(GetParam());
        ASSERT_TRUE(venue.adapter->subscribe_trades(btc_usd));
        ASSERT_TRUE(venue.adapter->subscribe_order_book(btc_usd));
        auto& stream = *venue.streams->connections.at(0);
        // The answer to the trade request comes first, which leaves the book request as the oldest
        // one open. It is therefore the book, and not the trade, that must go out again.
        stream.incoming = {text(futures() ? R"({"event":"subscribed","feed":"trade","product_ids":["PF_XBTUSD"]})"
                                          : spot_answer("subscribe", "trade", "BTC/USD")),
                           text(refusal)};
        EXPECT_EQ(venue.adapter->poll_events(), std::vector<Event>{});
        ASSERT_TRUE(venue.adapter->subscribe_ticker(btc_usd));
        *venue.clock += 999;
        EXPECT_EQ(venue.adapter->poll_events(), std::vector<Event>{});
        const std::vector<std::string> subscribed{sub("trade", btc_usd), sub("book", btc_usd)};
        // Two texts are far from using up either budget, so it is the pause after the refusal that
        // holds the ticker back here.
        EXPECT_EQ(stream.sent, subscribed);
        *venue.clock += 1;
        (void)venue.adapter->poll_events();
        EXPECT_EQ(stream.sent, (std::vector<std::string>{sub("trade", btc_usd), sub("book", btc_usd), sub("book", btc_usd),
                                                         sub("ticker", btc_usd)}));
        EXPECT_EQ(venue.streams->connections.size(), 1u);
    }
}

// Ten minutes of the venue's heartbeats, status and answers on a quiet connection: none is a
// refusal or a book fault, so nothing is asked again and the connection stays.
TEST_P(KrakenStreamConduct, HeartbeatsAndAnswersLeadToNoRepair) {
    subscribe(btc_usd);
    (void)poll_after(1'000);
    // A copy and not a reference, as the list in the connection would otherwise be compared with
    // itself at the end.
    const std::vector<std::string> subscribed = connection().sent;
    push(futures() ? futures_book_snapshot : spot_book_snapshot);
    const std::vector<std::string_view> answers =
        futures() ? std::vector<std::string_view>{R"({"event":"info","version":1})",
                                                  R"({"event":"subscribed","feed":"trade","product_ids":["PF_XBTUSD"]})",
                                                  R"({"event":"subscribed","feed":"book","product_ids":["PF_XBTUSD"]})",
                                                  R"({"event":"subscribed","feed":"ticker","product_ids":["PF_XBTUSD"]})"}
                  : std::vector<std::string_view>{
                        R"({"channel":"status","type":"update","data":[{"api_version":"v2","connection_id":1,"system":"online","version":"2.0.0"}]})",
                        R"({"method":"subscribe","result":{"channel":"trade","snapshot":true,"symbol":"BTC/USD"},"success":true})",
                        R"({"method":"subscribe","result":{"channel":"book","depth":10,"snapshot":true,"symbol":"BTC/USD"},"success":true})",
                        R"({"method":"subscribe","result":{"channel":"ticker","snapshot":true,"symbol":"BTC/USD"},"success":true})",
                        R"({"method":"pong","req_id":1,"time_in":"2023-09-25T09:04:31.742599Z","time_out":"2023-09-25T09:04:31.742648Z"})"};
    for (std::string_view answer : answers) push(answer);
    size_t books = 0;
    // The first round reads the book snapshot and all the answers together with a heartbeat; the
    // other 599 read a heartbeat each. The snapshot must thus be the one event of the whole run.
    for (int second = 0; second < 600; ++second) {
        push(futures() ? R"({"feed":"heartbeat","time":1612269825817})" : R"({"channel":"heartbeat"})");
        for (const Event& event : poll_after(1'000)) {
            EXPECT_TRUE(event.kind() == model::EventKind::BookSnapshot) << event.tag();
            ++books;
        }
    }
    EXPECT_EQ(books, 1u);
    // Ping frames are counted apart from the texts, so this holds on Futures too, where pings
    // leave during these ten minutes.
    EXPECT_EQ(connection().sent, subscribed);
    EXPECT_FALSE(connection().closed_by_close);
    EXPECT_EQ(venue_.streams->connections.size(), 1u);
}

// A Futures connection wants a ping at least every minute, whatever it receives: a ping frame
// leaves every 30 s from its opening and no text changes. The spot venue's heartbeats keep its
// connection, which sends no ping.
TEST_P(KrakenStreamConduct, AFuturesConnectionSendsAPingFrameEveryHalfMinute) {
    subscribe(btc_usd);
    (void)poll_after(29'999);
    const std::vector<std::string> subscribed = connection().sent;
    EXPECT_EQ(connection().pings, 0u);
    (void)poll_after(1);
    EXPECT_EQ(connection().pings, futures() ? 1u : 0u);
    for (int second = 0; second < 600; ++second) {
        push(futures() ? R"({"feed":"heartbeat","time":1612269825817})" : R"({"channel":"heartbeat"})");
        (void)poll_after(1'000);
    }
    // The clock stands 630 seconds after the opening, and 630 / 30 makes 21 pings, the one checked
    // above included. The heartbeat received every second puts none of them off.
    EXPECT_EQ(connection().pings, futures() ? 21u : 0u);
    EXPECT_EQ(connection().sent, subscribed);
    EXPECT_EQ(venue_.streams->connections.size(), 1u);
}

// An Unsubscribe sends the market's unsubscriptions through the budget; the market's book is no
// longer repaired, and a new connection restores only the markets kept.
TEST_P(KrakenStreamConduct, AnUnsubscribeTellsTheVenueAndLeavesTheMarketBehind) {
    const model::Symbol eth{"ETH", "USD"};
    subscribe(btc_usd);
    subscribe(eth);
    (void)poll_after(1'000);
    const size_t subscribed = connection().sent.size();
    // On spot five of the six texts leave at once and the last at the poll before this line. The
    // count has to be complete here, since what follows is read from this position on.
    ASSERT_EQ(subscribed, 6u);
    venue_.adapter->unsubscribe(eth);
    (void)poll_after(1'000);
    EXPECT_EQ(sent_from(subscribed),
              (std::vector<std::string>{joined("unsubscribe", "trade", {eth}), joined("unsubscribe", "book", {eth}),
                                        joined("unsubscribe", "ticker", {eth})}));
    // A refused book message of the market left asks nothing.
    push(futures() ? R"({"feed":"book","product_id":"PF_ETHUSD","side":"buy","seq":1,"price":-1,"qty":1})"
                   : R"({"channel":"book","type":"update","data":[{"symbol":"ETH/USD","bids":[{"price":-1,"qty":1}],"asks":[]}]})");
    (void)poll_after(1'000);
    // The three unsubscriptions are still the last texts sent. A book request for the market left
    // behind would make the count ten instead of nine.
    EXPECT_EQ(connection().sent.size(), subscribed + 3);
    connection().end();
    (void)poll_after(1'000);
    ASSERT_EQ(venue_.streams->connections.size(), 2u);
    // The new connection starts from the remembered subscriptions, in their first order and with
    // none of the dropped market.
    EXPECT_EQ(connection(1).sent, (std::vector<std::string>{sub("trade", btc_usd), sub("book", btc_usd), sub("ticker", btc_usd)}));
}

// The suffix given to each run becomes part of its test name, so it must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Kraken, KrakenStreamConduct, ::testing::Values(MarketKind::Spot, MarketKind::UsdMFutures),
                         [](const ::testing::TestParamInfo<MarketKind>& info) {
                             return info.param == MarketKind::Spot ? "Spot" : "Futures";
                         });

}  // namespace kraken_streams_test
}  // namespace tarvex::exchanges::kraken
