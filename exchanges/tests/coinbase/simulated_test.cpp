// The Coinbase adapter against a simulated Advanced Trade stream that applies what the venue
// documents: a connection that sends no subscription within 5 s is closed; a channel that gets
// no update for 60 s is closed unless the connection subscribed "heartbeats"; 8 connection
// attempts a second per address; 8 unauthenticated texts a second per address, counted over
// every connection the address opens, each beyond them refused with an "error" that speaks of the
// rate; no rate of texts that carry a token; at most 20 level2 products on one connection, a
// request beyond them refused whole with "too many L2 streams", the connection kept. Every
// message the venue pushes is numbered in its connection's "sequence_num", heartbeats included,
// every request is answered with the connection's "subscriptions", and every subscription of a
// book with its whole book. The adapter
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
            served.insert(product.as_text());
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
    std::optional<model::Symbol> trade_of(std::string_view text) const override {
        if (!text.starts_with(R"({"channel":"market_trades")")) return std::nullopt;
        constexpr std::string_view at = R"("product_id":")";
        const size_t start = text.find(at) + at.size();
        return coinbase_symbol_from_product(text.substr(start, text.find('"', start) - start));
    }
    std::string book_key(const model::Symbol& market) const override { return "level2 " + coinbase_product_id(market); }
    // Written without a place in the count, as the harness pushes it beside the venue's own.
    std::string refused_book_text(const model::Symbol& market) const override {
        return R"({"channel":"l2_data","client_id":"","timestamp":"2023-02-09T20:32:50.714964855Z","events":[{"type":"update","product_id":")" +
               coinbase_product_id(market) +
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
        const auto found = books_.find(coinbase_product_id(market));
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
// hold the 40 books; without one, a joined request refused is halved, which may take one more.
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
            EXPECT_LE(tally->connections, 4u);
        }
    }
}

}  // namespace coinbase_simulated_test
}  // namespace tarvex::exchanges::coinbase
