#pragma once
// The Chande momentum step: the sums of the up and the down moves over the last n moves, and
// 100 * (up - down) / (up + down), 0 for a window without moves. Cmo runs it, and Vidya takes
// the strength of its smoothing from its magnitude. The running sums are never formed anew.
#include <cmath>
#include <cstdint>
#include <expected>
#include <optional>
#include <utility>

#include "tarvex/indicators/equal_run.hpp"
#include "tarvex/indicators/indicator_error.hpp"
#include "tarvex/indicators/ring.hpp"
#include "tarvex/indicators/windows.hpp"

namespace tarvex::indicators {

struct CmoState {
    std::optional<double> previous;
    Ring<std::pair<double, double>> moves;  // (up, down), room for n
    uint64_t n = 0;
    double up_sum = 0.0;
    double down_sum = 0.0;
    NonZeroTerms terms;  // a window of flat moves reads 0, whatever residue the sums keep

    // The period rule on n, then an empty window with room for n moves.
    static std::expected<CmoState, IndicatorError> create(uint64_t n) {
        auto moves = make_window<std::pair<double, double>>(n);
        if (!moves) return std::unexpected(moves.error());
        CmoState s;
        s.moves = std::move(*moves);
        s.n = n;
        return s;
    }
};

// One input: the oscillator (-100 to 100) from the (n + 1)-th finite input on, finite or not.
// A value that is not finite changes nothing.
inline std::optional<double> cmo_update(CmoState& s, double x) {
    if (!std::isfinite(x)) return std::nullopt;
    if (!s.previous) {
        s.previous = x;
        return std::nullopt;
    }
    const double change = x - *s.previous;
    s.previous = x;
    if (s.moves.full()) {
        const auto [up, down] = s.moves.pop();
        s.up_sum = s.up_sum - up;
        s.down_sum = s.down_sum - down;
        s.terms.leave(up);
        s.terms.leave(down);
    }
    const double up = change > 0.0 ? change : 0.0;
    const double down = -change > 0.0 ? -change : 0.0;
    s.moves.push({up, down});
    s.up_sum = up + s.up_sum;
    s.down_sum = down + s.down_sum;
    s.terms.enter(up);
    s.terms.enter(down);
    if (!s.moves.full()) return std::nullopt;
    const double total = s.up_sum + s.down_sum;
    if (s.terms.all_zero() || total == 0.0) return 0.0;
    return ((s.up_sum - s.down_sum) * 100.0) / total;
}

}  // namespace tarvex::indicators
