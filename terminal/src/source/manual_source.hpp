#pragma once
// Carries the events a host injects with Feed until the next Tick drains them.
#include <deque>
#include <set>

#include "tarvex/terminal/source.hpp"

namespace tarvex::terminal {

class ManualSource final : public Source {
public:
    explicit ManualSource(SourceId id) : id_(id) {}

    SourceId id() const override { return id_; }
    SourceKind kind() const override { return SourceKind::Manual; }
    std::expected<void, model::TerminalError> subscribe(const model::Symbol& symbol) override;
    void unsubscribe(const model::Symbol& symbol) override;
    void poll(std::vector<MarketEvent>& items) override;
    FeedOutcome feed(model::Symbol symbol, model::Event event) override;

    size_t waiting() const { return queue_.size(); }

private:
    // Every queued pair belongs to a tracked market: feed checks it, unsubscribe purges.
    std::deque<MarketEvent> queue_;
    std::set<model::Symbol> tracked_;
    SourceId id_;
};

}  // namespace tarvex::terminal
