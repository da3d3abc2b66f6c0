#pragma once
// A terminal with a live source over a venue adapter at the loopback venue, through the real
// transports: the adapter is wrapped so the test sees every event its polls returned, the
// connection events the live source consumes among them.
#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "source/live_source.hpp"
#include "support/loopback_venue.hpp"
#include "support/terminal_fixture.hpp"
#include "tarvex/net/testing/ws_wait.hpp"

namespace tarvex::terminal::testing {

// Passes every call to the adapter and keeps what each poll returned.
class RecordingExchange final : public exchanges::Exchange {
public:

    RecordingExchange(std::unique_ptr<exchanges::Exchange> inner, std::vector<model::Event>& seen)
        : inner_(std::move(inner)), seen_(seen) {}

    std::expected<model::Ticker, model::ExchangeError> ticker(const model::Symbol& s) override { return inner_->ticker(s); }
    std::expected<std::vector<model::Candle>, model::ExchangeError> candles(const model::Symbol& s, std::string_view interval,
                                                                  uint32_t limit) override {
        return inner_->candles(s, interval, limit);
    }
    std::expected<model::OrderBookSnapshot, model::ExchangeError> order_book(const model::Symbol& s, uint32_t depth) override {
        return inner_->order_book(s, depth);
    }
    std::expected<void, model::ExchangeError> subscribe_trades(const model::Symbol& s) override { return inner_->subscribe_trades(s); }
    std::expected<void, model::ExchangeError> subscribe_order_book(const model::Symbol& s) override {
        return inner_->subscribe_order_book(s);
    }
    std::expected<void, model::ExchangeError> subscribe_ticker(const model::Symbol& s) override { return inner_->subscribe_ticker(s); }
    void unsubscribe(const model::Symbol& s) override { inner_->unsubscribe(s); }
    std::vector<model::Event> poll_events() override {
        std::vector<model::Event> events = inner_->poll_events();
        seen_.insert(seen_.end(), events.begin(), events.end());
        return events;
    }
    std::expected<model::Order, model::ExchangeError> place_order(const exchanges::OrderRequest& r) override {
        return inner_->place_order(r);
    }
    std::expected<void, model::ExchangeError> cancel_order(const model::Symbol& s, std::string_view id) override {
        return inner_->cancel_order(s, id);
    }
    std::expected<model::Order, model::ExchangeError> query_order(const model::Symbol& s, std::string_view id) override {
        return inner_->query_order(s, id);
    }
    std::expected<std::vector<model::Order>, model::ExchangeError> open_orders(const std::optional<model::Symbol>& s) override {
        return inner_->open_orders(s);
    }
    std::expected<std::vector<model::Balance>, model::ExchangeError> balances() override { return inner_->balances(); }
    std::string_view name() const override { return inner_->name(); }

private:
    std::unique_ptr<exchanges::Exchange> inner_;
    std::vector<model::Event>& seen_;
};

class LoopbackLiveFixture : public TerminalFixture {
protected:
    // Adds a live source over `adapter` with the next id.
    void add_live(std::unique_ptr<exchanges::Exchange> adapter) {
        source_ = terminal->next_source_id++;
        terminal->sources.push_back(
            std::make_unique<LiveSource>(source_, std::make_unique<RecordingExchange>(std::move(adapter), seen_)));
    }

    // The terminal and its adapter go before the venue they talk to.
    void TearDown() override { terminal.reset(); }

    // Ticks until `done` holds, or for as long as the other waits of the tests allow: a loaded
    // machine running the sanitizers may take seconds over a handshake.
    template <class Done>
    bool tick_until(Done done) {
        return net::testing::eventually([&] {
            ok(R"({"type":"Tick"})");
            return done();
        });
    }

    std::vector<std::string> tape_prices(const model::Symbol& market) const {
        std::vector<std::string> prices;
        const SymbolState* s = state(source_, market);
        for (size_t i = 0; s != nullptr && i < s->tape.size(); ++i) prices.push_back(s->tape[i].price.to_string());
        return prices;
    }

    // After the venue dropped the stream: the source saw the drop, then the repair, and the new
    // connection, upgraded at `path` like the first, was sent `texts` again in order.
    void expect_repaired(const std::vector<net::testing::ReceivedFrame>& texts, const std::string& path) {
        expect_repaired(texts, std::vector<std::string>{path, path});
    }
    // The same where each connection is upgraded at a target of its own (`targets`, in order).
    void expect_repaired(const std::vector<net::testing::ReceivedFrame>& texts, const std::vector<std::string>& targets) {
        const model::Event disconnected{model::Event::Disconnected{}};
        const model::Event reconnected{model::Event::Reconnected{}};
        ASSERT_TRUE(tick_until([&] { return std::ranges::find(seen_, reconnected) != seen_.end(); }));
        const auto dropped = std::ranges::find(seen_, disconnected);
        ASSERT_NE(dropped, seen_.end());
        EXPECT_EQ(*std::next(dropped), reconnected);
        ASSERT_TRUE(venue_.ws.wait_for_connections(2));
        ASSERT_TRUE(venue_.ws.wait_for_frames(texts.size()));
        EXPECT_EQ(venue_.ws.frames(1), texts);
        EXPECT_EQ(venue_.ws.upgrade_targets(), targets);
    }

    static std::vector<std::pair<std::string, std::string>> side(const BookSide& levels) {
        std::vector<std::pair<std::string, std::string>> out;
        for (const auto& [price, quantity] : levels) out.emplace_back(price.to_string(), quantity.to_string());
        return out;
    }

    exchanges::testing::LoopbackVenue venue_;
    std::vector<model::Event> seen_;
    uint32_t source_ = 0;
};

}  // namespace tarvex::terminal::testing
