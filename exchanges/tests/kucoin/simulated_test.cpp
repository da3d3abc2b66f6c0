// The adapter against a simulated KuCoin that holds it to what the venue documents: every public
// connection needs the token of a bullet-public reply, each token good for one connection; 100
// texts per 10 s a connection, beyond which a text is refused with code 509; 100 topics a request
// and 400 a connection; 30 connection attempts a minute; and a connection on which no ping came
// within the token's ping interval and timeout is closed. Its markets trade, change their books
// and tick in the venue's own message shapes, spot and futures, and serve their REST books.
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "kucoin/fixture.hpp"
#include "support/simulated_venue.hpp"

namespace tarvex::exchanges::kucoin {
namespace kucoin_simulated_test {

using exchanges::testing::BookSideTexts;
using exchanges::testing::SimClock;
using exchanges::testing::SimSession;
using exchanges::testing::SimVenue;
using exchanges::testing::TextKind;
using exchanges::testing::VenueRun;
using exchanges::testing::VenueSessions;
using exchanges::testing::text_member;
using model::MarketKind;
using testing::ok;

// These two figures also stand as plain text in the bullet-public reply that answer() writes,
// pingInterval 18000 and pingTimeout 10000. Change them together, or the venue would close
// connections by other figures than it announced.
constexpr uint64_t ping_interval_ms = 18'000;
constexpr uint64_t ping_timeout_ms = 10'000;

// What the venue saw that it refuses beyond its rate: texts a connection could not have sent.
struct Misconduct {
    size_t unknown_tokens = 0;    // a connection with no token, or one already used
    size_t topics_refused = 0;    // beyond 100 a request or 400 a connection
    size_t unknown_texts = 0;     // a text the venue does not read
};

// The markets in markets_ feed both the REST books and the pushed changes, so a book read over
// REST carries the sequence that the next pushed change continues. Subscriptions are kept in each
// session's channels, not here; step() reads them to decide which markets move.
class KucoinVenue final : public exchanges::testing::VenueModel {
public:
    KucoinVenue(MarketKind market, std::shared_ptr<Misconduct> misconduct)
        : spot_(market == MarketKind::Spot), misconduct_(std::move(misconduct)) {
        // Every lookup by market later goes through markets_.at(), which throws for a base not
        // listed here. A test that needs another market has to have it listed first.
        for (const model::Symbol& market_symbol : VenueRun::markets(400)) list(market_symbol.base);
        list("KEPT");
    }

    TextKind kind(std::string_view text) const override {
        const std::string type = text_member(text, "type");
        if (type == "subscribe" || type == "unsubscribe") return TextKind::Request;
        return type == "ping" ? TextKind::KeepAlive : TextKind::Other;
    }

    // Requests change session.channels, which is what step() reads to find the watched markets and
    // what the keys of push_to_channel() are built to match. Each ping and each subscribe or
    // unsubscribe is answered with the id it came with; any other type is only counted and gets no
    // answer.
    void take(SimSession& session, std::string_view text, uint64_t now_ms) override {
        const std::string type = text_member(text, "type");
        const std::string id = text_member(text, "id");
        if (type == "ping") return session.push(R"({"id":")" + id + R"(","type":"pong"})", now_ms);
        if (type != "subscribe" && type != "unsubscribe") {
            ++misconduct_->unknown_texts;
            return;
        }
        // "/market/match:A-USDT,B-USDT": one topic, up to 100 markets.
        const std::string topic = text_member(text, "topic");
        const size_t colon = topic.find(':');
        const std::string prefix = topic.substr(0, colon);
        std::vector<std::string> venue_texts;
        // For "A-USDT,B-USDT" the first pass takes "A-USDT" and leaves "B-USDT"; the second finds
        // no comma, takes the whole rest and empties it, which ends the loop. The views point into
        // topic, so topic has to stay alive and unchanged here.
        for (std::string_view rest = std::string_view(topic).substr(colon + 1); !rest.empty();) {
            const size_t comma = rest.find(',');
            venue_texts.emplace_back(rest.substr(0, comma));
            rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
        }
        if (type == "subscribe") {
            // Only channels the session does not hold yet are added. With 350 held and a request
            // of 100 of which 60 are held already, after is 390 and the request passes. The count
            // comes before the loop that stores channels, so a refused request leaves the session
            // as it was.
            size_t after = session.channels.size();
            for (const std::string& venue_text : venue_texts) after += !session.channels.contains(prefix + ":" + venue_text);
            // The 100 a request holds for both markets, the 400 a connection for spot alone.
            // Exactly 100 and exactly 400 still pass.
            if (venue_texts.size() > 100 || (spot_ && after > 400)) {
                ++misconduct_->topics_refused;
                return session.push(R"({"id":")" + id + R"(","type":"error","code":400,"data":"exceed max subscription count limitation"})",
                                    now_ms);
            }
        }
        for (const std::string& venue_text : venue_texts) {
            // One channel is kept per market, even when a request names many, because move()
            // pushes to "prefix:market" one market at a time. The value, such as "BTC/USDT", is
            // what step() cuts at the slash to get the base.
            const std::string key = prefix + ":" + venue_text;
            if (type == "unsubscribe") session.channels.erase(key);
            else session.channels[key] = base_of(venue_text) + "/USDT";
        }
        // An unsubscribe of a channel the session does not hold erases nothing and is acknowledged
        // all the same.
        session.push(R"({"id":")" + id + R"(","type":"ack"})", now_ms);
    }

    std::string refusal(std::string_view text) const override {
        return R"({"id":")" + text_member(text, "id") + R"(","type":"error","code":509,"data":"exceed max permits per second"})";
    }

    // A connection goes through with the token of a bullet-public reply not used before.
    bool admits(std::string_view url) const override {
        // The 7 is the length of "?token=". In "?token=tok-1&connectId=1" the ampersand is at 12,
        // so the length is 12 - 0 - 7 = 5 and the token is "tok-1". Without an ampersand the
        // length is huge and substr stops at the end of the url.
        const size_t at = url.find("?token=");
        const std::string token(at == std::string_view::npos ? std::string_view{}
                                                             : url.substr(at + 7, url.find('&', at) - at - 7));
        // Erasing is both the check and the use of the token: a second call with the same url
        // finds nothing. A missing token gives an empty text, which answer() never issues, so it
        // is counted the same way. Because of this, asking admits() is not a mere question; it
        // spends the token.
        if (!issued_.erase(token)) {
            ++misconduct_->unknown_tokens;
            return false;
        }
        // A url without a connectId is turned away too, after its token is spent, and does not
        // count as an unknown token.
        return url.find("&connectId=") != std::string_view::npos;
    }

    bool drops_idle(const SimSession& session, uint64_t now_ms) const override {
        // The comparison is strict: 28,000 ms after the last keep-alive the connection is still
        // open, at 28,001 ms it is dropped.
        return now_ms - session.last_keep_alive_ms > ping_interval_ms + ping_timeout_ms;
    }

    void step(SimVenue& venue, uint64_t now_ms) override {
        // A set, so that a market moves once a step however many sessions or topics watch it.
        // Markets that no open session watches stand still, and their sequence with them.
        std::set<std::string> watched;
        for (const auto& session : venue.sessions())
            if (session->open)
                for (const auto& [key, market] : session->channels) watched.insert(market.substr(0, market.find('/')));
        for (const std::string& base : watched) move(venue, base, now_ms);
    }

    net::HttpResponse answer(const net::HttpRequest& request) override {
        const std::string_view url = request.url;
        if (request.method == net::HttpMethod::Post && url.ends_with("/api/v1/bullet-public")) {
            // Numbers start at 1 for each model, so the first token is "tok-1";
            // TheVenueClosesAConnectionWithoutPings relies on that.
            const std::string token = "tok-" + std::to_string(++tokens_);
            issued_.insert(token);
            return {{}, ok(R"({"token":")" + token + R"(","instanceServers":[{"endpoint":"wss://ws-api-sim.kucoin.test/",)"
                                                      R"("encrypt":true,"protocol":"websocket","pingInterval":18000,"pingTimeout":10000}]})"),
                    200};
        }
        const std::string_view book_path = spot_ ? "/api/v1/market/orderbook/level2_100?symbol=" : "/api/v1/level2/depth100?symbol=";
        // All that follows the path is taken as the venue's market text, so symbol has to be the
        // last parameter of the url.
        const size_t at = url.find(book_path);
        if (request.method != net::HttpMethod::Get || at == std::string_view::npos) return {{}, "not served", 404};
        const Market& market = markets_.at(base_of(url.substr(at + book_path.size())));
        // Spot rows are quoted, as in ["100","1"], and futures rows are bare numbers, as in
        // [100,1]. Both come best price first, in the order of the maps.
        const auto rows = [&](const auto& side) {
            std::string out = "[";
            for (const auto& [price, size] : side) {
                // The text starts as "[", so a size above 1 means a row is already there and a
                // comma is due.
                if (out.size() > 1) out += ",";
                out += spot_ ? "[\"" + std::to_string(price) + "\",\"" + std::to_string(size) + "\"]"
                             : "[" + std::to_string(price) + "," + std::to_string(size) + "]";
            }
            return out + "]";
        };
        // The spot sequence is a quoted text, the futures sequence a number. Either is the
        // sequence of the last change already contained in the rows.
        if (spot_)
            return {{}, ok(R"({"time":1,"sequence":")" + std::to_string(market.sequence) + R"(","bids":)" + rows(market.bids) +
                           R"(,"asks":)" + rows(market.asks) + "}"),
                    200};
        return {{}, ok(R"({"symbol":"x","sequence":)" + std::to_string(market.sequence) + R"(,"bids":)" + rows(market.bids) +
                       R"(,"asks":)" + rows(market.asks) + R"(,"ts":1})"),
                200};
    }

    BookSideTexts bids(const model::Symbol& symbol) const override { return texts(markets_.at(symbol.base).bids); }
    BookSideTexts asks(const model::Symbol& symbol) const override { return texts(markets_.at(symbol.base).asks); }

    std::optional<model::Symbol> trade_of(std::string_view text) const override {
        const std::string topic = text_member(text, "topic");
        const std::string_view trades = spot_ ? "/market/match:" : "/contractMarket/execution:";
        // The pushed trade messages name a single market after the prefix, so what is left of the
        // topic is one venue text: "/market/match:BTC-USDT" gives BTC.
        if (!topic.starts_with(trades)) return std::nullopt;
        return model::Symbol{base_of(topic.substr(trades.size())), "USDT"};
    }
    std::string book_key(const model::Symbol& symbol) const override {
        // This has to be the same text as the key that take() stores and move() pushes to.
        return std::string(spot_ ? "/market/level2:" : "/contractMarket/level2:") + venue_text(symbol.base);
    }
    // A change the reader refuses (a negative price; a size that is no number), which leaves the
    // venue's book as it was.
    std::string refused_book_text(const model::Symbol& symbol) const override {
        // The current sequence is used and not raised. With the book at 1000 the refused change
        // says 1000, and the next real one still says 1001.
        const Market& market = markets_.at(symbol.base);
        if (spot_) return level2_text(symbol.base, market.sequence, R"([["-5","1","0"]])", "[]");
        return futures_level2_text(symbol.base, market.sequence, "99,buy,none");
    }
    std::string unreadable_book_text() const override {
        // The text breaks off inside the topic, before any market and before the closing quote, so
        // it is not valid JSON and does not tell which book it belonged to.
        return std::string(R"({"type":"message","topic":")") + (spot_ ? "/market/level2:" : "/contractMarket/level2:");
    }

private:
    struct Market {
        // The descending order makes the first bid the best one, as the first ask is by the
        // default order. Bids stay within 96 to 100 and asks within 101 to 105, so the book never
        // crosses.
        std::map<int64_t, int64_t, std::greater<>> bids{{100, 1}, {99, 2}, {98, 3}, {97, 4}, {96, 5}};
        std::map<int64_t, int64_t> asks{{101, 1}, {102, 2}, {103, 3}, {104, 4}, {105, 5}};
        // Raised once for each book message pushed: one a step on spot, two a step on futures.
        uint64_t sequence = 1'000;
        uint64_t steps = 0;
    };

    // The index operator creates the starting book for a new base and leaves the book of a listed
    // one alone.
    void list(const std::string& base) { markets_[base]; }
    std::string venue_text(const std::string& base) const { return spot_ ? base + "-USDT" : base + "USDTM"; }
    std::string base_of(std::string_view venue_text) const {
        // Both endings are five characters long, so one cut serves "BTC-USDT" and "BTCUSDTM"
        // alike.
        return std::string(venue_text.substr(0, venue_text.size() - 5));  // "-USDT", "USDTM"
    }
    template <class Side>
    static BookSideTexts texts(const Side& side) {
        BookSideTexts out;
        for (const auto& [price, size] : side) out.emplace_back(std::to_string(price), std::to_string(size));
        return out;
    }
    std::string level2_text(const std::string& base, uint64_t sequence, std::string_view bids, std::string_view asks) const {
        // Start and end of the range are the same number, since each spot message covers one
        // sequence. The sides are inserted as they are and have to be JSON arrays, "[]" for a side
        // without changes.
        const std::string n = std::to_string(sequence);
        return R"({"type":"message","topic":"/market/level2:)" + venue_text(base) +
               R"(","subject":"trade.l2update","data":{"changes":{"asks":)" + std::string(asks) + R"(,"bids":)" +
               std::string(bids) + R"(},"sequenceEnd":)" + n + R"(,"sequenceStart":)" + n + R"(,"symbol":")" +
               venue_text(base) + R"(","time":1700000000000}})";
    }
    // A futures message carries a single level, written as "price,side,size", which is why move()
    // sends two of them.
    std::string futures_level2_text(const std::string& base, uint64_t sequence, std::string_view change) const {
        return R"({"type":"message","topic":"/contractMarket/level2:)" + venue_text(base) +
               R"(","subject":"level2","data":{"sequence":)" + std::to_string(sequence) + R"(,"change":")" +
               std::string(change) + R"(","timestamp":1700000000000}})";
    }

    // One step of a market: a trade, a change of a bid and of an ask, a ticker.
    void move(SimVenue& venue, const std::string& base, uint64_t now_ms) {
        Market& market = markets_.at(base);
        const uint64_t k = ++market.steps;
        const std::string text = venue_text(base);
        // Trades and tickers alternate between 101 on odd steps and 100 on even ones.
        const std::string price = std::to_string(100 + k % 2);
        // Six zeros behind now_ms turn milliseconds into nanoseconds: 1500 becomes 1500000000.
        // Spot quotes the time as text, futures writes it as a number.
        if (spot_)
            venue.push_to_channel("/market/match:" + text,
                                  R"({"type":"message","topic":"/market/match:)" + text +
                                      R"(","subject":"trade.l3match","data":{"sequence":"1","type":"match","symbol":")" + text +
                                      R"(","side":"buy","price":")" + price + R"(","size":"1","tradeId":"t","time":")" +
                                      std::to_string(now_ms) + R"(000000"}})");
        else
            venue.push_to_channel("/contractMarket/execution:" + text,
                                  R"({"type":"message","topic":"/contractMarket/execution:)" + text +
                                      R"(","subject":"match","data":{"symbol":")" + text + R"(","sequence":1,"side":"sell","size":2,"price":")" +
                                      price + R"(","ts":)" + std::to_string(now_ms) + R"(000000}})");
        // Levels come and go: a size of 0 removes its price.
        const int64_t bid = 96 + static_cast<int64_t>(k % 5), bid_size = static_cast<int64_t>(k % 4);
        // Prices repeat every 5 steps and sizes every 4, so each price meets every size within 20
        // steps. Step 3 sets bid 99 to 3 and removes ask 104; step 4 removes bid 100 and sets ask
        // 105 to 1. A removed level returns 5 steps later, so a side lacks two levels at most and
        // never runs empty.
        const int64_t ask = 101 + static_cast<int64_t>(k % 5), ask_size = static_cast<int64_t>((k + 1) % 4);
        // The venue's own book changes here, before the messages are built, so a later REST answer
        // contains what was pushed.
        const auto set = [](auto& side, int64_t at, int64_t size) {
            if (size == 0) side.erase(at);
            else side[at] = size;
        };
        set(market.bids, bid, bid_size);
        set(market.asks, ask, ask_size);
        const std::string book = (spot_ ? "/market/level2:" : "/contractMarket/level2:") + text;
        if (spot_) {
            ++market.sequence;
            venue.push_to_channel(book, level2_text(base, market.sequence,
                                                    "[[\"" + std::to_string(bid) + "\",\"" + std::to_string(bid_size) + "\",\"0\"]]",
                                                    "[[\"" + std::to_string(ask) + "\",\"" + std::to_string(ask_size) + "\",\"0\"]]"));
        } else {
            // From 1000, the bid goes out as 1001 and the ask as 1002. The sequence must rise by
            // one for each message, or the reader would see a gap or a repeat.
            venue.push_to_channel(book, futures_level2_text(base, ++market.sequence,
                                                            std::to_string(bid) + ",buy," + std::to_string(bid_size)));
            venue.push_to_channel(book, futures_level2_text(base, ++market.sequence,
                                                            std::to_string(ask) + ",sell," + std::to_string(ask_size)));
        }
        const std::string ticker = (spot_ ? "/market/ticker:" : "/contractMarket/ticker:") + text;
        // The best bid and ask are fixed at 100 and 101; only the price and the time vary. Spot
        // gives the time in milliseconds, futures in nanoseconds.
        venue.push_to_channel(ticker, spot_ ? R"({"type":"message","topic":")" + ticker +
                                                  R"(","subject":"trade.ticker","data":{"sequence":"1","price":")" + price +
                                                  R"(","size":"1","bestAsk":"101","bestAskSize":"1","bestBid":"100","bestBidSize":"1","time":)" +
                                                  std::to_string(now_ms) + "}}"
                                            : R"({"type":"message","topic":")" + ticker + R"(","subject":"ticker","data":{"symbol":")" +
                                                  text + R"(","sequence":1,"side":"buy","price":")" + price +
                                                  R"(","size":1,"bestBidPrice":"100","bestAskPrice":"101","ts":)" +
                                                  std::to_string(now_ms) + "000000}}");
    }

    bool spot_;
    std::shared_ptr<Misconduct> misconduct_;
    std::map<std::string, Market> markets_;
    uint64_t tokens_ = 0;
    mutable std::set<std::string> issued_;  // tokens not yet used by a connection
};

// The venue's documented limits, not the adapter's figures.
exchanges::testing::VenueRules kucoin_rules() {
    return {{TextWindow{100, 10'000}}, exchanges::testing::Excess::Refuse, TextWindow{30, 60'000}};
}

VenueRun::Build kucoin_build(MarketKind market) {
    // The market is captured by value because the function is called after kucoin_build() has
    // returned. The adapter gets empty credentials.
    return [market](SimVenue& venue, SimClock&) -> std::unique_ptr<Exchange> {
        return make_kucoin_adapter(venue.adapter_setup<KucoinEndpoints>(), exchanges::testing::config_for(market), Credentials{});
    };
}

class KucoinSimulated : public ::testing::TestWithParam<MarketKind> {
protected:
    VenueSessions sessions(uint64_t step_ms) const {
        // Each call makes a new model with fresh books and tokens, but all of them write to the
        // same counters. The lambda holds its own share of the counters and does not refer to the
        // fixture.
        return VenueSessions{[market = GetParam(), misconduct = misconduct_] { return std::make_unique<KucoinVenue>(market, misconduct); },
                             kucoin_rules(), kucoin_build(GetParam()), step_ms};
    }
    // Nothing the venue refuses for any reason of its own: every connection had a fresh token,
    // every request fit the venue's topics.
    void expect_no_misconduct() const {
        EXPECT_EQ(misconduct_->unknown_tokens, 0u);
        EXPECT_EQ(misconduct_->topics_refused, 0u);
        EXPECT_EQ(misconduct_->unknown_texts, 0u);
    }

    // GoogleTest builds a new fixture for every test, so the counts start at zero each time.
    std::shared_ptr<Misconduct> misconduct_ = std::make_shared<Misconduct>();
};

TEST_P(KucoinSimulated, ColdStartsConvergeWithinTwentySeconds) {
    sessions(100).cold_starts(GetParam() == MarketKind::Spot ? "KuCoin spot" : "KuCoin futures");
    expect_no_misconduct();
}

TEST_P(KucoinSimulated, AClosedStreamAndAnUnreadableBookTextAreRepaired) {
    const VenueSessions run = sessions(100);
    // Both scenarios add to the same counters, so the one check at the end covers them both.
    run.venue_close(20);
    run.unreadable_book_text(20);
    expect_no_misconduct();
}

TEST_P(KucoinSimulated, RefusedBooksForAnHourStayWithinTheVenuesLimits) {
    sessions(250).refused_books_for_an_hour(5);
    expect_no_misconduct();
}

TEST_P(KucoinSimulated, MarketsUnsubscribedOneAfterAnotherAreNotRestored) {
    // The 400 matches the number of generated markets that the model lists; more would need a
    // longer list in its constructor.
    sessions(100).unsubscribe_one_after_another(400);
    expect_no_misconduct();
}

// The pings alone keep a quiet connection open for ten minutes, and their pongs lead to nothing.
TEST_P(KucoinSimulated, PingsKeepAQuietConnectionOpen) {
    // Ten minutes are more than twenty times the 28 seconds the venue allows without a ping, so
    // pings that stop early cannot go unnoticed.
    sessions(250).quiet_connection(5, 600'000);
    expect_no_misconduct();
}

// Before: the stream connected with no token and the venue turned every connection away. Each
// connection, the first and every one after the venue closed the last, goes with a token of its
// own, asked just before it, and the venue refuses a token used twice.
TEST_P(KucoinSimulated, EachConnectionGoesWithAFreshToken) {
    // The model is built here and not through sessions(), because the test questions it directly
    // at the end.
    KucoinVenue model(GetParam(), misconduct_);
    VenueRun run(model, kucoin_rules(), kucoin_build(GetParam()));
    run.subscribe(run.add_adapter(), VenueRun::markets(2));
    ASSERT_TRUE(run.run_until_converged(20'000));
    for (int close = 0; close < 3; ++close) {
        run.venue().close_all();
        run.run_for(1'000);
        ASSERT_TRUE(run.run_until_converged(60'000));
    }
    run.expect_sound();
    // This has to come before the admits() calls below, which raise unknown_tokens on purpose.
    expect_no_misconduct();
    const auto& sessions = run.venue().sessions();
    // One first connection and three after the closes make four. The assertion also guards the use
    // of sessions[0] further down.
    ASSERT_EQ(sessions.size(), 4u);
    std::set<std::string> tokens;
    // The url is cut before the connectId, since differing ids would make a repeated token look
    // new.
    for (const auto& session : sessions) tokens.insert(session->url.substr(0, session->url.find('&')));
    EXPECT_EQ(tokens.size(), 4u);
    size_t token_requests = 0;
    for (const net::HttpRequest& request : run.venue().rest_requests) token_requests += request.url.ends_with("/bullet-public");
    EXPECT_EQ(token_requests, 4u);

    EXPECT_FALSE(model.admits(sessions[0]->url));  // a token serves one connection
    EXPECT_FALSE(model.admits("wss://ws-api-sim.kucoin.test/"));
    // One count for the used token and one for the url without any; the count was checked to be
    // zero before.
    EXPECT_EQ(misconduct_->unknown_tokens, 2u);
}

// A connection on which no ping comes is closed by the venue after the ping interval and timeout:
// the simulated venue holds an adapter to its pings.
TEST_P(KucoinSimulated, TheVenueClosesAConnectionWithoutPings) {
    // No adapter takes part, so nothing sends a ping. The test fetches the token and opens the
    // connection itself.
    KucoinVenue model(GetParam(), misconduct_);
    SimClock clock;
    SimVenue venue(clock, model, kucoin_rules());
    (void)model.answer(net::HttpRequest(net::HttpMethod::Post, "https://api.kucoin.test/api/v1/bullet-public"));
    auto connection = venue.connector()->connect("wss://ws-api-sim.kucoin.test/?token=tok-1&connectId=1");
    ASSERT_TRUE(connection);
    // Exactly the allowed 28,000 ms pass first and the connection has to survive them; one
    // millisecond more has to close it. The time counts from the opening, as no keep-alive follows
    // it.
    clock.now_ms += ping_interval_ms + ping_timeout_ms;
    venue.watch();
    EXPECT_EQ(venue.idle_closes, 0u);
    clock.now_ms += 1;
    venue.watch();
    EXPECT_EQ(venue.idle_closes, 1u);
}

INSTANTIATE_TEST_SUITE_P(Kucoin, KucoinSimulated, ::testing::Values(MarketKind::Spot, MarketKind::UsdMFutures),
                         [](const ::testing::TestParamInfo<MarketKind>& info) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, and they must differ from each other.
                             return std::string(info.param == MarketKind::Spot ? "Spot" : "Futures");
                         });

}  // namespace kucoin_simulated_test
}  // namespace tarvex::exchanges::kucoin
