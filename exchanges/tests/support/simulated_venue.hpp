#pragma once
// A venue that applies what it documents to its clients, on time the test moves: per connection
// it counts the client's texts in the venue's windows and closes or refuses beyond them, per
// address it counts connection attempts and turns away those beyond, and it drops connections the
// venue would drop for silence. What a text means, what the venue pushes and what its books hold
// is the venue's own (a `VenueModel` each venue's tests write); `VenueRun` drives adapters
// against it through the sessions every venue is held to (cold starts, a close, an unreadable
// book text, an hour of refused book messages) and checks that every market ends with its trades
// and its right book with nothing closed or refused for a rate.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/events_book.hpp"
#include "tarvex/exchanges/adapter_setup.hpp"
#include "tarvex/exchanges/exchange.hpp"
#include "tarvex/exchanges/stream_conduct.hpp"
#include "tarvex/net/http.hpp"
#include "tarvex/net/ws_connection.hpp"

namespace tarvex::exchanges::testing {

// The text of `key`'s string member in a text an adapter wrote, none of whose values holds a
// quote: what a simulated venue reads of a request without a reader of its own.
inline std::string text_member(std::string_view text, std::string_view key) {
    const std::string head = "\"" + std::string(key) + "\":\"";
    const size_t at = text.find(head);
    if (at == std::string_view::npos) return {};
    const size_t start = at + head.size();
    return std::string(text.substr(start, text.find('"', start) - start));
}

// Time that moves only when the test says so; adapters read it as their wall clock.
struct SimClock {
    uint64_t now_ms = 1'700'000'000'000;
    WallClock wall() {
        return [this] { return now_ms; };
    }
};

// How the venue counts a client's text.
enum class TextKind : uint8_t {
    Request,    // a subscription or unsubscription (counted by every window)
    KeepAlive,  // a ping of the client's
    Other,      // an answer, a login
};

// What the venue does with a text beyond its limits.
enum class Excess : uint8_t { Close, Refuse };

struct VenueRules {
    std::vector<TextWindow> windows;  // per connection, as the venue documents them
    Excess excess = Excess::Close;
    std::optional<TextWindow> connects;  // attempts per address: every connector of the venue
};

// One connection as the venue sees it.
struct SimSession {
    uint64_t number = 0;  // in the order of connection
    std::string url;
    uint64_t opened_ms = 0;
    bool open = true;
    bool reached = true;    // false: the venue turned the handshake down
    bool delivered = false;
    std::deque<std::string> to_client;
    std::vector<std::pair<uint64_t, std::string>> from_client;  // every text, with its time
    std::vector<uint64_t> pings;  // the times of the client's ping frames
    std::vector<SlidingWindow> windows;
    uint64_t last_from_client_ms = 0;
    uint64_t last_keep_alive_ms = 0;
    uint64_t last_to_client_ms = 0;
    // What the venue holds subscribed on the connection: the model's own key of each channel,
    // with its market as "BASE/QUOTE".
    std::map<std::string, std::string> channels;

    void push(std::string text, uint64_t now_ms) {
        if (!open) return;
        to_client.push_back(std::move(text));
        last_to_client_ms = now_ms;
    }
};

class SimVenue;

// A venue's meaning: what its texts do, what it publishes and what its books hold.
class VenueModel {
public:
    virtual ~VenueModel() = default;
    // How the venue counts `text`, before it takes it.
    virtual TextKind kind(std::string_view text) const = 0;
    // The venue takes a text within its limits: subscribes, unsubscribes, answers.
    virtual void take(SimSession& session, std::string_view text, uint64_t now_ms) = 0;
    // The venue's answer to a text beyond its limits, where it refuses rather than closes.
    virtual std::string refusal(std::string_view text) const {
        (void)text;
        return R"({"error":"too many requests"})";
    }
    // Whether the venue takes a connection to `url` (a token, say).
    virtual bool admits(std::string_view url) const {
        (void)url;
        return true;
    }
    // The venue takes a ping frame of the client's (its stream answers with a pong, which the
    // client drops unseen).
    virtual void take_ping(SimSession& session, uint64_t now_ms) {
        (void)session;
        (void)now_ms;
    }
    // Whether the venue drops the session for silence at `now_ms`.
    virtual bool drops_idle(const SimSession& session, uint64_t now_ms) const {
        (void)session;
        (void)now_ms;
        return false;
    }
    // One step of the market: every market with subscribers trades and changes its book, pushed
    // to the sessions that hold its channels.
    virtual void step(SimVenue& venue, uint64_t now_ms) = 0;
    // A REST request (a book snapshot); 404 for anything the model does not serve.
    virtual net::HttpResponse answer(const net::HttpRequest& request) {
        (void)request;
        return net::HttpResponse{{}, "not served", 404};
    }
    // The venue's whole book of a market now, best first.
    virtual BookSideTexts bids(const model::Symbol& market) const = 0;
    virtual BookSideTexts asks(const model::Symbol& market) const = 0;
    // The market whose trade a pushed text carries (one a text), if it carries one: what the
    // client read of them is what it must show.
    virtual std::optional<model::Symbol> trade_of(std::string_view text) const = 0;
    // The key of the market's book channel in `SimSession::channels`.
    virtual std::string book_key(const model::Symbol& market) const = 0;
    // A book message of the market that the adapter's reader refuses, and a text that leaves
    // every book in doubt (a book message whose market does not read).
    virtual std::string refused_book_text(const model::Symbol& market) const = 0;
    virtual std::string unreadable_book_text() const = 0;
};

// A side of a book by value, whatever digits its levels were written with.
template <class Compare>
std::map<model::Decimal, model::Decimal, Compare> side_values(const BookSideTexts& levels) {
    std::map<model::Decimal, model::Decimal, Compare> side;
    for (const auto& [price, quantity] : levels) side[*model::Decimal::parse(price)] = *model::Decimal::parse(quantity);
    return side;
}

class SimVenue {
public:
    SimVenue(SimClock& clock, VenueModel& model, VenueRules rules) : clock_(clock), model_(model), rules_(std::move(rules)) {
        if (rules_.connects) attempts_ = SlidingWindow(*rules_.connects);
    }

    std::unique_ptr<net::WsConnector> connector();
    std::unique_ptr<net::HttpTransport> transport();
    // An adapter's setup on this venue: its transport, a connector of its own, the venue's clock,
    // `endpoints`, and, where the venue counts them, its connection attempts and unauthenticated
    // texts counted afresh for the run, as the venue list counts them for a process.
    template <class Endpoints>
    AdapterSetup<Endpoints> adapter_setup(Endpoints endpoints = {}, const std::optional<TextWindow>& connects = std::nullopt,
                                          const std::optional<TextWindow>& unauthenticated_texts = std::nullopt) {
        AdapterSetup<Endpoints> setup;
        setup.transport = transport();
        setup.connector = connector();
        setup.clock = [this] { return clock_.now_ms; };
        setup.endpoints = std::move(endpoints);
        if (connects) setup.connects = std::make_shared<AddressBudget>(*connects);
        if (unauthenticated_texts) setup.unauthenticated_texts = std::make_shared<AddressBudget>(*unauthenticated_texts);
        return setup;
    }

    // What the venue does at the end of a step: closes the sessions it drops for silence.
    void watch() {
        for (auto& session : sessions_)
            if (session->open && session->reached && model_.drops_idle(*session, clock_.now_ms)) {
                session->open = false;
                ++idle_closes;
            }
    }
    // The venue ends every open session (a restart of its own).
    void close_all() {
        for (auto& session : sessions_) session->open = false;
    }
    // Pushes `text` to every open session holding a channel under `key`.
    void push_to_channel(const std::string& key, const std::string& text) {
        for (auto& session : sessions_)
            if (session->open && session->channels.contains(key)) session->push(text, clock_.now_ms);
    }
    std::vector<std::shared_ptr<SimSession>>& sessions() { return sessions_; }
    uint64_t now_ms() const { return clock_.now_ms; }

    // A text from the client: counted in the venue's windows, then taken, refused or the
    // connection closed.
    void receive(SimSession& session, std::string_view text) {
        const uint64_t now = clock_.now_ms;
        session.from_client.emplace_back(now, std::string(text));
        session.last_from_client_ms = now;
        const TextKind kind = model_.kind(text);
        if (kind == TextKind::KeepAlive) session.last_keep_alive_ms = now;
        const bool fits = std::ranges::all_of(session.windows, [&](const SlidingWindow& window) {
            return (window.rule().requests_only && kind != TextKind::Request) || window.fits(now);
        });
        for (SlidingWindow& window : session.windows)
            if (!window.rule().requests_only || kind == TextKind::Request) window.spend(now);
        if (!fits) {
            if (rules_.excess == Excess::Close) {
                ++rate_closes;
                session.open = false;
            } else {
                ++rate_refusals;
                session.push(model_.refusal(text), now);
            }
            return;
        }
        model_.take(session, text, now);
    }

    // A ping frame from the client: it keeps the connection as a keep-alive text does, and no
    // window of the venue's counts it.
    void receive_ping(SimSession& session) {
        const uint64_t now = clock_.now_ms;
        session.pings.push_back(now);
        session.last_from_client_ms = session.last_keep_alive_ms = now;
        model_.take_ping(session, now);
    }

    // Whether a connection attempt gets through.
    std::shared_ptr<SimSession> attempt(std::string_view url) {
        auto session = std::make_shared<SimSession>();
        session->number = sessions_.size();
        session->url = std::string(url);
        session->opened_ms = session->last_keep_alive_ms = session->last_from_client_ms = session->last_to_client_ms =
            clock_.now_ms;
        for (const TextWindow& window : rules_.windows) session->windows.emplace_back(window);
        if (rules_.connects) {
            if (!attempts_.fits(clock_.now_ms)) {
                ++refused_connects;
                session->reached = false;
            }
            attempts_.spend(clock_.now_ms);
        }
        if (session->reached && !model_.admits(url)) {
            ++unadmitted_connects;
            session->reached = false;
        }
        sessions_.push_back(session);
        return session;
    }

    // A text the client read: a trade it carries counts for its market.
    void delivered(std::string_view text) {
        if (auto market = model_.trade_of(text)) ++trades_delivered[*market];
    }

    size_t rate_closes = 0;
    size_t rate_refusals = 0;
    size_t refused_connects = 0;
    size_t unadmitted_connects = 0;
    size_t idle_closes = 0;
    std::map<model::Symbol, size_t> trades_delivered;
    std::vector<net::HttpRequest> rest_requests;

private:
    friend class SimTransport;

    SimClock& clock_;
    VenueModel& model_;
    VenueRules rules_;
    SlidingWindow attempts_;
    std::vector<std::shared_ptr<SimSession>> sessions_;
};

class SimConnection final : public net::WsConnection {
public:
    SimConnection(SimVenue& venue, std::shared_ptr<SimSession> session) : venue_(venue), session_(std::move(session)) {}
    ~SimConnection() override { session_->open = false; }

    std::expected<void, model::ExchangeError> send(std::string_view text) override {
        if (!is_open() || !session_->open || !session_->reached) return std::unexpected(model::ExchangeError::not_connected());
        venue_.receive(*session_, text);
        return {};
    }
    std::expected<void, model::ExchangeError> send_ping() override {
        if (!is_open() || !session_->open || !session_->reached) return std::unexpected(model::ExchangeError::not_connected());
        venue_.receive_ping(*session_);
        return {};
    }
    net::WsReceived recv() override {
        if (ended_ || closed_) return std::optional<std::string>{};
        if (!session_->reached) {
            ended_ = true;
            return std::unexpected(model::ExchangeError::network("handshake refused"));
        }
        if (!session_->to_client.empty()) {
            std::string text = std::move(session_->to_client.front());
            session_->to_client.pop_front();
            session_->delivered = true;
            venue_.delivered(text);
            return std::optional<std::string>{std::move(text)};
        }
        if (!session_->open) ended_ = true;
        return std::optional<std::string>{};
    }
    bool is_open() const override { return !ended_ && !closed_; }
    std::expected<void, model::ExchangeError> close() override {
        closed_ = true;
        session_->open = false;
        return {};
    }
    bool has_delivered() const override { return session_->delivered; }

private:
    SimVenue& venue_;
    std::shared_ptr<SimSession> session_;
    bool ended_ = false;
    bool closed_ = false;
};

class SimConnector final : public net::WsConnector {
public:
    explicit SimConnector(SimVenue& venue) : venue_(venue) {}
    std::expected<std::unique_ptr<net::WsConnection>, model::ExchangeError> connect(std::string_view url) override {
        return std::make_unique<SimConnection>(venue_, venue_.attempt(url));
    }

private:
    SimVenue& venue_;
};

class SimTransport final : public net::HttpTransport {
public:
    explicit SimTransport(SimVenue& venue) : venue_(venue) {}
    net::HttpResult execute(const net::HttpRequest& request) const override {
        venue_.rest_requests.push_back(request);
        return venue_.model_.answer(request);
    }

private:
    SimVenue& venue_;
};

inline std::unique_ptr<net::WsConnector> SimVenue::connector() { return std::make_unique<SimConnector>(*this); }
inline std::unique_ptr<net::HttpTransport> SimVenue::transport() { return std::make_unique<SimTransport>(*this); }

// Adapters against a simulated venue, polled as the live source polls them, with what their
// events built: each market's book and trades, and the first time each market held its trades
// and the venue's book.
class VenueRun {
public:
    // Builds an adapter over the venue's transport and a connector of its own, on the run's clock.
    using Build = std::function<std::unique_ptr<Exchange>(SimVenue& venue, SimClock& clock)>;

    VenueRun(VenueModel& model, VenueRules rules, Build build, uint64_t step_ms = 100)
        : model_(model), venue_(clock_, model, std::move(rules)), build_(std::move(build)), step_ms_(step_ms) {}

    // From now on a market holds only once it has had a ticker too.
    void hold_tickers(bool tickers) { tickers_ = tickers; }

    // The markets "M0/USDT" to "M{n-1}/USDT".
    static std::vector<model::Symbol> markets(size_t count) {
        std::vector<model::Symbol> out;
        for (size_t i = 0; i < count; ++i) out.push_back(model::Symbol{"M" + std::to_string(i), "USDT"});
        return out;
    }

    Exchange& add_adapter() {
        adapters_.push_back(build_(venue_, clock_));
        return *adapters_.back();
    }
    // Subscribes every market's trades, book and ticker on the adapter in one tick, as the live
    // source does.
    void subscribe(Exchange& adapter, const std::vector<model::Symbol>& markets) {
        for (const model::Symbol& market : markets) {
            ASSERT_TRUE(adapter.subscribe_trades(market));
            ASSERT_TRUE(adapter.subscribe_order_book(market));
            ASSERT_TRUE(adapter.subscribe_ticker(market));
            held_[market];
        }
    }

    // Leaves the market on the adapter, as the live source's Unsubscribe does; it is no longer
    // held to anything.
    void unsubscribe(Exchange& adapter, const model::Symbol& market) {
        adapter.unsubscribe(market);
        held_.erase(market);
    }

    // One step: the clock moves, the venue's markets move, every adapter is polled, the venue
    // drops what it drops for silence.
    void step() {
        clock_.now_ms += step_ms_;
        if (!quiet_) model_.step(venue_, clock_.now_ms);
        for (auto& adapter : adapters_) take(adapter->poll_events());
        venue_.watch();
        for (auto& [market, held] : held_)
            if (!held.converged_ms && holds(market)) held.converged_ms = clock_.now_ms - start_ms_;
    }
    void run_for(uint64_t ms) {
        for (uint64_t end = clock_.now_ms + ms; clock_.now_ms < end;) step();
    }
    // Steps until every market holds the venue's book and its trades, for at most `ms`.
    bool run_until_converged(uint64_t ms) {
        for (uint64_t end = clock_.now_ms + ms; clock_.now_ms < end;) {
            step();
            if (std::ranges::all_of(held_, [&](const auto& pair) { return holds(pair.first); })) return true;
        }
        return false;
    }
    // While quiet, the venue's markets do not move: nothing is pushed but what the venue answers.
    void set_quiet(bool quiet) { quiet_ = quiet; }
    // From now on each step moves the clock `ms` on.
    void set_step_ms(uint64_t ms) { step_ms_ = ms; }
    void start_timing() {
        start_ms_ = clock_.now_ms;
        for (auto& [market, held] : held_) held.converged_ms.reset();
    }

    // A market holds the venue's book level by level, and every trade of it the adapter read.
    bool holds(const model::Symbol& market) const {
        const auto found = held_.find(market);
        if (found == held_.end()) return false;
        const Held& held = found->second;
        return held.trades > 0 && held.trades == delivered(market) && (!tickers_ || held.tickers > 0) &&
               held.book.bids == side_values<std::greater<>>(model_.bids(market)) &&
               held.book.asks == side_values<std::less<model::Decimal>>(model_.asks(market));
    }
    // What must hold at the end of every session: nothing closed, refused or turned away for a
    // rate, and every market with its trades and the venue's book.
    void expect_sound() const {
        EXPECT_EQ(venue_.rate_closes, 0u);
        EXPECT_EQ(venue_.rate_refusals, 0u);
        EXPECT_EQ(venue_.refused_connects, 0u);
        EXPECT_EQ(venue_.idle_closes, 0u);
        for (const auto& [market, held] : held_) {
            EXPECT_GT(held.trades, 0u) << market.base;
            if (tickers_) {
                EXPECT_GT(held.tickers, 0u) << market.base;
            }
            EXPECT_EQ(held.trades, delivered(market)) << market.base;
            EXPECT_EQ(held.book.bids, side_values<std::greater<>>(model_.bids(market))) << market.base;
            EXPECT_EQ(held.book.asks, side_values<std::less<model::Decimal>>(model_.asks(market))) << market.base;
        }
    }
    // The longest a market took to hold its trades and book since `start_timing`.
    std::optional<uint64_t> slowest_convergence_ms() const {
        uint64_t slowest = 0;
        for (const auto& [market, held] : held_) {
            if (!held.converged_ms) return std::nullopt;
            slowest = std::max(slowest, *held.converged_ms);
        }
        return slowest;
    }

    // Pushes `text` to every open session holding the channel `key`.
    void push(const std::string& key, const std::string& text) { venue_.push_to_channel(key, text); }
    size_t delivered(const model::Symbol& market) const {
        const auto found = venue_.trades_delivered.find(market);
        return found == venue_.trades_delivered.end() ? 0 : found->second;
    }

    SimClock& clock() { return clock_; }
    SimVenue& venue() { return venue_; }
    VenueModel& model() { return model_; }
    const std::vector<model::Event>& events() const { return events_; }
    size_t trades(const model::Symbol& market) const { return held_.at(market).trades; }
    // The tickers the market's events carried, the latest last.
    const std::vector<model::Ticker>& tickers(const model::Symbol& market) const { return held_.at(market).ticker_events; }

private:
    struct Held {
        EventsBook book;
        size_t trades = 0;
        size_t tickers = 0;
        std::vector<model::Ticker> ticker_events;
        std::optional<uint64_t> converged_ms;
    };

    void take(std::vector<model::Event> events) {
        for (model::Event& event : events) {
            if (const model::Symbol* market = event.symbol_ref()) {
                const auto held = held_.find(*market);
                if (held != held_.end()) {
                    held->second.book.apply(event);
                    if (event.kind() == model::EventKind::Trade) ++held->second.trades;
                    if (const auto* ticker = std::get_if<model::Ticker>(&event.value)) {
                        ++held->second.tickers;
                        held->second.ticker_events.push_back(*ticker);
                    }
                }
            }
            events_.push_back(std::move(event));
        }
    }

    SimClock clock_;
    VenueModel& model_;
    SimVenue venue_;
    Build build_;
    uint64_t step_ms_;
    bool quiet_ = false;
    bool tickers_ = false;
    uint64_t start_ms_ = clock_.now_ms;
    std::vector<std::unique_ptr<Exchange>> adapters_;
    std::map<model::Symbol, Held> held_;
    std::vector<model::Event> events_;
};

// The sessions every venue is held to. `make_model` gives a fresh venue for each run.
struct VenueSessions {
    std::function<std::unique_ptr<VenueModel>()> make_model;
    VenueRules rules;
    VenueRun::Build build;
    uint64_t step_ms = 100;
    // Every market must also have had its ticker to hold.
    bool tickers = false;

    // A run of these sessions' venue, rules and adapters.
    std::unique_ptr<VenueRun> run_of(VenueModel& model) const {
        auto made = std::make_unique<VenueRun>(model, rules, build, step_ms);
        made->hold_tickers(tickers);
        return made;
    }

    // `count` markets subscribed in one tick: every one holds its trades and book within 20 s
    // (returned: the slowest, in ms), with nothing refused for a rate.
    uint64_t cold_start(size_t count) const {
        auto model = make_model();
        auto made = run_of(*model);
        VenueRun& run = *made;
        run.subscribe(run.add_adapter(), VenueRun::markets(count));
        EXPECT_TRUE(run.run_until_converged(20'000)) << count << " markets";
        run.run_for(2'000);
        run.expect_sound();
        return run.slowest_convergence_ms().value_or(UINT64_MAX);
    }
    // Cold starts of 1, 2, 5, 20 and 40 markets, each within 20 s; `check`, when given, follows
    // each with its count. The 40 markets' figure is printed under `name`.
    void cold_starts(std::string_view name, const std::function<void(size_t count)>& check = {}) const {
        for (size_t count : {1, 2, 5, 20, 40}) {
            const uint64_t slowest = cold_start(count);
            EXPECT_LE(slowest, 20'000u) << count << " markets";
            if (check) check(count);
            if (count == 40) std::printf("%.*s: 40 markets converged within %llu ms\n", static_cast<int>(name.size()),
                                         name.data(), static_cast<unsigned long long>(slowest));
        }
    }
    // The venue closes every connection with `count` markets subscribed: all of them come back.
    void venue_close(size_t count) const {
        auto model = make_model();
        auto made = run_of(*model);
        VenueRun& run = *made;
        run.subscribe(run.add_adapter(), VenueRun::markets(count));
        ASSERT_TRUE(run.run_until_converged(20'000));
        run.venue().close_all();
        run.run_for(1'000);
        EXPECT_TRUE(run.run_until_converged(60'000));
        run.expect_sound();
    }
    // One text that leaves every book in doubt: every book is repaired.
    void unreadable_book_text(size_t count) const {
        auto model = make_model();
        auto made = run_of(*model);
        VenueRun& run = *made;
        const auto markets = VenueRun::markets(count);
        run.subscribe(run.add_adapter(), markets);
        ASSERT_TRUE(run.run_until_converged(20'000));
        for (auto& session : run.venue().sessions())
            if (session->open && !session->channels.empty()) session->push(model->unreadable_book_text(), run.clock().now_ms);
        run.run_for(1'000);
        EXPECT_TRUE(run.run_until_converged(60'000));
        run.expect_sound();
    }
    // `count` markets subscribed and unsubscribed one after another beside one kept, then the
    // venue closes the connection: only the kept market's channels are restored.
    void unsubscribe_one_after_another(size_t count) const {
        auto model = make_model();
        auto made = run_of(*model);
        VenueRun& run = *made;
        Exchange& adapter = run.add_adapter();
        const model::Symbol kept{"KEPT", "USDT"};
        run.subscribe(adapter, {kept});
        for (const model::Symbol& market : VenueRun::markets(count)) {
            run.subscribe(adapter, {market});
            run.step();
            run.unsubscribe(adapter, market);
            run.step();
        }
        run.run_for(600'000);  // whatever waited for the budget has left
        run.venue().close_all();
        run.run_for(1'000);
        EXPECT_TRUE(run.run_until_converged(60'000));
        run.expect_sound();
        const auto& sessions = run.venue().sessions();
        const auto latest = std::ranges::find_if(sessions.rbegin(), sessions.rend(), [](const auto& s) { return s->open; });
        ASSERT_NE(latest, sessions.rend());
        EXPECT_FALSE((*latest)->channels.empty());
        for (const auto& [key, market] : (*latest)->channels) EXPECT_EQ(market, "KEPT/USDT") << key;
    }
    // The markets fall quiet for `ms`: the connection stays open on the keep-alives alone, and
    // neither they nor their answers lead to a repair (no request, no REST book, no new
    // connection); then the markets move again and every market holds.
    void quiet_connection(size_t count, uint64_t ms) const {
        auto model = make_model();
        auto made = run_of(*model);
        VenueRun& run = *made;
        run.subscribe(run.add_adapter(), VenueRun::markets(count));
        ASSERT_TRUE(run.run_until_converged(20'000));
        run.run_for(2'000);  // whatever the start left waiting has gone
        auto& venue = run.venue();
        const size_t sessions = venue.sessions().size();
        const size_t rest = venue.rest_requests.size();
        size_t requests_before = 0;
        for (const auto& session : venue.sessions())
            for (const auto& [time, text] : session->from_client) requests_before += model->kind(text) == TextKind::Request;
        const size_t events_before = run.events().size();
        run.set_quiet(true);
        run.run_for(ms);
        run.set_quiet(false);
        EXPECT_EQ(venue.sessions().size(), sessions);
        EXPECT_EQ(venue.rest_requests.size(), rest);
        size_t requests_after = 0;
        for (const auto& session : venue.sessions())
            for (const auto& [time, text] : session->from_client) requests_after += model->kind(text) == TextKind::Request;
        EXPECT_EQ(requests_after, requests_before);
        for (size_t i = events_before; i < run.events().size(); ++i) {
            EXPECT_NE(run.events()[i].kind(), model::EventKind::Disconnected);
            EXPECT_NE(run.events()[i].kind(), model::EventKind::Reconnected);
        }
        EXPECT_TRUE(run.run_until_converged(20'000));
        run.expect_sound();
    }
    // A refused book message on `count` markets every 2 s for an hour: the repairs stay within
    // the venue's limits all along, and every book ends right. The hour is polled every
    // `hour_step_ms`, as a host ticking at that rate polls, which keeps it cheap.
    void refused_books_for_an_hour(size_t count, uint64_t hour_step_ms = 500) const {
        auto model = make_model();
        auto made = run_of(*model);
        VenueRun& run = *made;
        const auto markets = VenueRun::markets(count);
        run.subscribe(run.add_adapter(), markets);
        ASSERT_TRUE(run.run_until_converged(20'000));
        const uint64_t end = run.clock().now_ms + 3'600'000;
        uint64_t next_refusal = run.clock().now_ms;
        run.set_step_ms(hour_step_ms);
        while (run.clock().now_ms < end) {
            if (run.clock().now_ms >= next_refusal) {
                for (const model::Symbol& market : markets)
                    run.push(model->book_key(market), model->refused_book_text(market));
                next_refusal += 2'000;
            }
            run.step();
        }
        run.set_step_ms(step_ms);
        EXPECT_TRUE(run.run_until_converged(120'000));
        run.expect_sound();
    }
};

}  // namespace tarvex::exchanges::testing
