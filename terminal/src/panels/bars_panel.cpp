// Alternative bars: the newest completed bars of each tracked stream, oldest first.
#include "panels/panels.hpp"

namespace tarvex::terminal {

// The frame is filled in locally and moved into the output at the end, so a market without state
// still gives a frame, with its symbol and no streams.
void BarsPanel::render(PanelFrame& out, const Terminal& terminal, uint32_t source, const model::Symbol& symbol) const {
    BarsFrame frame;
    frame.symbol = symbol_text(symbol);
    if (const SymbolState* state = focused_state(terminal, source, symbol)) {
        frame.streams.reserve(state->bar_streams.size());
        for (const auto& stream : state->bar_streams) {
            BarStreamRow row;
            row.label = stream.label;
            const size_t held = stream.bars.size();
            const size_t take = std::min(depth_, held);
            row.bars.reserve(take);
            // Starts take bars before the end. With a depth of 12 and 30 bars held, i runs from 18
            // to 29; with 5 held, take is 5 and it starts at 0, so the subtraction cannot wrap.
            for (size_t i = held - take; i < held; ++i) row.bars.push_back(stream.bars[i]);
            frame.streams.push_back(std::move(row));
        }
    }
    out.value = std::move(frame);
}

}  // namespace tarvex::terminal
