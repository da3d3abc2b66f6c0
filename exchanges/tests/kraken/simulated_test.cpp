// The Kraken adapter against simulated venues that apply what Kraken documents, spot and Futures.
// Spot (WebSocket v2): each symbol of a request is answered apart; a book subscription is answered
// with the book's best ten levels a side, and every book message carries the CRC32 of the book
// after it; a channel subscribed twice is refused ("Already subscribed") and sends nothing more;
// texts beyond the venue's rate, which varies with its load, are refused with "Exceeded msg rate".
// Futures (WebSocket v1): each request is answered once; a book subscription is answered with the
// product's whole book, then every change is one "book" message numbered after the last; more than
// 100 requests a second are refused; a connection that sent no ping for 60 s is closed. The adapter
// goes through every session without a text refused for the rate, without a close and with no
// book asked for that did not need it; a venue under load, which refuses far below that, has every
// refused request sent again until every market holds.
#include <cstdio>
#include <map>
#include <set>

#include "kraken/fixture.hpp"
#include "support/simulated_venue.hpp"
#include "tarvex/exchanges/reply_readers.hpp"

namespace tarvex::exchanges::kraken {
namespace kraken_simulated_test {

using exchanges::testing::BookSideTexts;
using exchanges::testing::SimClock;
using exchanges::testing::SimSession;
using exchanges::testing::SimVenue;
using exchanges::testing::TextKind;
using exchanges::testing::VenueBook;
using exchanges::testing::VenueRules;
using exchanges::testing::VenueRun;
using exchanges::testing::VenueSessions;
using model::BufferedValue;
using model::MarketKind;
using Kind = model::BufferedValue::Kind;

constexpr uint64_t second = 1'000;
constexpr uint64_t ping_within_ms = 60 * second;  // the Futures venue's
constexpr std::string_view message_time = "2023-09-25T07:48:36.925533Z";

// What the venue saw over a run, for the tests to read after the sessions.
struct Tally {
    size_t book_subscriptions = 0;  // of a market's book, a connection's first ones included
    size_t errors = 0;              // requests the venue answered with an error (not its rate)
    size_t requests = 0;            // subscriptions and unsubscriptions taken
    size_t most_markets = 0;        // in one request
    size_t pings = 0;               // ping frames of the client's
    uint64_t longest_unpinged_ms = 0;  // the longest a connection went without one, from its opening
};

// The harness's markets M0/USDT...: on Futures the product "PF_M0USD" ("USDT" is written "USD").
model::Symbol market_of_product(std::string_view product) {
    product.remove_prefix(3);
    return {std::string(product.substr(0, product.size() - 3)), "USDT"};
}
std::string text_of(const model::Symbol& market) { return market.base + "/" + market.quote; }

// What both venues share: the books of the markets someone watches, moved at every step.
class KrakenVenue : public exchanges::testing::VenueModel {
public:
    explicit KrakenVenue(std::shared_ptr<Tally> tally) : tally_(std::move(tally)) {}

    BookSideTexts bids(const model::Symbol& market) const override { return book_of(market).bid_texts(); }
    BookSideTexts asks(const model::Symbol& market) const override { return book_of(market).ask_texts(); }

    void step(SimVenue& venue, uint64_t now_ms) override {
        ++step_;
        std::set<std::string> watched;  // the markets of the channels the venue holds, as "BASE/QUOTE"
        for (const auto& session : venue.sessions())
            if (session->open)
                for (const auto& [key, market] : session->channels) watched.insert(market);
        for (const std::string& market : watched) move(venue, *split_symbol(market), now_ms);
    }

protected:
    // One step of a market: a trade, a change of a bid and of an ask (sizes that never come back,
    // so that a book that missed a change never matches again by chance; now and then a level
    // leaves), a ticker every fifth step. Ten price levels a side at most, as the spot venue
    // streams them.
    virtual void move(SimVenue& venue, const model::Symbol& market, uint64_t now_ms) = 0;

    // The levels changed, each side's (empty for a side left alone).
    std::pair<BookSideTexts, BookSideTexts> change(const model::Symbol& market, bool bids = true, bool asks = true) {
        VenueBook& book = books_[text_of(market)];
        const uint64_t k = step_ % 10;
        const std::string size = std::to_string(step_) + ".25";
        return {bids ? book.set_bids({{std::to_string(90 + k) + ".5", step_ % 7 == 0 ? "0" : size}}) : BookSideTexts{},
                asks ? book.set_asks({{std::to_string(100 + k) + ".5", step_ % 7 == 3 ? "0" : size}}) : BookSideTexts{}};
    }
    const VenueBook& book_of(const model::Symbol& market) const {
        static const VenueBook empty;
        const auto found = books_.find(text_of(market));
        return found == books_.end() ? empty : found->second;
    }
    std::string trade_price() const { return "100." + std::to_string(step_ % 100); }

    std::shared_ptr<Tally> tally_;
    std::map<std::string, VenueBook> books_;  // by "BASE/QUOTE"
    uint64_t step_ = 0;
};

// ---- spot, WebSocket v2 ------------------------------------------------------------------------

std::string spot_levels(const BookSideTexts& side) {
    std::string out = "[";
    for (const auto& [price, qty] : side) out += (out.size() > 1 ? "," : "") + (R"({"price":)" + price + R"(,"qty":)" + qty + "}");
    return out + "]";
}

class SpotVenue final : public KrakenVenue {
public:
    using KrakenVenue::KrakenVenue;

    TextKind kind(std::string_view text) const override {
        return text.find(R"("method":"subscribe")") != std::string_view::npos ||
                       text.find(R"("method":"unsubscribe")") != std::string_view::npos
                   ? TextKind::Request
                   : TextKind::Other;
    }
    std::string refusal(std::string_view) const override {
        return R"({"error":"Exceeded msg rate","method":"subscribe","success":false,"time_in":")" + std::string(message_time) +
               R"(","time_out":")" + std::string(message_time) + R"("})";
    }

    void take(SimSession& session, std::string_view text, uint64_t now_ms) override {
        auto request = read_document(text);
        const BufferedValue* method = request ? find_member(*request, "method") : nullptr;
        const BufferedValue* params = request ? find_member(*request, "params") : nullptr;
        const BufferedValue* channel = params != nullptr ? find_member(*params, "channel") : nullptr;
        const BufferedValue* symbols = params != nullptr ? find_member(*params, "symbol") : nullptr;
        if (method == nullptr || method->kind() != Kind::Text || channel == nullptr || channel->kind() != Kind::Text ||
            symbols == nullptr || symbols->kind() != Kind::List || symbols->as_list().empty()) {
            error(session, "", "", "Malformed request", now_ms);
            return;
        }
        const std::string& verb = method->as_text();
        const std::string& name = channel->as_text();
        ++tally_->requests;
        tally_->most_markets = std::max(tally_->most_markets, symbols->as_list().size());
        for (const BufferedValue& symbol : symbols->as_list()) {
            const auto market = symbol.kind() == Kind::Text ? split_symbol(symbol.as_text()).value_or(model::Symbol{})
                                                            : model::Symbol{};
            if (market.quote.empty() || (name != "trade" && name != "book" && name != "ticker")) {
                error(session, verb, "", "Currency pair not supported", now_ms);
                continue;
            }
            const std::string key = name + " " + symbol.as_text();
            if (verb == "unsubscribe") {
                if (session.channels.erase(key) == 0) error(session, verb, symbol.as_text(), "Subscription Not Found", now_ms);
                else answer(session, verb, name, symbol.as_text(), now_ms);
                continue;
            }
            if (session.channels.contains(key)) {
                error(session, verb, symbol.as_text(), "Already subscribed", now_ms);
                continue;
            }
            session.channels[key] = symbol.as_text();
            answer(session, verb, name, symbol.as_text(), now_ms);
            if (name == "book") {
                ++tally_->book_subscriptions;
                const VenueBook& book = book_of(market);
                session.push(book_message("snapshot", market, book.bid_texts(), book.ask_texts()), now_ms);
            } else if (name == "ticker") {
                session.push(ticker_message(market), now_ms);
            }
        }
    }

    std::optional<model::Symbol> trade_of(std::string_view text) const override {
        if (!text.starts_with(R"({"channel":"trade")")) return std::nullopt;
        constexpr std::string_view at = R"("symbol":")";
        const size_t start = text.find(at) + at.size();
        return *split_symbol(text.substr(start, text.find('"', start) - start));
    }
    std::string book_key(const model::Symbol& market) const override { return "book " + text_of(market); }
    // A level no book can hold: the reader refuses the message, which changes nothing at the venue.
    std::string refused_book_text(const model::Symbol& market) const override {
        return R"({"channel":"book","type":"update","data":[{"symbol":")" + text_of(market) +
               R"(","bids":[{"price":-1.5,"qty":1}],"asks":[],"checksum":0,"timestamp":")" + std::string(message_time) + R"("}]})";
    }
    std::string unreadable_book_text() const override {
        return R"({"channel":"book","type":"update","data":[{"symbol":7,"bids":[],"asks":[],"checksum":0}]})";
    }

private:
    void move(SimVenue& venue, const model::Symbol& market, uint64_t now_ms) override {
        const std::string symbol = text_of(market);
        venue.push_to_channel("trade " + symbol,
                              R"({"channel":"trade","type":"update","data":[{"symbol":")" + symbol + R"(","side":")" +
                                  (step_ % 2 == 0 ? "buy" : "sell") + R"(","price":)" + trade_price() +
                                  R"(,"qty":0.25,"ord_type":"market","trade_id":)" + std::to_string(step_) +
                                  R"(,"timestamp":")" + std::string(message_time) + R"("}]})");
        const auto [bids, asks] = change(market);
        venue.push_to_channel("book " + symbol, book_message("update", market, bids, asks));
        if (step_ % 5 == 0) venue.push_to_channel("ticker " + symbol, ticker_message(market));
        (void)now_ms;
    }

    // A book message of the market and its checksum, that of the whole book after it.
    std::string book_message(std::string_view type, const model::Symbol& market, const BookSideTexts& bids,
                             const BookSideTexts& asks) const {
        const VenueBook& book = book_of(market);
        return R"({"channel":"book","type":")" + std::string(type) + R"(","data":[{"symbol":")" + text_of(market) +
               R"(","bids":)" + spot_levels(bids) + R"(,"asks":)" + spot_levels(asks) + R"(,"checksum":)" +
               std::to_string(testing::venue_checksum(book.bid_texts(), book.ask_texts())) + R"(,"timestamp":")" +
               std::string(message_time) + R"("}]})";
    }
    std::string ticker_message(const model::Symbol& market) const {
        return R"({"channel":"ticker","type":"snapshot","data":[{"symbol":")" + text_of(market) +
               R"(","bid":99.5,"bid_qty":1,"ask":100.5,"ask_qty":1,"last":)" + trade_price() +
               R"(,"volume":1234.5,"vwap":100,"low":90,"high":110,"change":1,"change_pct":1}]})";
    }
    static void answer(SimSession& session, std::string_view verb, std::string_view channel, std::string_view symbol,
                       uint64_t now_ms) {
        session.push(R"({"method":")" + std::string(verb) + R"(","result":{"channel":")" + std::string(channel) +
                         (channel == "book" ? R"(","depth":10)" : R"(")") + R"(,"symbol":")" + std::string(symbol) +
                         R"("},"success":true,"time_in":")" + std::string(message_time) + R"(","time_out":")" +
                         std::string(message_time) + R"("})",
                     now_ms);
    }
    void error(SimSession& session, std::string_view verb, std::string_view symbol, std::string_view what, uint64_t now_ms) {
        ++tally_->errors;
        session.push(R"({"error":")" + std::string(what) + R"(","method":")" + std::string(verb) +
                         R"(","success":false,"symbol":")" + std::string(symbol) + R"(","time_in":")" + std::string(message_time) +
                         R"(","time_out":")" + std::string(message_time) + R"("})",
                     now_ms);
    }
};

// ---- Futures, WebSocket v1 ---------------------------------------------------------------------

class FuturesVenue final : public KrakenVenue {
public:
    using KrakenVenue::KrakenVenue;

    TextKind kind(std::string_view text) const override {
        return text.find(R"("event":"subscribe")") != std::string_view::npos ||
                       text.find(R"("event":"unsubscribe")") != std::string_view::npos
                   ? TextKind::Request
                   : TextKind::Other;
    }
    std::string refusal(std::string_view) const override { return R"({"event":"error","message":"Exceeded msg rate"})"; }

    void take_ping(SimSession& session, uint64_t now_ms) override {
        const uint64_t since = session.pings.size() > 1 ? session.pings[session.pings.size() - 2] : session.opened_ms;
        ++tally_->pings;
        tally_->longest_unpinged_ms = std::max(tally_->longest_unpinged_ms, now_ms - since);
    }
    bool drops_idle(const SimSession& session, uint64_t now_ms) const override {
        return now_ms - session.last_keep_alive_ms > ping_within_ms;
    }

    void take(SimSession& session, std::string_view text, uint64_t now_ms) override {
        auto request = read_document(text);
        const BufferedValue* event = request ? find_member(*request, "event") : nullptr;
        const BufferedValue* feed = request ? find_member(*request, "feed") : nullptr;
        const BufferedValue* products = request ? find_member(*request, "product_ids") : nullptr;
        const bool readable = event != nullptr && event->kind() == Kind::Text && feed != nullptr && feed->kind() == Kind::Text &&
                              products != nullptr && products->kind() == Kind::List && !products->as_list().empty() &&
                              (feed->as_text() == "trade" || feed->as_text() == "book" || feed->as_text() == "ticker") &&
                              std::ranges::all_of(products->as_list(), [](const BufferedValue& product) {
                                  return product.kind() == Kind::Text && product.as_text().starts_with("PF_") &&
                                         product.as_text().ends_with("USD");
                              });
        if (!readable) {
            ++tally_->errors;
            session.push(R"({"event":"error","message":"Invalid product id"})", now_ms);
            return;
        }
        const bool subscribe = event->as_text() == "subscribe";
        const std::string& name = feed->as_text();
        ++tally_->requests;
        tally_->most_markets = std::max(tally_->most_markets, products->as_list().size());
        std::string ids;
        for (const BufferedValue& product : products->as_list()) ids += (ids.empty() ? "\"" : ",\"") + product.as_text() + "\"";
        session.push(R"({"event":")" + std::string(subscribe ? "subscribed" : "unsubscribed") + R"(","feed":")" + name +
                         R"(","product_ids":[)" + ids + "]}",
                     now_ms);
        for (const BufferedValue& product : products->as_list()) {
            const std::string key = name + " " + product.as_text();
            if (!subscribe) {
                session.channels.erase(key);
                continue;
            }
            const model::Symbol market = market_of_product(product.as_text());
            session.channels[key] = text_of(market);
            // Every subscription of a book, a repeated one too, is answered with the whole book.
            if (name == "book") {
                ++tally_->book_subscriptions;
                const VenueBook& book = book_of(market);
                session.push(R"({"feed":"book_snapshot","product_id":")" + product.as_text() +
                                 R"(","timestamp":1612269825817,"seq":)" + std::to_string(seqs_[product.as_text()]) +
                                 R"(,"tickSize":null,"bids":)" + spot_levels(book.bid_texts()) + R"(,"asks":)" +
                                 spot_levels(book.ask_texts()) + "}",
                             now_ms);
            }
        }
    }

    std::optional<model::Symbol> trade_of(std::string_view text) const override {
        if (!text.starts_with(R"({"feed":"trade")")) return std::nullopt;
        constexpr std::string_view at = R"("product_id":")";
        const size_t start = text.find(at) + at.size();
        return market_of_product(text.substr(start, text.find('"', start) - start));
    }
    std::string book_key(const model::Symbol& market) const override { return "book " + kraken_futures_symbol(market); }
    std::string refused_book_text(const model::Symbol& market) const override {
        return R"({"feed":"book","product_id":")" + kraken_futures_symbol(market) +
               R"(","side":"buy","seq":1,"price":-1.5,"qty":1,"timestamp":1612269953629})";
    }
    std::string unreadable_book_text() const override {
        return R"({"feed":"book","side":"buy","seq":1,"price":1,"qty":1,"timestamp":1612269953629})";
    }

private:
    void move(SimVenue& venue, const model::Symbol& market, uint64_t now_ms) override {
        const std::string product = kraken_futures_symbol(market);
        venue.push_to_channel("trade " + product, R"({"feed":"trade","product_id":")" + product + R"(","uid":"05af78ac","side":")" +
                                                      (step_ % 2 == 0 ? "buy" : "sell") + R"(","type":"fill","seq":)" +
                                                      std::to_string(step_) + R"(,"time":1612266317519,"qty":15000,"price":)" +
                                                      trade_price() + "}");
        // One "book" message a step, a bid or an ask by turns.
        const auto [bids, asks] = change(market, step_ % 2 == 0, step_ % 2 == 1);
        for (const auto& [side, levels] : {std::pair{"buy", bids}, std::pair{"sell", asks}})
            for (const auto& [price, qty] : levels)
                venue.push_to_channel("book " + product, R"({"feed":"book","product_id":")" + product + R"(","side":")" + side +
                                                             R"(","seq":)" + std::to_string(++seqs_[product]) +
                                                             R"(,"price":)" + price + R"(,"qty":)" + qty +
                                                             R"(,"timestamp":1612269953629})");
        if (step_ % 5 == 0)
            venue.push_to_channel("ticker " + product, R"({"time":1612270825253,"feed":"ticker","product_id":")" + product +
                                                           R"(","bid":99.5,"ask":100.5,"volume":1234,"last":)" + trade_price() +
                                                           R"(,"markPrice":100})");
        (void)now_ms;
    }

    std::map<std::string, uint64_t> seqs_;  // each product's last "book" message number
};

// ---- the sessions ------------------------------------------------------------------------------

// What the venues document: Futures refuses beyond 100 requests a second; spot refuses beyond a
// rate that varies with its load, here 10 texts a second, twice the adapter's figure.
constexpr TextWindow spot_rate[] = {{10, second}};
constexpr TextWindow futures_rate[] = {{100, second}};
// A spot venue under load, which refuses beyond 2 texts a second; Futures beyond 20.
constexpr TextWindow loaded_spot_rate[] = {{2, second}};
constexpr TextWindow loaded_futures_rate[] = {{20, second}};

VenueRules rules(MarketKind market, bool loaded = false) {
    const bool spot = market == MarketKind::Spot;
    const TextWindow window = (spot ? (loaded ? loaded_spot_rate : spot_rate) : (loaded ? loaded_futures_rate : futures_rate))[0];
    return VenueRules{{window}, exchanges::testing::Excess::Refuse, std::nullopt};
}

VenueSessions kraken_sessions(MarketKind market, const std::shared_ptr<Tally>& tally, bool loaded = false) {
    return VenueSessions{
        [market, tally]() -> std::unique_ptr<exchanges::testing::VenueModel> {
            if (market == MarketKind::Spot) return std::make_unique<SpotVenue>(tally);
            return std::make_unique<FuturesVenue>(tally);
        },
        rules(market, loaded),
        [market](SimVenue& venue, SimClock&) {
            return make_kraken_adapter(venue.adapter_setup<KrakenEndpoints>(), exchanges::testing::config_for(market), Credentials{});
        },
        250};
}

class KrakenSimulated : public ::testing::TestWithParam<MarketKind> {
protected:
    const char* name() const { return GetParam() == MarketKind::Spot ? "spot" : "Futures"; }
};

TEST_P(KrakenSimulated, ColdStartsConvergeWithNothingRefusedAndEveryBookAskedOnce) {
    auto tally = std::make_shared<Tally>();
    kraken_sessions(GetParam(), tally).cold_starts(std::string("Kraken ") + name(), [&](size_t count) {
        EXPECT_EQ(tally->book_subscriptions, count) << count;
        EXPECT_EQ(tally->errors, 0u) << count;
        // The channels that waited for the rate left joined, a request per channel.
        EXPECT_LE(tally->requests, GetParam() == MarketKind::Spot ? 8u : 83u) << count;
        *tally = Tally{};
    });
}

// Nothing subscribed twice, nothing unsubscribed that the venue did not hold, in any session.
TEST_P(KrakenSimulated, EverySessionHoldsWithinTheVenuesRules) {
    auto tally = std::make_shared<Tally>();
    const auto sessions = kraken_sessions(GetParam(), tally);
    sessions.venue_close(20);
    sessions.unreadable_book_text(20);
    sessions.unsubscribe_one_after_another(400);
    EXPECT_EQ(tally->errors, 0u);
}

TEST_P(KrakenSimulated, RefusedBooksForAnHourAreRepairedWithinTheVenuesRules) {
    auto tally = std::make_shared<Tally>();
    kraken_sessions(GetParam(), tally).refused_books_for_an_hour(5);
    EXPECT_EQ(tally->errors, 0u);
}

// Nothing moves for ten minutes: the Futures connection stays open on its ping frames alone, one
// at least every minute from its opening, and nothing is asked again for them.
TEST(KrakenFuturesSimulated, AQuietConnectionStaysOpenOnItsPingFrames) {
    auto tally = std::make_shared<Tally>();
    kraken_sessions(MarketKind::UsdMFutures, tally).quiet_connection(5, 10 * 60 * second);
    EXPECT_GE(tally->pings, 20u);
    EXPECT_LE(tally->longest_unpinged_ms, ping_within_ms);
    EXPECT_EQ(tally->errors, 0u);
}

// A venue under load refuses most of what a cold start of forty markets sends: each refused
// request goes back to the queue, which waits, joins what waits and sends it again, until every
// market holds its trades and book; nothing is closed, and no book is asked for twice.
TEST_P(KrakenSimulated, UnderLoadEveryRefusedRequestIsSentAgainUntilEveryMarketHolds) {
    auto tally = std::make_shared<Tally>();
    const auto sessions = kraken_sessions(GetParam(), tally, true);
    auto model = sessions.make_model();
    VenueRun run(*model, sessions.rules, sessions.build, sessions.step_ms);
    const std::vector<model::Symbol> markets = VenueRun::markets(40);
    run.subscribe(run.add_adapter(), markets);
    EXPECT_TRUE(run.run_until_converged(20'000));
    run.run_for(2'000);
    EXPECT_GT(run.venue().rate_refusals, 0u);
    EXPECT_EQ(run.venue().rate_closes, 0u);
    EXPECT_EQ(run.venue().sessions().size(), 1u);
    EXPECT_EQ(tally->book_subscriptions, 40u);
    EXPECT_EQ(tally->errors, 0u);
    for (const model::Symbol& market : markets) EXPECT_TRUE(run.holds(market)) << market.base;
}

INSTANTIATE_TEST_SUITE_P(Kraken, KrakenSimulated, ::testing::Values(MarketKind::Spot, MarketKind::UsdMFutures),
                         [](const ::testing::TestParamInfo<MarketKind>& info) {
                             return info.param == MarketKind::Spot ? "Spot" : "Futures";
                         });

}  // namespace kraken_simulated_test
}  // namespace tarvex::exchanges::kraken
