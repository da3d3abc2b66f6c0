// Market profiles: each tracked profile's newest output.
#include "panels/panels.hpp"

namespace tarvex::terminal {

void ProfilePanel::render(PanelFrame& out, const Terminal& terminal, uint32_t source,
                          const model::Symbol& symbol) const {
    ProfileFrame frame;
    frame.symbol = symbol_text(symbol);
    if (const SymbolState* state = focused_state(terminal, source, symbol)) {
        // One row for each tracked profile, in the order in which the state holds them.
        frame.profiles.reserve(state->profiles.size());
        for (const auto& tracked : state->profiles) {
            ProfileRow row;
            row.label = tracked.label;
            // A profile that has produced nothing yet keeps its row with the label alone. Its bins
            // stay empty and its bounds unset, so the panel still shows that it is tracked.
            if (tracked.output) {
                row.bins = tracked.output->bins;
                // Passed on as they are, and the frame writer decides whether a bound appears.
                row.price_low = tracked.output->price_low;
                row.price_high = tracked.output->price_high;
            }
            frame.profiles.push_back(std::move(row));
        }
    }
    out.value = std::move(frame);
}

}  // namespace tarvex::terminal
