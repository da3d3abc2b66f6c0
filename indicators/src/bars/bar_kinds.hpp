#pragma once
// The constructors of the ten bar builders, one file each. They check their own parameters;
// the factory reads the parameters and puts the kind name before a refusal.
#include <cstdint>
#include <expected>
#include <limits>
#include <string_view>

#include "tarvex/indicators/bar_builder.hpp"
#include "tarvex/indicators/indicator_error.hpp"

namespace tarvex::indicators::bars {

using BuilderResult = std::expected<BarBuilderBox, IndicatorError>;

// Activity bars: whole candles are folded into a forming bar until a threshold is met.
BuilderResult make_dollar_bars(double dollar_per_bar);
BuilderResult make_volume_bars(double volume_per_bar);
BuilderResult make_tick_bars(uint64_t ticks_per_bar);
BuilderResult make_imbalance_bars(double threshold);
BuilderResult make_run_bars(uint64_t run_length);

// Price-movement charts from closing prices alone.
BuilderResult make_kagi_bars(double reversal);
BuilderResult make_point_and_figure_bars(double box_size, uint64_t reversal_boxes);
BuilderResult make_range_bars(double range);
BuilderResult make_renko_bars(double box_size);
BuilderResult make_three_line_break_bars(uint64_t lines);

// A real parameter must be finite and above zero (a positive subnormal passes); the refusal is
// InvalidPeriod with the kind's text.
inline std::expected<void, IndicatorError> check_positive(double value, std::string_view text) {
    if (!(value > 0.0) || value == std::numeric_limits<double>::infinity())
        return std::unexpected(IndicatorError::invalid_period(text));
    return {};
}

}  // namespace tarvex::indicators::bars
