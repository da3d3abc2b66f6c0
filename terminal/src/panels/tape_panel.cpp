// The trade tape: the newest trades, newest first.
#include "panels/panels.hpp"

namespace tarvex::terminal {

void TapePanel::render(PanelFrame& out, const Terminal& terminal, uint32_t source, const model::Symbol& symbol) const {
    TapeFrame tape;
    tape.symbol = symbol_text(symbol);
    if (const SymbolState* state = focused_state(terminal, source, symbol)) {
        const size_t held = state->tape.size();
        const size_t take = std::min(depth_, held);
        tape.prints.reserve(take);
        for (size_t i = 0; i < take; ++i) {
            // The tape holds its newest trade last, so this walks back from the end. With 100
            // trades held and a depth of 24, it reads index 99 down to 76.
            const model::TradePrint& trade = state->tape[held - 1 - i];
            tape.prints.push_back({trade.price.to_double(), trade.quantity.to_double(),
                                   trade.aggressor == model::Side::Sell ? "sell" : "buy", trade.timestamp});
        }
    }
    out.value = std::move(tape);
}

}  // namespace tarvex::terminal
