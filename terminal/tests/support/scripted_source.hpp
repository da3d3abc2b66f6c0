#pragma once
// A Source whose polls, backfill candles and subscription answers are scripted by the test, and
// which remembers how the terminal called it.
#include <deque>
#include <string>
#include <vector>

#include "tarvex/terminal/source.hpp"

namespace tarvex::terminal::testing {

class ScriptedSource final : public Source {
public:
    struct BackfillCall {
        model::Symbol symbol;
        std::string interval;
        uint64_t count;
    };

    explicit ScriptedSource(SourceId id) : id_(id) {}

    SourceId id() const override { return id_; }
    SourceKind kind() const override { return SourceKind::Live; }
    std::expected<void, model::TerminalError> subscribe(const model::Symbol& symbol) override {
        subscribe_calls.push_back(symbol);
        if (refusal) return std::unexpected(*refusal);
        return {};
    }
    void unsubscribe(const model::Symbol& symbol) override { unsubscribe_calls.push_back(symbol); }
    // One scripted batch per poll; nothing once the script has run out.
    void poll(std::vector<MarketEvent>& items) override {
        if (polls.empty()) return;
        for (auto& item : polls.front()) items.push_back(std::move(item));
        polls.pop_front();
    }
    std::vector<model::Candle> backfill(const model::Symbol& symbol, std::string_view interval,
                                             uint64_t count) override {
        backfill_calls.push_back({symbol, std::string(interval), count});
        return candles;
    }

    // The script.
    std::deque<std::vector<MarketEvent>> polls;
    std::vector<model::Candle> candles;
    std::optional<model::TerminalError> refusal;

    // What the terminal asked.
    std::vector<model::Symbol> subscribe_calls;
    std::vector<model::Symbol> unsubscribe_calls;
    std::vector<BackfillCall> backfill_calls;

private:
    SourceId id_;
};

}  // namespace tarvex::terminal::testing
