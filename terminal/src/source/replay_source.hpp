#pragma once
// Plays back a recorded dataset one event per poll; the only source that can be repositioned.
#include <set>
#include <vector>

#include "tarvex/terminal/source.hpp"

namespace tarvex::terminal {

class ReplaySource final : public Source {
public:
    // `events` are the dataset's events that carry a market, each with that market, in order.
    ReplaySource(SourceId id, std::vector<MarketEvent> events) : events_(std::move(events)), id_(id) {}

    SourceId id() const override { return id_; }
    SourceKind kind() const override { return SourceKind::Replay; }
    std::expected<void, model::TerminalError> subscribe(const model::Symbol& symbol) override;
    void unsubscribe(const model::Symbol& symbol) override;
    void poll(std::vector<MarketEvent>& items) override;
    std::optional<LentItems> seek(uint64_t position) override;
    uint64_t cursor() const override { return cursor_; }
    uint64_t length() const override { return events_.size(); }

private:
    // Fixed at construction and never consumed, so that a seek can return to any earlier point.
    std::vector<MarketEvent> events_;
    std::set<model::Symbol> tracked_;
    uint64_t cursor_ = 0;  // the next stored event to examine; never past the end
    SourceId id_;
};

}  // namespace tarvex::terminal
