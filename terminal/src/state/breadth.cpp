// A market's breadth values: what its last completed candle contributes to the cross-section
// that the breadth kinds read.
#include <cmath>

#include "tarvex/terminal/symbol_state.hpp"

namespace tarvex::terminal {

BreadthState BreadthState::create() {
    BreadthState breadth;
    breadth.mean = *indicators::SmaState::create(BREADTH_MEAN_WINDOW);  // a valid window
    return breadth;
}

void BreadthState::update(const model::Candle& c) {
    if (!std::isfinite(c.close)) return;
    change = prev_close ? c.close - *prev_close : 0.0;
    prev_close = c.close;
    volume = std::isfinite(c.volume) && c.volume >= 0 ? c.volume : 0.0;

    // Compared with the extremes before this candle; a NaN operand compares false.
    new_high = c.high > max_high;
    new_low = c.low < min_low;
    max_high = std::fmax(max_high, c.high);
    min_low = std::fmin(min_low, c.low);

    const std::optional<double> m = indicators::sma_update(mean, c.close);
    above_ma = m && c.close > *m;

    if (c.close > 0) {
        // One box is 1% of the current close; a reversal takes three boxes.
        const double box = c.close * 0.01;
        const double reversal = 3.0 * box;
        if (!pnf_started) {
            pnf_started = true;
            rising = true;
            extreme = c.close;
        } else if (rising) {
            if (c.close >= extreme + box) {
                extreme = c.close;
                if (prev_column_high && c.close > *prev_column_high) pnf_buy = true;
            } else if (c.close <= extreme - reversal) {
                prev_column_high = extreme;
                rising = false;
                extreme = c.close;
            }
        } else {
            if (c.close <= extreme - box) {
                extreme = c.close;
                if (prev_column_low && c.close < *prev_column_low) pnf_buy = false;
            } else if (c.close >= extreme + reversal) {
                prev_column_low = extreme;
                rising = true;
                extreme = c.close;
            }
        }
    }
    has_data = true;
}

indicators::CrossSectionRow BreadthState::row() const {
    return {change, volume, new_high, new_low, above_ma, pnf_buy};
}

}  // namespace tarvex::terminal
