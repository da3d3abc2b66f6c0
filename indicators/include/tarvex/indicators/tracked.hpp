#pragma once
// The indicators a market state tracks: each with its label, its latest value and components,
// and a rolling series of recent values for the chart.
#include <cstddef>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tarvex/indicators/indicator.hpp"
#include "tarvex/indicators/ring.hpp"
#include "tarvex/model/indicator_spec.hpp"
#include "tarvex/model/terminal_error.hpp"

namespace tarvex::indicators {

inline constexpr size_t TRACKED_SERIES_CAPACITY = 120;

struct TrackedIndicator {
    std::optional<double> last;
    std::string label;
    std::vector<IndicatorOutput> outputs;  // the components of `last`
    Ring<double> series{TRACKED_SERIES_CAPACITY};  // newest values, oldest first
    IndicatorBox indicator;

    // One input: a new value replaces `last` and `outputs`; from the first value on, every
    // input appends `last` to the series (repeating it when no new value came).
    void update(const IndicatorInput& input);
};

// "Sma(20)", "BollingerBands(20,2.5)", "Beta(30) vs ETH-USDT", "Obv": the kind as written, the
// parameters in plain number form, the reference as written. Never fails.
std::string indicator_label(const model::IndicatorSpec& spec);

// The label, then the factory; the factory's error is returned unchanged.
std::expected<TrackedIndicator, model::TerminalError> build_tracked_indicator(const model::IndicatorSpec& spec);

// One record per IndicatorSpec, in order; the first failing one ends the work.
std::expected<std::vector<TrackedIndicator>, model::TerminalError> build_tracked_indicators(
    std::span<const model::IndicatorSpec> specs);

}  // namespace tarvex::indicators
