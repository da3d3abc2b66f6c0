// The adapter against a simulated Binance that holds it to what the venue documents: a spot
// connection that sends more than 5 texts in a second is closed, a USD-M one beyond 10, a
// connection holds at most 1,024 streams, and an address makes at most 300 connection attempts in
// 5 minutes. The venue answers each SUBSCRIBE and UNSUBSCRIBE, streams trades, depth updates
// (spot's following on by their first id, USD-M's naming the update before them) and tickers in
// each market's own shapes, and serves each book's snapshot over REST with its last update id,
// and its orders as sim_orders.hpp keeps them.
// USD-M serves its public data (depth, book tickers) on "/public/" and at its root, its market
// data (trades, tickers) on "/market/" only, and a stream subscribed on the wrong path is
// answered as any other and never delivered.
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <tuple>

#include "binance/fixture.hpp"
#include "binance/sim_orders.hpp"
#include "support/sim_book.hpp"
#include "support/simulated_venue.hpp"
#include "tarvex/exchanges/reply_readers.hpp"
#include "tarvex/exchanges/stream_fields.hpp"

namespace tarvex::exchanges::binance {
namespace binance_simulated_test {

using exchanges::testing::BookSideTexts;
using exchanges::testing::SimSession;
using exchanges::testing::SimVenue;
using exchanges::testing::TextKind;
using exchanges::testing::size_text;
using exchanges::testing::texts;
using model::BufferedValue;
using model::MarketKind;
using Kind = model::BufferedValue::Kind;

constexpr uint64_t second = 1'000;
constexpr uint64_t minute = 60 * second;
constexpr size_t streams_a_connection = 1'024;

// One market as the venue keeps it: its book in whole ticks and thousandths, and its numbering.
struct SimMarket : exchanges::testing::SimBook {
    using SimBook::SimBook;
    uint64_t last_update_id = 1'000;
    uint64_t trades = 0;
    // The best bid and ask of the latest book ticker, with their sizes.
    std::optional<std::tuple<int, int, int, int>> best_sent;

    std::tuple<int, int, int, int> best() const {
        return {bids.begin()->first, bids.begin()->second, asks.begin()->first, asks.begin()->second};
    }
};

template <class Side>
std::string rows(const Side& side) {
    std::string out = "[";
    for (const auto& [price, size] : side) {
        if (out.size() > 1) out += ",";
        out += "[\"" + std::to_string(price) + ".00\",\"" + size_text(size) + "\"]";
    }
    return out + "]";
}

// The path of a connection's URL: "/public/ws" of "wss://futures.stream.test/public/ws".
std::string path_of(std::string_view url) {
    const size_t host = url.find("://");
    const size_t path = url.find('/', host == std::string_view::npos ? 0 : host + 3);
    return path == std::string_view::npos ? std::string() : std::string(url.substr(path));
}

// The channel of a stream name: "depth" of "m0usdt@depth".
std::string kind_of_stream(std::string_view stream) { return std::string(stream.substr(stream.find('@') + 1)); }
bool public_data(std::string_view kind) { return kind == "depth" || kind == "bookTicker"; }

// The pair of a stream name ("m0usdt@depth" gives "M0USDT") and the market it names.
std::string pair_of_stream(std::string_view stream) {
    std::string pair(stream.substr(0, stream.find('@')));
    for (char& c : pair) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return pair;
}
std::string market_of_pair(std::string_view pair) {
    return std::string(pair.substr(0, pair.size() - 4)) + "/" + std::string(pair.substr(pair.size() - 4));
}

class BinanceVenue final : public exchanges::testing::VenueModel {
public:
    explicit BinanceVenue(MarketKind market) : futures_(market == MarketKind::UsdMFutures) {}

    TextKind kind(std::string_view text) const override {
        return text.find("\"method\"") != std::string_view::npos ? TextKind::Request : TextKind::Other;
    }

    // {"method":"SUBSCRIBE","params":["m0usdt@trade",...],"id":7}, answered {"result":null,"id":7}.
    void take(SimSession& session, std::string_view text, uint64_t now_ms) override {
        auto message = parse_stream_message(text);
        const BufferedValue* method = message ? find_member(*message, "method") : nullptr;
        const BufferedValue* params = message ? find_member(*message, "params") : nullptr;
        const BufferedValue* id = message ? find_member(*message, "id") : nullptr;
        if (method == nullptr || method->kind() != Kind::Text || params == nullptr || params->kind() != Kind::List ||
            id == nullptr || id->kind() != Kind::Unsigned) {
            ADD_FAILURE() << "not a request the venue reads: " << text;
            return;
        }
        const bool subscribe = method->as_text() == "SUBSCRIBE";
        if (!subscribe && method->as_text() != "UNSUBSCRIBE") ADD_FAILURE() << "unknown method: " << text;
        for (const BufferedValue& param : params->as_list()) {
            const std::string& stream = param.as_text();
            const std::string kind = kind_of_stream(stream);
            if (kind != "trade" && kind != "depth" && kind != "ticker" && (!futures_ || kind != "bookTicker"))
                ADD_FAILURE() << "unknown stream " << stream;
            if (!subscribe) {
                session.channels.erase(stream);
                continue;
            }
            // Silently: the venue answers as for any stream and never delivers it.
            if (!serves(session.url, kind)) continue;
            const std::string pair = pair_of_stream(stream);
            market(pair);
            session.channels[stream] = market_of_pair(pair);
        }
        EXPECT_LE(session.channels.size(), streams_a_connection) << "more streams than a connection holds";
        session.push(R"({"result":null,"id":)" + std::to_string(id->as_unsigned()) + "}", now_ms);
    }

    // Every market a stream of which is subscribed trades once, changes one level of its book and
    // now and then its ticker, each pushed to the connections holding the stream.
    void step(SimVenue& venue, uint64_t now_ms) override {
        ++steps_;
        std::set<std::string> watched;
        for (const auto& session : venue.sessions())
            if (session->open)
                for (const auto& [stream, market] : session->channels) watched.insert(pair_of_stream(stream));
        for (const std::string& pair : watched) {
            SimMarket& m = market(pair);
            std::string lower = pair;
            for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            venue.push_to_channel(lower + "@trade", trade_text(pair, m, now_ms));
            venue.push_to_channel(lower + "@depth", change_book(pair, m, now_ms));
            // A book ticker comes whenever the best bid or ask, or its size, changes.
            if (futures_ && !m.bids.empty() && !m.asks.empty() && m.best_sent != m.best())
                venue.push_to_channel(lower + "@bookTicker", book_ticker_text(pair, m, now_ms));
            if (steps_ % 5 == 0) venue.push_to_channel(lower + "@ticker", ticker_text(pair, now_ms));
        }
    }

    // The orders (sim_orders.hpp), or the depth snapshot: "/api/v3/depth" or "/fapi/v1/depth",
    // symbol and limit.
    net::HttpResponse answer(const net::HttpRequest& request) override {
        if (auto ordered = orders_.answer(request)) return *ordered;
        const std::string path = futures_ ? "/fapi/v1/depth?symbol=" : "/api/v3/depth?symbol=";
        const size_t at = request.url.find(path);
        if (at == std::string::npos) return net::HttpResponse{{}, "not served", 404};
        const std::string query = request.url.substr(at + path.size());
        const std::string pair = query.substr(0, query.find('&'));
        const auto found = markets_.find(pair);
        if (found == markets_.end()) return net::HttpResponse{{}, R"({"code":-1121,"msg":"Invalid symbol."})", 400};
        const SimMarket& m = found->second;
        std::string body = R"({"lastUpdateId":)" + std::to_string(m.last_update_id);
        if (futures_) body += R"(,"E":1700000000000,"T":1700000000000)";
        return net::HttpResponse{{}, body + R"(,"bids":)" + rows(m.bids) + R"(,"asks":)" + rows(m.asks) + "}", 200};
    }

    // Every best bid and ask the market's book tickers have carried.
    const std::set<std::pair<model::Decimal, model::Decimal>>& best_published(const model::Symbol& market) const {
        return best_published_.at(market.base + market.quote);
    }

    BookSideTexts bids(const model::Symbol& market) const override { return texts(markets_.at(market.base + market.quote).bids); }
    BookSideTexts asks(const model::Symbol& market) const override { return texts(markets_.at(market.base + market.quote).asks); }

    std::optional<model::Symbol> trade_of(std::string_view text) const override {
        if (!text.starts_with(R"({"e":"trade")")) return std::nullopt;
        const size_t at = text.find(R"("s":")") + 5;
        const std::string pair(text.substr(at, text.find('"', at) - at));
        return model::Symbol{pair.substr(0, pair.size() - 4), pair.substr(pair.size() - 4)};
    }

    std::string book_key(const model::Symbol& market) const override {
        std::string lower = market.base + market.quote;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return lower + "@depth";
    }
    // An update of the market's latest ids whose bid the reader refuses for its negative price.
    std::string refused_book_text(const model::Symbol& market) const override {
        const uint64_t id = markets_.at(market.base + market.quote).last_update_id;
        return depth_text(market.base + market.quote, id, id, id - 1, R"([["-5.00","1.000"]])", "[]", 0);
    }
    std::string unreadable_book_text() const override {
        return R"({"e":"depthUpdate","E":1,"s":7,"U":1,"u":1,"b":[],"a":[]})";
    }

private:
    bool serves(std::string_view url, std::string_view kind) const {
        if (!futures_) return true;
        const std::string path = path_of(url);
        if (path.starts_with("/public/") || path == "/ws") return public_data(kind);
        return path.starts_with("/market/") && !public_data(kind);
    }

    SimMarket& market(const std::string& pair) {
        return markets_.try_emplace(pair, pair, 10).first->second;
    }

    std::string depth_text(const std::string& pair, uint64_t first, uint64_t last, uint64_t previous,
                           const std::string& bids, const std::string& asks, uint64_t now_ms) const {
        std::string text = R"({"e":"depthUpdate","E":)" + std::to_string(now_ms);
        if (futures_) text += R"(,"T":)" + std::to_string(now_ms);
        text += R"(,"s":")" + pair + R"(","U":)" + std::to_string(first) + R"(,"u":)" + std::to_string(last);
        if (futures_) text += R"(,"pu":)" + std::to_string(previous);
        return text + R"(,"b":)" + bids + R"(,"a":)" + asks + "}";
    }

    // One level of a side set to a new size, or taken away.
    std::string change_book(const std::string& pair, SimMarket& m, uint64_t now_ms) {
        const auto [bid, price, size] = m.change(15);
        const uint64_t previous = m.last_update_id++;
        // A removal carries its size as zero.
        const std::string level = "[[\"" + std::to_string(price) + ".00\",\"" + size_text(size) + "\"]]";
        return depth_text(pair, m.last_update_id, m.last_update_id, previous, bid ? level : "[]", bid ? "[]" : level, now_ms);
    }

    // The best bid and ask as the book holds them after its latest change.
    std::string book_ticker_text(const std::string& pair, SimMarket& m, uint64_t now_ms) {
        const std::string time = std::to_string(now_ms);
        const auto& [bid, bid_size] = *m.bids.begin();
        const auto& [ask, ask_size] = *m.asks.begin();
        m.best_sent = m.best();
        const std::string bid_text = std::to_string(bid) + ".00";
        const std::string ask_text = std::to_string(ask) + ".00";
        best_published_[pair].emplace(*model::Decimal::parse(bid_text), *model::Decimal::parse(ask_text));
        return R"({"e":"bookTicker","u":)" + std::to_string(m.last_update_id) + R"(,"E":)" + time + R"(,"T":)" + time +
               R"(,"s":")" + pair + R"(","b":")" + bid_text + R"(","B":")" + size_text(bid_size) + R"(","a":")" +
               ask_text + R"(","A":")" + size_text(ask_size) + R"("})";
    }

    std::string trade_text(const std::string& pair, SimMarket& m, uint64_t now_ms) {
        const std::string time = std::to_string(now_ms);
        const std::string id = std::to_string(++m.trades);
        if (futures_)
            return R"({"e":"trade","E":)" + time + R"(,"T":)" + time + R"(,"s":")" + pair + R"(","t":)" + id +
                   R"(,"p":"100.50","q":"0.010","X":"MARKET","m":true})";
        return R"({"e":"trade","E":)" + time + R"(,"s":")" + pair + R"(","t":)" + id +
               R"(,"p":"100.50","q":"0.010","T":)" + time + R"(,"m":true,"M":true})";
    }

    std::string ticker_text(const std::string& pair, uint64_t now_ms) const {
        const std::string time = std::to_string(now_ms);
        // The futures ticker carries no best bid and ask.
        if (futures_)
            return R"({"e":"24hrTicker","E":)" + time + R"(,"s":")" + pair +
                   R"(","p":"0.50","P":"0.500","w":"100.25","c":"100.50","Q":"0.010","o":"100.00","h":"101.00","l":"99.00",)"
                   R"("v":"1200.000","q":"120300.00","O":0,"C":)" + time + R"(,"F":1,"L":100,"n":100})";
        return R"({"e":"24hrTicker","E":)" + time + R"(,"s":")" + pair +
               R"(","p":"0.50","P":"0.500","w":"100.25","x":"100.00","c":"100.50","Q":"0.010","b":"99.00","B":"1.000",)"
               R"("a":"101.00","A":"1.500","o":"100.00","h":"101.00","l":"99.00","v":"1200.000","q":"120300.00","O":0,"C":)" +
               time + R"(,"F":1,"L":100,"n":100})";
    }

    bool futures_;
    testing::SimOrderDesk orders_{futures_};
    uint64_t steps_ = 0;
    std::map<std::string, SimMarket> markets_;
    std::map<std::string, std::set<std::pair<model::Decimal, model::Decimal>>> best_published_;
};

// Polled every tenth of a second, as a host ticking at that rate polls; every market is held to
// its ticker too.
exchanges::testing::VenueSessions sessions_of(MarketKind market) {
    // What the venue documents: 5 texts a second on a spot connection and 10 on USD-M, beyond
    // which it closes the connection; 300 connection attempts an address in 5 minutes.
    const uint32_t texts_a_second = market == MarketKind::Spot ? 5 : 10;
    return exchanges::testing::VenueSessions{
        [market] { return std::make_unique<BinanceVenue>(market); },
        exchanges::testing::VenueRules{{TextWindow{texts_a_second, second}}, exchanges::testing::Excess::Close,
                                       TextWindow{300, 5 * minute}},
        [market](SimVenue& venue, exchanges::testing::SimClock&) -> std::unique_ptr<Exchange> {
            return std::make_unique<BinanceAdapter>(venue.adapter_setup(testing::test_endpoints(), binance_venue().conduct->connects),
                                                    testing::config_for(market), testing::test_credentials());
        },
        100, true};
}

class BinanceSimulated : public ::testing::TestWithParam<MarketKind> {};

TEST_P(BinanceSimulated, ColdStartsConvergeWithinTwentySeconds) {
    sessions_of(GetParam()).cold_starts(GetParam() == MarketKind::Spot ? "Binance spot" : "Binance USD-M");
}

TEST_P(BinanceSimulated, AVenueCloseAndAnUnreadableBookTextAreRepaired) {
    const auto sessions = sessions_of(GetParam());
    sessions.venue_close(20);
    sessions.unreadable_book_text(20);
}

TEST_P(BinanceSimulated, RefusedBookMessagesForAnHourStayWithinTheLimits) {
    sessions_of(GetParam()).refused_books_for_an_hour(5);
}

TEST_P(BinanceSimulated, MarketsUnsubscribedOneAfterAnotherAreNotRestored) {
    sessions_of(GetParam()).unsubscribe_one_after_another(400);
}

INSTANTIATE_TEST_SUITE_P(Binance, BinanceSimulated, ::testing::Values(MarketKind::Spot, MarketKind::UsdMFutures),
                         [](const ::testing::TestParamInfo<MarketKind>& info) {
                             return std::string(info.param == MarketKind::Spot ? "Spot" : "UsdM");
                         });

// The streams of every SUBSCRIBE a session was sent.
std::vector<std::string> subscribed_streams(const SimSession& session) {
    std::vector<std::string> streams;
    for (const auto& [time, text] : session.from_client) {
        auto message = parse_stream_message(text);
        if (!message || exchanges::testing::text_member(text, "method") != "SUBSCRIBE") continue;
        for (const BufferedValue& param : find_member(*message, "params")->as_list()) streams.push_back(param.as_text());
    }
    return streams;
}

// With 1, 2 and 40 markets subscribed in one tick, every depth and book ticker stream is asked on
// the public path and every trade and ticker stream on the market path.
TEST(BinanceSimulatedUsdM, EveryStreamIsSubscribedOnThePathThatServesIt) {
    for (size_t count : {1, 2, 40}) {
        SCOPED_TRACE(count);
        BinanceVenue model(MarketKind::UsdMFutures);
        auto run = sessions_of(MarketKind::UsdMFutures).run_of(model);
        run->subscribe(run->add_adapter(), exchanges::testing::VenueRun::markets(count));
        ASSERT_TRUE(run->run_until_converged(20'000));
        size_t streams = 0;
        for (const auto& session : run->venue().sessions()) {
            const std::string path = path_of(session->url);
            for (const std::string& stream : subscribed_streams(*session)) {
                ++streams;
                EXPECT_TRUE(path.starts_with(public_data(kind_of_stream(stream)) ? "/public/" : "/market/"))
                    << stream << " on " << path;
            }
        }
        EXPECT_EQ(streams, 4 * count);  // trades, book, ticker and book ticker
        EXPECT_EQ(run->venue().sessions().size(), 2u);
    }
}

// Every ticker a market's events carry holds the venue's last price and volume, and a best bid
// and ask that one of its book tickers carried.
TEST(BinanceSimulatedUsdM, TickersCarryTheDayFiguresAndABookTickersBidAndAsk) {
    BinanceVenue model(MarketKind::UsdMFutures);
    auto run = sessions_of(MarketKind::UsdMFutures).run_of(model);
    const auto markets = exchanges::testing::VenueRun::markets(5);
    run->subscribe(run->add_adapter(), markets);
    ASSERT_TRUE(run->run_until_converged(20'000));
    run->run_for(5'000);
    for (const model::Symbol& market : markets) {
        ASSERT_FALSE(run->tickers(market).empty()) << market.base;
        for (const model::Ticker& ticker : run->tickers(market)) {
            EXPECT_EQ(ticker.last, testing::dec("100.50"));
            EXPECT_EQ(ticker.volume, testing::dec("1200"));
            EXPECT_TRUE(model.best_published(market).contains({ticker.bid, ticker.ask}))
                << market.base << " " << ticker.bid.to_string() << " " << ticker.ask.to_string();
        }
    }
    run->expect_sound();
}

// Orders go to the venue's REST service while the streams run: a conditional order to the Algo
// Service, which the order book would refuse, and the adapter finds it there by its id.
TEST(BinanceSimulatedUsdM, AConditionalOrderIsPlacedAndFoundWhileTheStreamsRun) {
    BinanceVenue model(MarketKind::UsdMFutures);
    auto run = sessions_of(MarketKind::UsdMFutures).run_of(model);
    Exchange& adapter = run->add_adapter();
    run->subscribe(adapter, exchanges::testing::VenueRun::markets(2));
    ASSERT_TRUE(run->run_until_converged(20'000));
    OrderRequest stop;
    stop.symbol = {"M0", "USDT"};
    stop.order_type = model::OrderType::StopMarket;
    stop.quantity = testing::dec("1");
    stop.stop_price = testing::dec("99");
    auto placed = adapter.place_order(stop);
    ASSERT_TRUE(placed) << placed.error().to_string();
    run->run_for(1'000);
    EXPECT_EQ(adapter.query_order(stop.symbol, placed->id), placed);
    EXPECT_EQ(adapter.open_orders(stop.symbol), std::vector<model::Order>{*placed});
    run->expect_sound();
}

// The venue closes one USD-M connection: a new connection of that path is opened and sent that
// path's streams of every market, and the other connection stays as it was, sent nothing.
class BinanceSimulatedClose : public ::testing::TestWithParam<std::string> {};

TEST_P(BinanceSimulatedClose, RestoresOnlyTheClosedConnectionsStreams) {
    const std::string& closed_path = GetParam();
    BinanceVenue model(MarketKind::UsdMFutures);
    auto run = sessions_of(MarketKind::UsdMFutures).run_of(model);
    run->subscribe(run->add_adapter(), exchanges::testing::VenueRun::markets(5));
    ASSERT_TRUE(run->run_until_converged(20'000));
    run->run_for(2'000);
    auto& sessions = run->venue().sessions();
    ASSERT_EQ(sessions.size(), 2u);
    const bool first_closes = path_of(sessions[0]->url).starts_with(closed_path);
    const std::shared_ptr<SimSession> closed = sessions[first_closes ? 0 : 1];
    const std::shared_ptr<SimSession> other = sessions[first_closes ? 1 : 0];
    ASSERT_TRUE(path_of(closed->url).starts_with(closed_path));
    const size_t other_texts = other->from_client.size();
    closed->open = false;
    run->run_for(1'000);

    ASSERT_EQ(sessions.size(), 3u);
    const SimSession& fresh = *sessions.back();
    EXPECT_EQ(path_of(fresh.url), path_of(closed->url));
    std::vector<std::string> held;
    for (const auto& [stream, market] : closed->channels) held.push_back(stream);
    std::vector<std::string> restored = subscribed_streams(fresh);
    std::ranges::sort(restored);
    EXPECT_EQ(restored, held);
    EXPECT_EQ(held.size(), 10u);  // two streams of each market
    EXPECT_TRUE(other->open);
    EXPECT_EQ(other->from_client.size(), other_texts);
    EXPECT_TRUE(run->run_until_converged(20'000));
    run->expect_sound();
}

INSTANTIATE_TEST_SUITE_P(Binance, BinanceSimulatedClose, ::testing::Values("/public/", "/market/"),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             return std::string(info.param == "/public/" ? "Public" : "Market");
                         });

}  // namespace binance_simulated_test
}  // namespace tarvex::exchanges::binance
