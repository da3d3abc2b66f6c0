#pragma once
// The feed-source interface: every market event reaches the terminal through one of these boxes.
// The terminal owns its sources in the order they were added and calls them only on its own
// thread, one operation at a time.
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "tarvex/model/candle.hpp"
#include "tarvex/model/event.hpp"
#include "tarvex/model/replay_dataset.hpp"
#include "tarvex/model/source_spec.hpp"
#include "tarvex/model/symbol.hpp"
#include "tarvex/model/terminal_error.hpp"

namespace tarvex::terminal {

using SourceId = uint32_t;

// One delivered item: the market and its event. The symbol always equals the one the event
// carries; events without a market never become items.
using model::MarketEvent;

// Items lent by a source: they point into the source's own storage and stay valid until the
// source is next called or released. A seek lends rather than copies because it may hand back
// hundreds of thousands of items that the terminal only reads once.
using LentItems = std::vector<const MarketEvent*>;

// Kind codes, in the order of the SourceSpec variants: 0 live, 1 replay, 2 synthetic, 3 manual.
using model::SourceKind;

// What `feed` did with a handed-over event.
enum class FeedOutcome : uint8_t {
    Accepted,     // queued for the next poll
    NotAccepted,  // this source takes no fed events, or does not track the market
    QueueFull,    // the manual source already holds its maximum of waiting events
};

// The number of events a manual source keeps waiting between two polls.
inline constexpr size_t MANUAL_QUEUE_CAPACITY = 4096;

class Source {
public:
    virtual ~Source() = default;

    virtual SourceId id() const = 0;
    virtual SourceKind kind() const = 0;
    // Starts delivering the market.
    virtual std::expected<void, model::TerminalError> subscribe(const model::Symbol& symbol) = 0;
    // Stops delivering the market; reports nothing.
    virtual void unsubscribe(const model::Symbol& symbol) = 0;
    // Appends the items due now to `items`, in delivery order; never fails. The caller owns the
    // buffer and reuses it from one Tick to the next.
    virtual void poll(std::vector<MarketEvent>& items) = 0;

    // The operations below have a shared refusal that every kind inherits unless it defines them.

    // Repositions a replayable source and lends the tracked items before the new cursor, in
    // stored order; none when the source cannot be repositioned.
    virtual std::optional<LentItems> seek(uint64_t /*position*/) { return std::nullopt; }
    virtual uint64_t cursor() const { return 0; }
    virtual uint64_t length() const { return 0; }
    // Past candles of the market, oldest first; empty when the source has none or fails.
    virtual std::vector<model::Candle> backfill(const model::Symbol& /*symbol*/, std::string_view /*interval*/,
                                                     uint64_t /*count*/) {
        return {};
    }
    // Hands one event over to the source; the symbol is the market the event carries.
    virtual FeedOutcome feed(model::Symbol /*symbol*/, model::Event /*event*/) { return FeedOutcome::NotAccepted; }
};

using SourceBox = std::unique_ptr<Source>;

// Builds the source of one specification in its initial state. On failure nothing of the source
// remains. The SourceSpec is read, not consumed.
std::expected<SourceBox, model::TerminalError> build_source(SourceId id, const model::SourceSpec& spec);

}  // namespace tarvex::terminal
