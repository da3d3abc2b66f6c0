// The price chart: recent prices, closed candles, the forming candle and every tracked
// indicator with its series.
#include "panels/panels.hpp"

namespace tarvex::terminal {

void ChartPanel::render(PanelFrame& out, const Terminal& terminal, uint32_t source, const model::Symbol& symbol) const {
    ChartFrame chart;
    chart.symbol = symbol_text(symbol);
    // Without a state the frame keeps its symbol, and all else stays as ChartFrame sets it up.
    if (const SymbolState* state = focused_state(terminal, source, symbol)) {
        chart.last = state->last.to_double();
        chart.series.reserve(std::min(depth_, state->prices.size()));
        // The depth limits the prices, the candles and each indicator's series separately, so with
        // a depth of 120 there can be 120 of each.
        state->prices.for_each_newest(depth_, [&](const Decimal& price) { chart.series.push_back(price.to_double()); });
        chart.bars.reserve(std::min(depth_, state->candles.size()));
        state->candles.for_each_newest(depth_, [&](const model::Candle& candle) { chart.bars.push_back(candle); });
        // The forming candle is passed on apart from the closed ones and does not count towards
        // the depth.
        chart.forming = state->forming;
        chart.indicators.reserve(state->indicators.size());
        for (const auto& tracked : state->indicators) {
            IndicatorRow row;
            row.name = tracked.label;
            // Can be empty for an indicator that has no value yet; the row is still sent, so the
            // list of indicators does not change with the data.
            row.value = tracked.last;
            row.fields.reserve(tracked.outputs.size());
            for (const auto& output : tracked.outputs) row.fields.push_back({std::string(output.name), output.value});
            const size_t held = tracked.series.size();
            const size_t take = std::min(depth_, held);
            row.series.reserve(take);
            // Copies the tail in its stored order. With a depth of 120 and 500 values held, i runs
            // from 380 to 499.
            for (size_t i = held - take; i < held; ++i) row.series.push_back(tracked.series[i]);
            chart.indicators.push_back(std::move(row));
        }
    }
    out.value = std::move(chart);
}

}  // namespace tarvex::terminal
