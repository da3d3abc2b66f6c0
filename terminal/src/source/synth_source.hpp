#pragma once
// A deterministic random-walk market per subscribed symbol: one trade per market on every poll,
// and a five-level book every eighth poll of a market. The events depend only on the seed and
// on the sequence of subscriptions and polls.
#include <map>
#include <string>

#include "tarvex/terminal/source.hpp"

namespace tarvex::terminal {

class SynthSource final : public Source {
public:
    SynthSource(SourceId id, uint64_t seed) : seed_(seed), id_(id) {}

    SourceId id() const override { return id_; }
    SourceKind kind() const override { return SourceKind::Synth; }
    std::expected<void, model::TerminalError> subscribe(const model::Symbol& symbol) override;
    void unsubscribe(const model::Symbol& symbol) override;
    void poll(std::vector<MarketEvent>& items) override;

private:
    friend struct SynthSourceProbe;  // tests move a price next to the floor

    struct Market {
        model::Symbol symbol;  // as first subscribed under its key
        // The price in hundredths. `at_floor` marks the floor value 1, written as a whole number
        // until the next step gives it two places again.
        int64_t price_cents = 0;
        bool at_floor = false;
        uint64_t rng_state = 0;
        uint64_t polls = 0;  // since the subscription
    };

    void step(Market& market, std::vector<MarketEvent>& items) const;

    uint64_t seed_;
    int64_t clock_ms_ = 0;  // shared by all markets; counts the source's polls in seconds
    // Keyed by "BASE/QUOTE", ordered byte by byte, which is also the order of each poll's items.
    std::map<std::string, Market> markets_;
    SourceId id_;
};

}  // namespace tarvex::terminal
