/*
 * Stands in for a venue adapter without any network: a test fills in the script fields, lets a
 * source call the exchange, then reads the recorded calls. Polls are used up one batch at a time,
 * whereas the candle reply and the refusals stay in force until the test changes them. The stream
 * adapter also holds one of these to answer the REST and trading calls it does not model.
 */
#pragma once
// An Exchange whose polls, candles and subscription answers a test scripts, and which remembers
// how the live source called it. Signed trading is never called by a source and always refuses.
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "tarvex/exchanges/credentials.hpp"
#include "tarvex/exchanges/exchange.hpp"

namespace tarvex::terminal::testing {

class ScriptedExchange final : public exchanges::Exchange {
public:
    template <class T>
    using Result = std::expected<T, model::ExchangeError>;

    // The interval arrives as a view and is stored as a string, so the record stays valid after
    // the call returns.
    struct CandlesCall {
        model::Symbol symbol;
        std::string interval;
        uint32_t limit;
    };

    // The script.
    std::deque<std::vector<model::Event>> polls;  // one batch per poll_events, then none
    // The default is a successful but empty answer; a test can assign candles or an error instead.
    Result<std::vector<model::Candle>> candle_reply = std::vector<model::Candle>{};
    // Each channel has its own refusal, so a test can fail one subscription and let the others
    // through.
    std::optional<model::ExchangeError> refuse_trades;
    std::optional<model::ExchangeError> refuse_order_book;
    std::optional<model::ExchangeError> refuse_ticker;

    // What the source asked, subscriptions as "trades BTC/USDT", "order_book ...", "ticker ...".
    std::vector<std::string> subscriptions;
    std::vector<CandlesCall> candles_calls;
    size_t poll_count = 0;

    // Ticker and order book requests have no script and leave no record; they fail as not
    // connected.
    Result<model::Ticker> ticker(const model::Symbol&) override {
        return std::unexpected(model::ExchangeError::not_connected());
    }
    Result<std::vector<model::Candle>> candles(const model::Symbol& symbol, std::string_view interval,
                                                    uint32_t limit) override {
        // The call is recorded before the reply is returned, so requests answered with an error
        // are listed too.
        candles_calls.push_back({symbol, std::string(interval), limit});
        return candle_reply;
    }
    Result<model::OrderBookSnapshot> order_book(const model::Symbol&, uint32_t) override {
        return std::unexpected(model::ExchangeError::not_connected());
    }
    Result<void> subscribe_trades(const model::Symbol& symbol) override {
        return answer("trades", symbol, refuse_trades);
    }
    Result<void> subscribe_order_book(const model::Symbol& symbol) override {
        return answer("order_book", symbol, refuse_order_book);
    }
    Result<void> subscribe_ticker(const model::Symbol& symbol) override {
        return answer("ticker", symbol, refuse_ticker);
    }
    void unsubscribe(const model::Symbol& symbol) override {
        // Unsubscriptions share the list with subscriptions, which lets a test check the order
        // between them. They cannot be refused.
        subscriptions.push_back("unsubscribe " + symbol.base + "/" + symbol.quote);
    }
    std::vector<model::Event> poll_events() override {
        // Counted before the script is checked, so polls that return nothing are included.
        ++poll_count;
        if (polls.empty()) return {};
        // The batch is moved out before pop_front destroys the element it came from. An empty
        // batch in the script still uses up one poll.
        auto batch = std::move(polls.front());
        polls.pop_front();
        return batch;
    }

    Result<model::Order> place_order(const exchanges::OrderRequest&) override { return refused<model::Order>(); }
    Result<void> cancel_order(const model::Symbol&, std::string_view) override { return refused<void>(); }
    Result<model::Order> query_order(const model::Symbol&, std::string_view) override {
        return refused<model::Order>();
    }
    Result<std::vector<model::Order>> open_orders(const std::optional<model::Symbol>&) override {
        return refused<std::vector<model::Order>>();
    }
    Result<std::vector<model::Balance>> balances() override { return refused<std::vector<model::Balance>>(); }

    std::string_view name() const override { return "scripted"; }

private:
    // A refused subscription is not counted as sent.
    Result<void> answer(std::string_view channel, const model::Symbol& symbol,
                        const std::optional<model::ExchangeError>& refusal) {
        // The refusal is copied, not consumed, so repeated attempts fail the same way until the
        // test resets it.
        if (refusal) return std::unexpected(*refusal);
        subscriptions.push_back(std::string(channel) + " " + symbol.base + "/" + symbol.quote);
        return {};
    }
    // One template serves the different return types of the trading calls, including void, because
    // std::unexpected converts to any expected with the same error type.
    template <class T>
    static Result<T> refused() {
        return std::unexpected(model::ExchangeError::invalid_credentials(exchanges::credentials_required));
    }
};

}  // namespace tarvex::terminal::testing
