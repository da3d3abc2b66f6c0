// The Coinbase adapter against a simulated Advanced Trade stream that applies what the venue
// documents: a connection that sends no subscription within 5 s is closed; a channel that gets
// no update for 60 s is closed unless the connection subscribed "heartbeats"; 8 connection
// attempts a second per address; 8 unauthenticated texts a second per address, counted over
// every connection the address opens, each beyond them refused with an "error" that speaks of the
// rate; no rate of texts that carry a token; at most 20 level2 products on one connection, a
// request beyond them refused whole with "too many L2 streams", the connection kept; a -USDC
// product served as its -USD twin, whose id its messages carry. Every message the venue pushes is
// numbered in its connection's "sequence_num", heartbeats included, every request is answered
// with the connection's "subscriptions", and every subscription of a book with its whole book. The adapter
// goes through every session without a close, a text refused or a book asked for again that did
// not need it, without a key (no text carries a token) as with one (every text does).
#include <cstdio>
#include <map>
#include <set>

#include "coinbase/fixture.hpp"
#include "support/simulated_venue.hpp"
#include "tarvex/exchanges/reply_readers.hpp"

namespace tarvex::exchanges::coinbase {
namespace coinbase_simulated_test {

using exchanges::testing::BookSideTexts;
using exchanges::testing::SimClock;
using exchanges::testing::SimSession;
using exchanges::testing::SimVenue;
using exchanges::testing::TextKind;
using exchanges::testing::VenueBook;
using model::BufferedValue;
using Kind = model::BufferedValue::Kind;

constexpr uint64_t subscribe_within_ms = 5'000;
constexpr uint64_t channel_idle_ms = 60'000;  // the earliest of the venue's 60 to 90 s
constexpr uint64_t heartbeat_every_ms = 1'000;
constexpr uint32_t unauthenticated_per_second = 8;
constexpr size_t books_per_connection = 20;
constexpr std::string_view message_time = "2023-02-09T20:32:50.714964855Z";

// What the venue saw over a run, for the tests to read after the sessions.
struct Tally {
    size_t book_subscriptions = 0;  // level2 subscriptions of a product, a connection's first ones included
    size_t errors = 0;              // texts the venue could not take
    size_t rate_refusals = 0;       // unauthenticated texts beyond the address's rate
    size_t book_refusals = 0;       // level2 requests beyond what one connection holds
    size_t connections = 0;         // connections that sent a text
    size_t with_token = 0;
    size_t without_token = 0;
    size_t closed_channels = 0;
    std::set<uint64_t> request_times;  // the moments requests arrived at, refused ones included
    std::vector<uint64_t> refusal_times;
};

std::string market_of(std::string_view product) {
    std::string market(product);
    market[market.find('-')] = '/';
    return market;
}

// The product the venue serves for a subscribed id: a -USDC id its -USD twin, but for the stable
// coins it keeps apart.
std::string served_product(std::string_view id) {
    static const std::set<std::string_view> own = {"USDT-USDC", "EURC-USDC", "XSGD-USDC", "AUDD-USDC", "TGBP-USDC"};
    if (!id.ends_with("-USDC") || own.contains(id)) return std::string(id);
    return std::string(id.substr(0, id.size() - 1));
}
std::string served_product(const model::Symbol& market) { return served_product(coinbase_product_id(market)); }

class CoinbaseVenue final : public exchanges::testing::VenueModel {
public:
    // `address_limit`: the unauthenticated texts a second the address may send, the venue's 8
    // unless a test sets it lower; `book_limit`: the level2 products one connection may hold.
    explicit CoinbaseVenue(std::shared_ptr<Tally> tally, uint32_t address_limit = unauthenticated_per_second,
                           size_t book_limit = books_per_connection)
        : tally_(std::move(tally)), unauthenticated_(TextWindow{address_limit, 1'000}), book_limit_(book_limit) {}

    TextKind kind(std::string_view text) const override {
        return text.find(R"("type":"subscribe")") != std::string_view::npos ||
                       text.find(R"("type":"unsubscribe")") != std::string_view::npos
                   ? TextKind::Request
                   : TextKind::Other;
    }

    void take(SimSession& session, std::string_view text, uint64_t now_ms) override {
        auto request = read_document(text);
        tally_->request_times.insert(now_ms);
        if (!states_.contains(session.number)) ++tally_->connections;
        State& state = states_[session.number];
        // Every text without a token counts at the address, whatever connection it came on; one
        // beyond the rate is refused, and counts all the same.
        const BufferedValue* token = request ? find_member(*request, "jwt") : nullptr;
        if (token == nullptr) {
            const bool fits = unauthenticated_.fits(now_ms);
            unauthenticated_.spend(now_ms);
            if (!fits) {
                ++tally_->rate_refusals;
                tally_->refusal_times.push_back(now_ms);
                session.push(R"({"type":"error","message":"rate limit exceeded"})", now_ms);
                return;
            }
        }
        const BufferedValue* type = request ? find_member(*request, "type") : nullptr;
        const BufferedValue* channel = request ? find_member(*request, "channel") : nullptr;
        if (type == nullptr || channel == nullptr || type->kind() != Kind::Text || channel->kind() != Kind::Text ||
            (type->as_text() != "subscribe" && type->as_text() != "unsubscribe")) {
            refuse(session, now_ms);
            return;
        }
        const BufferedValue* jwt = find_member(*request, "jwt");
        ++(jwt != nullptr && jwt->kind() == Kind::Text && !jwt->as_text().empty() ? tally_->with_token : tally_->without_token);
        const bool subscribe = type->as_text() == "subscribe";
        const std::string& name = channel->as_text();
        if (subscribe) state.subscribed = true;
        if (name == "heartbeats") {
            state.heartbeats = subscribe;
            answer(session, now_ms);
            return;
        }
        const BufferedValue* products = find_member(*request, "product_ids");
        if ((name != "market_trades" && name != "level2" && name != "ticker") || products == nullptr ||
            products->kind() != Kind::List || products->as_list().empty()) {
            refuse(session, now_ms);
            return;
        }
        std::set<std::string> served;  // what the request asks of the venue's products
        for (const BufferedValue& product : products->as_list()) {
            if (product.kind() != Kind::Text || product.as_text().find('-') == std::string::npos) {
                refuse(session, now_ms);
                return;
            }
            served.insert(served_product(product.as_text()));
        }
        // A book request that would take the connection past its level2 products is refused
        // whole, and the connection stays.
        if (subscribe && name == "level2") {
            size_t held = 0, added = 0;
            for (const auto& [key, market] : session.channels) held += key.starts_with("level2 ");
            for (const std::string& product : served) added += !session.channels.contains("level2 " + product);
            if (held + added > book_limit_) {
                ++tally_->book_refusals;
                session.push(R"({"type":"error","message":"too many L2 streams requested in a single session"})", now_ms);
                return;
            }
        }
        answer(session, now_ms);
        for (const std::string& product : served) {
            const std::string key = name + " " + product;
            closed_.erase(product);
            if (!subscribe) {
                session.channels.erase(key);
                state.updated_ms.erase(key);
                continue;
            }
            session.channels[key] = market_of(product);
            state.updated_ms[key] = now_ms;
            // The venue answers a book's subscription with its whole book, and a ticker's with the
            // ticker as it stands.
            if (name == "level2") {
                ++tally_->book_subscriptions;
                send(session, "l2_data", book_events(product, "snapshot", books_[product].bid_texts(), books_[product].ask_texts()),
                     now_ms);
            } else if (name == "ticker") {
                send(session, "ticker", ticker_events(product), now_ms);
            }
        }
    }

    // A connection that has subscribed nothing within 5 s of its start is closed.
    bool drops_idle(const SimSession& session, uint64_t now_ms) const override {
        const auto state = states_.find(session.number);
        const bool subscribed = state != states_.end() && state->second.subscribed;
        return !subscribed && now_ms - session.opened_ms >= subscribe_within_ms;
    }

    void step(SimVenue& venue, uint64_t now_ms) override {
        ++step_;
        for (auto& session : venue.sessions()) {
            if (!session->open || !session->reached) continue;
            State& state = states_[session->number];
            if (state.heartbeats && now_ms - state.last_heartbeat_ms >= heartbeat_every_ms) {
                state.last_heartbeat_ms = now_ms;
                send(*session, "heartbeats",
                     R"([{"current_time":"2023-02-09 20:32:50.714964855 +0000 UTC m=+91717.525857105","heartbeat_counter":)" +
                         std::to_string(++state.heartbeat_counter) + "}]",
                     now_ms);
            }
            // Without heartbeats, a channel that has had no update for a while is closed.
            if (state.heartbeats) continue;
            for (auto key = state.updated_ms.begin(); key != state.updated_ms.end();) {
                if (now_ms - key->second < channel_idle_ms) {
                    ++key;
                    continue;
                }
                session->channels.erase(key->first);
                closed_.insert(key->first.substr(key->first.find(' ') + 1));
                key = state.updated_ms.erase(key);
                ++tally_->closed_channels;
            }
        }
        // Only the markets someone watches move, and those whose channels the venue closed (which
        // the client still wants): each changes its book at every step, trades at every second and
        // sends its ticker every twentieth.
        std::set<std::string> watched = closed_;
        for (const auto& session : venue.sessions())
            if (session->open)
                for (const auto& [key, market] : session->channels) watched.insert(key.substr(key.find(' ') + 1));
        for (const std::string& product : watched) {
            VenueBook& book = books_[product];
            // Sizes that never come back, so that a book that missed a change never matches again
            // by chance; now and then a level leaves.
            const uint64_t k = step_ % 10;
            const BookSideTexts bids = book.set_bids({{std::to_string(90 + k), step_ % 7 == 0 ? "0" : std::to_string(step_)}});
            const BookSideTexts asks = book.set_asks({{std::to_string(101 + k), step_ % 7 == 3 ? "0" : std::to_string(step_)}});
            if (step_ % 2 == 0) publish(venue, "market_trades " + product, "market_trades", trade_events(product), now_ms);
            publish(venue, "level2 " + product, "l2_data", book_events(product, "update", bids, asks), now_ms);
            if (step_ % 20 == 0) publish(venue, "ticker " + product, "ticker", ticker_events(product), now_ms);
        }
    }

    BookSideTexts bids(const model::Symbol& market) const override { return book_of(market).bid_texts(); }
    BookSideTexts asks(const model::Symbol& market) const override { return book_of(market).ask_texts(); }
    // A trade counts for the market its product names, or the one a test holds it under instead
    // (a -USDC market the product serves).
    std::optional<model::Symbol> trade_of(std::string_view text) const override {
        if (!text.starts_with(R"({"channel":"market_trades")")) return std::nullopt;
        constexpr std::string_view at = R"("product_id":")";
        const size_t start = text.find(at) + at.size();
        const std::string product(text.substr(start, text.find('"', start) - start));
        const auto held = trades_held_as_.find(product);
        return held != trades_held_as_.end() ? held->second : coinbase_symbol_from_product(product);
    }
    void hold_trades_as(std::string product, model::Symbol market) { trades_held_as_[std::move(product)] = std::move(market); }
    std::string book_key(const model::Symbol& market) const override { return "level2 " + served_product(market); }
    // Written without a place in the count, as the harness pushes it beside the venue's own.
    std::string refused_book_text(const model::Symbol& market) const override {
        return R"({"channel":"l2_data","client_id":"","timestamp":"2023-02-09T20:32:50.714964855Z","events":[{"type":"update","product_id":")" +
               served_product(market) +
               R"(","updates":[{"side":"bid","event_time":"2023-02-09T20:32:50.714964855Z","price_level":"-5","new_quantity":"1"}]}]})";
    }
    std::string unreadable_book_text() const override {
        return R"({"channel":"l2_data","client_id":"","timestamp":"2023-02-09T20:32:50.714964855Z","events":[{"type":"update","product_id":7,"updates":[]}]})";
    }

private:
    // What the venue holds of one connection beside its channels.
    struct State {
        uint64_t next_sequence = 0;
        bool subscribed = false;
        bool heartbeats = false;
        uint64_t last_heartbeat_ms = 0;
        uint64_t heartbeat_counter = 0;
        std::map<std::string, uint64_t> updated_ms;  // of each channel key
    };

    const VenueBook& book_of(const model::Symbol& market) const {
        static const VenueBook empty;
        const auto found = books_.find(served_product(market));
        return found == books_.end() ? empty : found->second;
    }

    // Every message the venue sends takes the connection's next number.
    void send(SimSession& session, std::string_view channel, const std::string& events, uint64_t now_ms) {
        State& state = states_[session.number];
        session.push(R"({"channel":")" + std::string(channel) + R"(","client_id":"","timestamp":")" + std::string(message_time) +
                         R"(","sequence_num":)" + std::to_string(state.next_sequence++) + R"(,"events":)" + events + "}",
                     now_ms);
    }
    void publish(SimVenue& venue, const std::string& key, std::string_view channel, const std::string& events,
                 uint64_t now_ms) {
        for (auto& session : venue.sessions()) {
            if (!session->open || !session->channels.contains(key)) continue;
            states_[session->number].updated_ms[key] = now_ms;
            send(*session, channel, events, now_ms);
        }
    }
    void answer(SimSession& session, uint64_t now_ms) {
        send(session, "subscriptions", R"([{"subscriptions":{}}])", now_ms);
    }
    void refuse(SimSession& session, uint64_t now_ms) {
        ++tally_->errors;
        session.push(R"({"type":"error","message":"Failure to subscribe"})", now_ms);
    }

    std::string trade_events(const std::string& product) const {
        return R"([{"type":"update","trades":[{"trade_id":")" + std::to_string(step_) + R"(","product_id":")" + product +
               R"(","price":"100.)" + std::to_string(step_ % 100) + R"(","size":"0.25","side":")" +
               (step_ % 4 == 0 ? "BUY" : "SELL") + R"(","time":")" + std::string(message_time) + R"("}]}])";
    }
    static std::string book_events(const std::string& product, std::string_view type, const BookSideTexts& bids,
                                   const BookSideTexts& asks) {
        return R"([{"type":")" + std::string(type) + R"(","product_id":")" + product + R"(","updates":[)" +
               testing::l2_rows(bids, asks) + "]}]";
    }
    std::string ticker_events(const std::string& product) const {
        return R"([{"type":"update","tickers":[{"type":"ticker","product_id":")" + product +
               R"(","price":"100.5","volume_24_h":"1234","best_bid":"99","best_ask":"101"}]}])";
    }

    std::shared_ptr<Tally> tally_;
    std::map<std::string, VenueBook> books_;  // by product id
    std::map<uint64_t, State> states_;        // by connection number
    std::set<std::string> closed_;            // products whose channels the venue closed for silence
    std::map<std::string, model::Symbol> trades_held_as_;  // by product id
    uint64_t step_ = 0;
    SlidingWindow unauthenticated_;  // of the address, over all its connections
    size_t book_limit_;
};

// The venue's documented figures: no message rate; 8 connection attempts a second per address.
exchanges::testing::VenueRules coinbase_rules() {
    return exchanges::testing::VenueRules{{}, exchanges::testing::Excess::Close, TextWindow{8, 1'000}};
}

// The budgets the venue list's maker shares among a process's adapters of the venue.
struct AddressBudgets {
    std::shared_ptr<AddressBudget> connects;
    std::shared_ptr<AddressBudget> unauthenticated_texts;
};

AddressBudgets shared_budgets() {
    return {std::make_shared<AddressBudget>(*coinbase_venue().conduct->connects),
            std::make_shared<AddressBudget>(*coinbase_venue().conduct->unauthenticated_texts)};
}

// An adapter as the venue list builds it for a configuration (credentials present and holding no
// key), or with the test key, spending `shared` (none: budgets of the venue's figures for this
// adapter alone).
std::unique_ptr<Exchange> coinbase_adapter(SimVenue& venue, bool with_key, const std::optional<AddressBudgets>& shared = {}) {
    AdapterSetup<CoinbaseEndpoints> setup = venue.adapter_setup(CoinbaseEndpoints{}, coinbase_venue().conduct->connects,
                                                                coinbase_venue().conduct->unauthenticated_texts);
    if (shared) {
        setup.connects = shared->connects;
        setup.unauthenticated_texts = shared->unauthenticated_texts;
    }
    return make_coinbase_adapter(std::move(setup), exchanges::testing::config_for(model::MarketKind::Spot),
                                 with_key ? testing::test_credentials() : Credentials{});
}

// The sessions over the simulated venue, each run's venue tallied into `tally`, every market held
// to its ticker too.
exchanges::testing::VenueSessions coinbase_sessions(const std::shared_ptr<Tally>& tally, bool with_key = false,
                                                    uint32_t address_limit = unauthenticated_per_second,
                                                    size_t book_limit = books_per_connection) {
    return exchanges::testing::VenueSessions{
        [tally, address_limit, book_limit] { return std::make_unique<CoinbaseVenue>(tally, address_limit, book_limit); },
        coinbase_rules(),
        [with_key](SimVenue& venue, SimClock&) { return coinbase_adapter(venue, with_key); },
        250,  // polled every quarter second, as a host ticking at that rate polls
        true};
}

// Without a key the first six texts leave at once, within the address's rate, and what waits of
// each channel leaves joined in one text: 40 markets take eleven texts over two connections
// (the second with its heartbeats and the books past the first twenty) where one a channel and
// market would be 122. With a key nothing waits for the address: all 122 texts leave at once.
TEST(CoinbaseSimulated, ColdStartsConvergeWithNothingClosedOrRefusedAndNoBookAskedTwice) {
    auto tally = std::make_shared<Tally>();
    coinbase_sessions(tally).cold_starts("Coinbase spot", [&](size_t count) {
        // Heartbeats take their places in the count: no gap is seen, and each book is asked for once.
        EXPECT_EQ(tally->book_subscriptions, count) << count;
        EXPECT_EQ(tally->errors, 0u);
        EXPECT_EQ(tally->rate_refusals, 0u) << count;
        EXPECT_EQ(tally->book_refusals, 0u) << count;
        EXPECT_EQ(tally->with_token, 0u);
        EXPECT_EQ(tally->without_token, count <= 20 ? std::min<size_t>(3 * count + 1, 9) : 11) << count;
        EXPECT_EQ(tally->request_times.size(), count == 1 ? 1u : 2u) << count;
        EXPECT_EQ(tally->connections, count <= 20 ? 1u : 2u) << count;
        *tally = Tally{};
    });
    const uint64_t keyed = coinbase_sessions(tally, true).cold_start(40);
    std::printf("Coinbase spot with a key: 40 markets converged within %llu ms\n", static_cast<unsigned long long>(keyed));
    EXPECT_LE(keyed, 20'000u);
    EXPECT_EQ(tally->with_token, 3 * 40 + 2);
    EXPECT_EQ(tally->without_token, 0u);
    EXPECT_EQ(tally->request_times.size(), 1u);
    EXPECT_EQ(tally->rate_refusals, 0u);
    EXPECT_EQ(tally->book_refusals, 0u);
    EXPECT_EQ(tally->connections, 2u);
}

// Each session on a venue of its own, whose requests all read, none refused for the rate, and
// whose channels all stay open.
class CoinbaseSession : public ::testing::Test {
protected:
    void TearDown() override {
        EXPECT_EQ(tally_->errors, 0u);
        EXPECT_EQ(tally_->rate_refusals, 0u);
        EXPECT_EQ(tally_->book_refusals, 0u);
        EXPECT_EQ(tally_->closed_channels, 0u);
    }

    std::shared_ptr<Tally> tally_ = std::make_shared<Tally>();
    exchanges::testing::VenueSessions sessions_ = coinbase_sessions(tally_);
};

TEST_F(CoinbaseSession, AVenueCloseRestoresEveryMarket) { sessions_.venue_close(20); }

// Forty markets on two connections, both closed at once: each restores its own channels, and no
// book is refused on either.
TEST_F(CoinbaseSession, AVenueCloseRestoresEachConnectionsOwnChannels) { sessions_.venue_close(40); }

TEST_F(CoinbaseSession, AnUnreadableBookTextRepairsEveryBook) { sessions_.unreadable_book_text(20); }

TEST_F(CoinbaseSession, RefusedBooksForAnHourStayRepaired) { sessions_.refused_books_for_an_hour(5); }

TEST_F(CoinbaseSession, MarketsUnsubscribedOneAfterAnotherAreNotRestored) { sessions_.unsubscribe_one_after_another(400); }

// The heartbeats subscription alone keeps a quiet connection's channels open for ten minutes,
// with nothing sent or asked meanwhile (the quiet venue pushes nothing, heartbeats included).
TEST_F(CoinbaseSession, AQuietConnectionStaysOpenOnItsHeartbeats) { sessions_.quiet_connection(5, 600'000); }

// The venue's rule bites: a connection whose heartbeats end loses its quiet channels within a
// minute and a half, and its markets stop; one that keeps them keeps every channel.
TEST(CoinbaseSimulated, WithoutHeartbeatsQuietChannelsClose) {
    auto tally = std::make_shared<Tally>();
    CoinbaseVenue model(tally);
    exchanges::testing::VenueRun run(model, coinbase_rules(), coinbase_sessions(tally).build, 250);
    run.subscribe(run.add_adapter(), exchanges::testing::VenueRun::markets(2));
    ASSERT_TRUE(run.run_until_converged(20'000));
    SimSession& session = *run.venue().sessions().back();
    run.set_quiet(true);
    run.run_for(90'000);
    run.set_quiet(false);
    run.step();
    EXPECT_EQ(session.channels.size(), 6u);
    EXPECT_EQ(tally->closed_channels, 0u);

    run.venue().receive(session, R"({"type":"unsubscribe","channel":"heartbeats"})");
    run.set_quiet(true);
    run.run_for(90'000);
    run.set_quiet(false);
    run.step();
    EXPECT_TRUE(session.channels.empty());
    EXPECT_EQ(tally->closed_channels, 6u);
}

// A venue that lets fewer unauthenticated texts through than the budget sends (four a second)
// refuses the start's last texts for the rate: each refused request goes back to the queue,
// which sends nothing for a second, and then every market still gets its trades, book and ticker.
TEST(CoinbaseSimulated, RequestsRefusedForTheRateWaitAndEveryMarketStillGetsItsChannels) {
    auto tally = std::make_shared<Tally>();
    EXPECT_LE(coinbase_sessions(tally, false, 4).cold_start(20), 20'000u);
    EXPECT_GT(tally->rate_refusals, 0u);
    EXPECT_EQ(tally->errors, 0u);
    for (uint64_t refused : tally->refusal_times) {
        const auto next = tally->request_times.upper_bound(refused);
        ASSERT_NE(next, tally->request_times.end());
        EXPECT_GE(*next - refused, 1'000u) << refused;
    }
}

// Forty keyless sources in one process, one market each, share the address's budgets as the
// venue list's maker shares them: no text is refused, no connection closed, and every market gets
// its trades, book and ticker.
TEST(CoinbaseSimulated, FortyKeylessSourcesShareTheAddressesTexts) {
    auto tally = std::make_shared<Tally>();
    CoinbaseVenue model(tally);
    const AddressBudgets shared = shared_budgets();
    exchanges::testing::VenueRun run(
        model, coinbase_rules(), [&](SimVenue& venue, SimClock&) { return coinbase_adapter(venue, false, shared); }, 250);
    run.hold_tickers(true);
    for (const model::Symbol& market : exchanges::testing::VenueRun::markets(40)) run.subscribe(run.add_adapter(), {market});
    EXPECT_TRUE(run.run_until_converged(120'000));
    run.run_for(2'000);
    run.expect_sound();
    EXPECT_EQ(tally->rate_refusals, 0u);
    EXPECT_EQ(tally->errors, 0u);
    EXPECT_EQ(tally->without_token, 4 * 40u);
}

// A venue that takes fewer books on a connection than the adapter gives one (16 of its 20)
// refuses the requests past them whole, keeping the connection: with a key and without, each
// refused book is subscribed on a connection with room, and every market of 40 gets its trades,
// book and ticker, with nothing closed and nothing refused for the rate. With a key each book is
// a request of its own, so the refusals tell the venue's figure exactly and three connections
// hold the 40 books. Without one, the books that waited leave joined, and both connections' are
// refused whole: the second, left with nothing, ends, no refused book goes back to the
// connection that refused it, and the connections after them are given the middle between what
// the venue was seen to hold and what it refused, which takes up to six in all.
TEST(CoinbaseSimulated, BooksRefusedForWhatAConnectionHoldsGoToOneWithRoom) {
    for (const bool with_key : {false, true}) {
        auto tally = std::make_shared<Tally>();
        EXPECT_LE(coinbase_sessions(tally, with_key, unauthenticated_per_second, 16).cold_start(40), 20'000u) << with_key;
        EXPECT_GT(tally->book_refusals, 0u) << with_key;
        EXPECT_EQ(tally->book_subscriptions, 40u) << with_key;
        EXPECT_EQ(tally->errors, 0u) << with_key;
        EXPECT_EQ(tally->rate_refusals, 0u) << with_key;
        if (with_key) {
            EXPECT_EQ(tally->connections, 3u);
        } else {
            EXPECT_LE(tally->connections, 6u);
        }
    }
}

// The -USDC markets the venue serves as their -USD twins: BTC/USDC is subscribed as BTC-USD and
// gets its trades, book and ticker under its own name from the venue's BTC-USD messages, and
// USDT/USDC, which the venue keeps apart, as USDT-USDC.
TEST(CoinbaseSimulated, AUsdcMarketGetsItsTwinsMessagesUnderItsOwnName) {
    auto tally = std::make_shared<Tally>();
    CoinbaseVenue model(tally);
    model.hold_trades_as("BTC-USD", {"BTC", "USDC"});
    exchanges::testing::VenueRun run(model, coinbase_rules(), coinbase_sessions(tally).build, 250);
    run.hold_tickers(true);
    run.subscribe(run.add_adapter(), {{"BTC", "USDC"}, {"USDT", "USDC"}, {"ETH", "USD"}});
    EXPECT_TRUE(run.run_until_converged(20'000));
    run.run_for(2'000);
    run.expect_sound();
    const SimSession& session = *run.venue().sessions().front();
    for (std::string_view key : {"level2 BTC-USD", "market_trades BTC-USD", "ticker BTC-USD", "level2 USDT-USDC"})
        EXPECT_TRUE(session.channels.contains(std::string(key))) << key;
    for (const auto& [time, text] : session.from_client) EXPECT_EQ(text.find("BTC-USDC"), std::string::npos) << text;
    EXPECT_EQ(tally->book_subscriptions, 3u);
}

// The book and trades a market's events build, from its first book event on, and whether that
// event was a snapshot.
struct NamedEvents {
    exchanges::testing::EventsBook book;
    size_t trades = 0;
    bool starts_whole = true;
};
NamedEvents named(const std::vector<model::Event>& events, size_t from, const model::Symbol& market) {
    NamedEvents out;
    bool started = false;
    for (size_t i = from; i < events.size(); ++i) {
        const model::Symbol* symbol = events[i].symbol_ref();
        if (symbol == nullptr || *symbol != market) continue;
        const model::EventKind kind = events[i].kind();
        if (kind == model::EventKind::Trade) ++out.trades;
        if (kind == model::EventKind::BookSnapshot || kind == model::EventKind::BookDelta) {
            if (!started) out.starts_whole = kind == model::EventKind::BookSnapshot;
            started = true;
            out.book.apply(events[i]);
        }
    }
    return out;
}

// BTC/USD and BTC/USDC held at once, the second added once the first streams: the venue's one
// BTC-USD product serves both, each event once under each name, each name's book from its own
// snapshot on and the venue's book level by level; the product is subscribed once a channel.
// Leaving one name keeps the product for the other.
TEST(CoinbaseSimulated, BothNamesOfAProductGetEachEventOnceAndAWholeBook) {
    auto tally = std::make_shared<Tally>();
    CoinbaseVenue model(tally);
    exchanges::testing::VenueRun run(model, coinbase_rules(), coinbase_sessions(tally).build, 250);
    const model::Symbol usd{"BTC", "USD"}, usdc{"BTC", "USDC"};
    Exchange& adapter = run.add_adapter();
    run.subscribe(adapter, {usd});
    ASSERT_TRUE(run.run_until_converged(20'000));
    const size_t from = run.events().size();
    ASSERT_TRUE(adapter.subscribe_trades(usdc));
    ASSERT_TRUE(adapter.subscribe_order_book(usdc));
    ASSERT_TRUE(adapter.subscribe_ticker(usdc));
    run.run_for(5'000);
    const NamedEvents of_usd = named(run.events(), from, usd), of_usdc = named(run.events(), from, usdc);
    EXPECT_GT(of_usdc.trades, 0u);
    EXPECT_EQ(of_usdc.trades, of_usd.trades);
    EXPECT_TRUE(of_usdc.starts_whole);
    EXPECT_EQ(of_usdc.book.snapshots, 1u);
    EXPECT_EQ(of_usdc.book.bids, (exchanges::testing::side_values<std::greater<>>(model.bids(usdc))));
    EXPECT_EQ(of_usdc.book.asks, (exchanges::testing::side_values<std::less<model::Decimal>>(model.asks(usdc))));
    run.expect_sound();  // BTC/USD's own book and trades, re-based by the snapshot asked for BTC/USDC
    const SimSession& session = *run.venue().sessions().front();
    size_t requests = 0;
    for (const auto& [time, text] : session.from_client) requests += model.kind(text) == TextKind::Request;
    EXPECT_EQ(requests, 6u);  // heartbeats, three channels, and the book asked again: unsubscribed, subscribed
    EXPECT_EQ(tally->book_subscriptions, 2u);

    // BTC/USD left: BTC/USDC keeps the product and its every event; BTC/USD gets none.
    run.unsubscribe(adapter, usd);
    const size_t after = run.events().size();
    run.run_for(2'000);
    EXPECT_EQ(session.channels.size(), 3u);
    EXPECT_EQ(named(run.events(), after, usd).trades, 0u);
    EXPECT_GT(named(run.events(), after, usdc).trades, 0u);
    EXPECT_EQ(tally->errors, 0u);
}

}  // namespace coinbase_simulated_test
}  // namespace tarvex::exchanges::coinbase
