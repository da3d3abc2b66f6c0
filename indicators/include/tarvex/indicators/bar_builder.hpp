#pragma once
// Alternative bars: bars that close on activity or on price movement rather than on the clock.
// A market state keeps one BarStream per requested bar type; every input record goes to every
// stream, and the stream keeps the newest completed bars. Builders read only the input's candle,
// so bars are made from completed timeframe candles, one candle per input.
//
// How the terminal drives them:
//   build_tracked_bars(config.bars)            at construction (to validate) and per new state
//   for (BarStream& s : state.bar_streams)     on every input, after indicators and profiles
//       s.update(input);
//   s.label, s.bars[0 .. s.bars.size())        what the Bars panel copies, oldest first
#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tarvex/indicators/indicator_input.hpp"
#include "tarvex/indicators/ring.hpp"
#include "tarvex/model/indicator_spec.hpp"
#include "tarvex/model/terminal_error.hpp"

namespace tarvex::indicators {

// One completed alternative bar. Frames write "open", "high", "low", "close", "direction" and,
// only when present, "volume".
struct Bar {
    std::optional<double> volume;  // summed candle volume; only DollarBars, VolumeBars, TickBars
    double open = 0.0;
    double high = 0.0;
    double low = 0.0;
    double close = 0.0;
    int8_t direction = 0;  // +1 or -1, by the rule of the kind

    friend bool operator==(const Bar&, const Bar&) = default;
};

// How many completed bars a stream keeps; older bars are dropped first.
inline constexpr size_t BAR_STREAM_CAPACITY = 256;

// The names build_bar_builder accepts, exact and case-sensitive, ascending by byte value (the
// ListIndicators reply shows them with their example parameters from catalogue.hpp's bar_types()).
inline constexpr std::array<std::string_view, 10> BAR_TYPE_NAMES = {
    "DollarBars", "ImbalanceBars", "KagiBars", "PointAndFigureBars", "RangeBars",
    "RenkoBars", "RunBars", "ThreeLineBreakBars", "TickBars", "VolumeBars",
};

class BarBuilder {
public:
    virtual ~BarBuilder() = default;

    // Folds the input's candle into the state and appends the bars it completed to `bars`, in
    // completion order, dropping the oldest bar whenever `bars` is full. An input without a
    // candle changes nothing. When one candle completes more bars than `bars` can hold, only the
    // newest are computed: `bars` and the state end as if every bar had been appended.
    virtual void push(const IndicatorInput& input, Ring<Bar>& bars) = 0;
};

using BarBuilderBox = std::unique_ptr<BarBuilder>;

// The bars one input completes, as a list in completion order (the newest BAR_STREAM_CAPACITY
// of them). A convenience for one-off callers and tests; streams append in place.
std::vector<Bar> push_bars(BarBuilder& builder, const IndicatorInput& input);

// One requested bar stream of a market state.
struct BarStream {
    std::string label;                     // indicator_label of its IndicatorSpec, e.g. "RenkoBars(2)"
    Ring<Bar> bars{BAR_STREAM_CAPACITY};  // newest completed bars, oldest first
    BarBuilderBox builder;

    // One input: the bars it completes are appended, the oldest dropped beyond 256. Never
    // allocates.
    void update(const IndicatorInput& input) { builder->push(input, bars); }
};

// A builder from a bar type name and its positional parameters (further parameters ignored).
// Failures are TerminalError::Config with the text read after "invalid config: ":
// "unknown bar type: {kind}", the parameter readers' texts, or "{kind}: {IndicatorError}" such
// as "RenkoBars: invalid period: box_size must be finite and positive".
std::expected<BarBuilderBox, model::TerminalError> create_bar_builder(std::string_view kind,
                                                                     std::span<const double> params);

// The stream of one spec: its label first, then the builder, with an empty 256-bar buffer. A
// reference, when given, shows only in the label.
std::expected<BarStream, model::TerminalError> build_bar_builder(const model::IndicatorSpec& spec);

// One stream per IndicatorSpec, in order; the first failing one ends the work.
std::expected<std::vector<BarStream>, model::TerminalError> build_tracked_bars(
    std::span<const model::IndicatorSpec> specs);

}  // namespace tarvex::indicators
