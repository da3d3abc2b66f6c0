#pragma once
// Connects the terminal to one venue through that venue's adapter: subscribes markets at the
// venue, hands over the decoded events of the tracked markets on every poll, holds polling back
// with a doubling delay while the venue's stream stays lost, and fetches past candles over REST.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string_view>

#include "tarvex/exchanges/exchange.hpp"
#include "tarvex/exchanges/exchange_error.hpp"
#include "tarvex/model/market_kind.hpp"
#include "tarvex/model/source_spec.hpp"
#include "tarvex/terminal/source.hpp"

namespace tarvex::terminal {

class LiveSource final : public Source {
public:
    using MonotonicClock = std::chrono::steady_clock;
    using Clock = std::function<MonotonicClock::time_point()>;

    // The delay at rest, and the most it grows to.
    static constexpr MonotonicClock::duration rest_backoff = std::chrono::milliseconds(250);
    static constexpr MonotonicClock::duration max_backoff = std::chrono::seconds(30);
    // How long a stream must have lived since it first delivered before it counts as a stream
    // that lives: only then does the delay return to rest, and only the drop of such a stream
    // is repaired without a hold-back. A venue that accepts, delivers and closes at once backs
    // off as if it were out of reach.
    static constexpr MonotonicClock::duration lives_after = std::chrono::seconds(10);

    // The adapter is owned from here on; `clock` is read once per poll.
    LiveSource(SourceId id, std::unique_ptr<exchanges::Exchange> exchange,
               Clock clock = [] { return MonotonicClock::now(); });

    SourceId id() const override { return id_; }
    SourceKind kind() const override { return SourceKind::Live; }
    // Trades, order book, then ticker at the venue; the market is tracked only when all three
    // were accepted.
    std::expected<void, model::TerminalError> subscribe(const model::Symbol& symbol) override;
    // Stops tracking the market and leaves its channels at the venue.
    void unsubscribe(const model::Symbol& symbol) override;
    void poll(std::vector<MarketEvent>& items) override;
    std::vector<model::Candle> backfill(const model::Symbol& symbol, std::string_view interval,
                                             uint64_t count) override;

    // For inspection.
    MonotonicClock::duration backoff() const { return backoff_; }
    std::optional<MonotonicClock::time_point> reconnect_at() const { return reconnect_at_; }
    std::optional<MonotonicClock::time_point> alive_since() const { return alive_since_; }
    bool tracks(const model::Symbol& symbol) const { return tracked_.contains(symbol); }

private:
    void update_backoff(const std::vector<model::Event>& events, MonotonicClock::time_point now);

    std::set<model::Symbol> tracked_;
    std::unique_ptr<exchanges::Exchange> exchange_;
    // Polls before this point leave the adapter alone; none in the resting state.
    std::optional<MonotonicClock::time_point> reconnect_at_;
    MonotonicClock::duration backoff_ = rest_backoff;
    // The poll that first saw a market event since the latest disconnection (or since the
    // start): how long the current stream has been delivering.
    std::optional<MonotonicClock::time_point> alive_since_;
    Clock clock_;
    SourceId id_;
};

// Whether a candle from the venue may seed a market's history: finite prices, a finite volume
// not below zero, and a high and low that enclose the open and the close.
bool usable_backfill_candle(const model::Candle& candle);

// The market kinds this client routes for a venue (lower-cased name), as the venue list admits
// them; a name outside the list is admitted for spot and USD-margined futures, and then fails as
// unknown. Any other pair is refused before the name is looked up, because an adapter handed a
// kind it does not route would send the orders to another market's endpoints.
std::expected<void, model::ExchangeError> admit_market(std::string_view venue, model::MarketKind market);

// A live source for a Live SourceSpec: venue admission, the REST chain, the venue's adapter
// with its stream connector. Opens no connection and sends no request.
std::expected<SourceBox, model::TerminalError> build_live_source(SourceId id, const model::SourceSpec::Live& spec);

}  // namespace tarvex::terminal
