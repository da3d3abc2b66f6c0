// The simulated venue against an adapter of its own: a venue whose requests name channels
// ("sub trades:A,B"), whose every book message is the whole book, and which closes a connection
// that sends more than two texts a second. An adapter that sends every text through its stream's
// budget goes through every session without a close, and one without a budget does not.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "support/simulated_venue.hpp"
#include "tarvex/exchanges/public_stream.hpp"

namespace tarvex::exchanges {
namespace simulated_venue_test {

using testing::BookSideTexts;
using testing::SimSession;
using testing::SimVenue;
using testing::TextKind;

// "trades M0" and "book M0" are the channels; a trade text is "trade M0 <n>", a book text
// "book M0 <n>" whose n is the book's one bid size.
class ToyVenue final : public testing::VenueModel {
public:
    // Only the two channel requests count as requests. "unsub " needs its own test because it does
    // not begin with "sub ".
    TextKind kind(std::string_view text) const override {
        return text.starts_with("sub ") || text.starts_with("unsub ") ? TextKind::Request : TextKind::Other;
    }
    void take(SimSession& session, std::string_view text, uint64_t now_ms) override {
        const bool subscribe = text.starts_with("sub ");
        // The length removed matches the prefix found, 4 for "sub " and 6 for "unsub ", so the
        // text now starts at the channel group.
        text.remove_prefix(subscribe ? 4 : 6);
        const std::string group(text.substr(0, text.find(':')));
        std::string_view parts = text.substr(text.find(':') + 1);
        while (!parts.empty()) {
            const std::string market(parts.substr(0, parts.find(',')));
            // The extra 1 drops the comma, and the last market has none, so the length is capped
            // by what is left. With "A,B" the first pass removes 2 and leaves "B"; the second
            // removes min(1, 2) = 1 and ends the loop.
            parts.remove_prefix(std::min(parts.size(), market.size() + 1));
            // The key must be spelled as step() and book_key() spell it, for example "book M0", or
            // pushes would not find the subscriber.
            const std::string key = group + " " + market;
            if (!subscribe) {
                session.channels.erase(key);
                continue;
            }
            session.channels[key] = market + "/USDT";
            // A book subscriber gets the whole current book at once instead of waiting for the
            // next step; a trades subscriber gets nothing until a trade happens.
            if (group == "book") session.push(book_text(market), now_ms);
        }
    }
    void step(SimVenue& venue, uint64_t) override {
        ++step_;
        // Only markets with a subscriber move: the others are not watched.
        std::set<std::string> watched;
        // The set collapses sessions and channels to market names: a market held on both "trades
        // M0" and "book M0" appears once, so its size grows by one per step and not by two.
        for (const auto& session : venue.sessions())
            if (session->open)
                for (const auto& [key, market] : session->channels) watched.insert(key.substr(key.find(' ') + 1));
        for (const std::string& market : watched) {
            // The size changes before the book text is built, so the text pushed below and a later
            // bids() call both read the new value. A market missing from list() makes at() throw
            // here.
            ++sizes_.at(market);
            venue.push_to_channel("trades " + market, "trade " + market + " " + std::to_string(step_));
            venue.push_to_channel("book " + market, book_text(market));
        }
    }
    BookSideTexts bids(const model::Symbol& market) const override {
        // Reads the same map as book_text(), so the expected side follows the texts the venue
        // sends. The price stays 100, the one the adapter puts in its snapshots.
        return {{"100", std::to_string(sizes_.at(market.base))}};
    }
    BookSideTexts asks(const model::Symbol&) const override { return {}; }
    std::optional<model::Symbol> trade_of(std::string_view text) const override {
        if (!text.starts_with("trade ")) return std::nullopt;
        text.remove_prefix(6);
        return model::Symbol{std::string(text.substr(0, text.find(' '))), "USDT"};
    }
    std::string book_key(const model::Symbol& market) const override { return "book " + market.base; }
    // Has the shape of a book text, but "x" stands where the size should be, so the adapter finds
    // the market and then drops the text when the size fails to parse.
    std::string refused_book_text(const model::Symbol& market) const override { return "book " + market.base + " x"; }
    // Without any space there is not even a market to read, so the adapter drops it before parsing
    // a size.
    std::string unreadable_book_text() const override { return "book"; }

    // Must run before any book is subscribed or stepped, since the other methods look sizes up
    // with at(), which throws on an unknown market. Every size starts at 1.
    void list(size_t count) {
        for (const model::Symbol& market : testing::VenueRun::markets(count)) sizes_[market.base] = 1;
        sizes_["KEPT"] = 1;
    }

private:
    std::string book_text(const std::string& market) const { return "book " + market + " " + std::to_string(sizes_.at(market)); }

    std::map<std::string, uint64_t> sizes_;
    // Counts the steps and doubles as the size in each trade text, so all trades of one step carry
    // the same number and later steps carry larger ones.
    uint64_t step_ = 0;
};

// Decodes the toy venue's texts; every text leaves through its stream.
class ToyAdapter final : public Exchange {
public:
    ToyAdapter(SimVenue& venue, testing::SimClock& clock, StreamConduct conduct)
        : connector_(venue.connector()),
          stream_("wss://toy", clock.wall(), {conduct, write, {}, {}, {}, {}}) {}

    std::expected<model::Ticker, model::ExchangeError> ticker(const model::Symbol&) override { return refused<model::Ticker>(); }
    std::expected<std::vector<model::Candle>, model::ExchangeError> candles(const model::Symbol&, std::string_view,
                                                                  uint32_t) override {
        return refused<std::vector<model::Candle>>();
    }
    std::expected<model::OrderBookSnapshot, model::ExchangeError> order_book(const model::Symbol&, uint32_t) override {
        return refused<model::OrderBookSnapshot>();
    }
    std::expected<void, model::ExchangeError> subscribe_trades(const model::Symbol& s) override { return join("trades", s); }
    std::expected<void, model::ExchangeError> subscribe_order_book(const model::Symbol& s) override { return join("book", s); }
    // Reports success without sending a text, as the toy venue has no ticker channel.
    std::expected<void, model::ExchangeError> subscribe_ticker(const model::Symbol&) override { return {}; }
    void unsubscribe(const model::Symbol& s) override { stream_.unsubscribe(s); }
    std::vector<model::Event> poll_events() override {
        std::vector<model::Event> events;
        stream_.drain([&](const std::string& text) {
            // In "book M0 3" the spaces are at 4 and 7, giving market "M0" and size "3". A text
            // with fewer than two spaces is skipped without an event.
            const size_t first = text.find(' ');
            const size_t second = text.find(' ', first + 1);
            if (first == std::string::npos || second == std::string::npos) return;
            model::Symbol market{text.substr(first + 1, second - first - 1), "USDT"};
            auto size = model::Decimal::parse(text.substr(second + 1));
            if (!size) return;
            if (text.starts_with("trade ")) {
                events.push_back(model::Event{model::TradePrint{market, *model::Decimal::parse("100"), *size, model::Side::Buy, 0}});
            } else {
                // Each book text is the whole book, so it becomes a full snapshot with one bid and
                // no asks, and no earlier state has to be kept or merged.
                events.push_back(model::Event{
                    model::OrderBookSnapshot{market, 0, {{*model::Decimal::parse("100"), *size}}, {}, 0}});
            }
        });
        // Runs after the drain and appends to the same vector, so events from texts already
        // received come before whatever supervision adds.
        stream_.supervise(connector_.get(), events);
        return events;
    }
    std::expected<model::Order, model::ExchangeError> place_order(const OrderRequest&) override { return refused<model::Order>(); }
    std::expected<void, model::ExchangeError> cancel_order(const model::Symbol&, std::string_view) override {
        return refused<void>();
    }
    std::expected<model::Order, model::ExchangeError> query_order(const model::Symbol&, std::string_view) override {
        return refused<model::Order>();
    }
    std::expected<std::vector<model::Order>, model::ExchangeError> open_orders(const std::optional<model::Symbol>&) override {
        return refused<std::vector<model::Order>>();
    }
    std::expected<std::vector<model::Balance>, model::ExchangeError> balances() override {
        return refused<std::vector<model::Balance>>();
    }
    std::string_view name() const override { return "toy"; }

private:
    template <class T>
    static std::expected<T, model::ExchangeError> refused() {
        // Every call outside the public streams ends here with the same error; the toy venue
        // serves streams only.
        return std::unexpected(model::ExchangeError::not_connected());
    }
    static std::expected<std::string, model::ExchangeError> write(StreamOp op, std::span<const StreamChannel> channels, uint64_t) {
        // The group is taken from the first channel alone, so a call must pass at least one
        // channel and all of them must share a group.
        std::string text = (op == StreamOp::Subscribe ? "sub " : "unsub ") + channels.front().group + ":";
        // The address comparison picks out the first element, which gets no comma: parts A and B
        // in group trades give "sub trades:A,B", the form take() splits again.
        for (const StreamChannel& channel : channels) text += (&channel == channels.data() ? "" : ",") + channel.part;
        return text;
    }
    std::expected<void, model::ExchangeError> join(std::string group, const model::Symbol& market) {
        // Only the base goes into the request, and take() and poll_events() both add USDT back, so
        // this adapter works for USDT markets alone.
        return stream_.subscribe(connector_.get(), StreamChannel{std::move(group), market.base, market});
    }

    // Owned here and lent to the stream as a raw pointer on each call. Declared before the stream,
    // it is also destroyed after it.
    std::unique_ptr<net::WsConnector> connector_;
    PublicStream stream_;
};

constexpr TextWindow toy_limit[] = {{2, 1'000}};
// Half of what the venue allows in the same 1,000 ms, which leaves room for one more text before
// the limit is reached.
constexpr TextWindow toy_budget[] = {{1, 1'000}};

testing::VenueSessions toy_sessions(StreamConduct conduct) {
    return testing::VenueSessions{
        [] {
            auto venue = std::make_unique<ToyVenue>();
            // Covers the largest count used below, the 400 of the unsubscribe session; asking for
            // more markets than are listed would make the size lookup throw. Each call builds a
            // new venue, so sizes start at 1 again.
            venue->list(400);
            return venue;
        },
        testing::VenueRules{{toy_limit[0]}, testing::Excess::Close, std::nullopt},
        [conduct](SimVenue& venue, testing::SimClock& clock) -> std::unique_ptr<Exchange> {
            return std::make_unique<ToyAdapter>(venue, clock, conduct);
        }};
}

TEST(SimulatedVenue, AnAdapterWithinTheVenuesBudgetGoesThroughEverySession) {
    const auto sessions = toy_sessions({toy_budget, 0, 100});
    for (size_t count : {1, 2, 5, 20, 40}) EXPECT_LE(sessions.cold_start(count), 20'000u) << count;
    sessions.venue_close(20);
    sessions.unreadable_book_text(20);
    sessions.refused_books_for_an_hour(5);
    sessions.unsubscribe_one_after_another(400);
    sessions.quiet_connection(5, 600'000);
}

// Two markets with two channels each make four subscribe calls with no poll between them, against
// a limit of two texts per second. The results are ignored because the close is what is checked,
// and it must be counted exactly once.
TEST(SimulatedVenue, AnAdapterWithoutABudgetIsClosedForItsRate) {
    ToyVenue model;
    // The markets must be listed before the loop, since subscribing to a book makes the venue read
    // its size immediately.
    model.list(2);
    const auto sessions = toy_sessions({});
    testing::VenueRun run(model, sessions.rules, sessions.build);
    Exchange& adapter = run.add_adapter();
    for (const model::Symbol& market : testing::VenueRun::markets(2)) {
        (void)adapter.subscribe_trades(market);
        (void)adapter.subscribe_order_book(market);
    }
    EXPECT_EQ(run.venue().rate_closes, 1u);
}

}  // namespace simulated_venue_test
}  // namespace tarvex::exchanges
