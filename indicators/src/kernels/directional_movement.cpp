/*
 * Computes the average directional index with its two directional indicators. Smoothed true range
 * and directional movements give the indicators, and these give an index value dx. The first n
 * values of dx are averaged into a seed, after which a recursive average carries on.
 */
#include "tarvex/indicators/directional_movement.hpp"

#include "tarvex/indicators/arithmetic.hpp"

namespace tarvex::indicators {

std::expected<AdxState, IndicatorError> AdxState::create(uint64_t n) {
    auto smoothed = SmoothedDirectional<3>::create(n);
    if (!smoothed) return std::unexpected(smoothed.error());
    AdxState s;
    s.smoothed = *smoothed;
    s.dx_seeds.reserve(n);
    s.n = n;
    return s;
}

std::optional<AdxReading> adx_update(AdxState& s, const model::Candle& c) {
    const auto* values = s.smoothed.step(c, [](const DirectionalTerms& t) {
        // The order here must match the structured binding below.
        return std::array{t.true_range, t.plus_dm, t.minus_dm};
    });
    if (!values) return std::nullopt;
    const auto& [true_range, plus_dm, minus_dm] = *values;
    s.latest = directional_indicators(plus_dm, minus_dm, true_range);
    const double dx = directional_index(s.latest);
    const double n = static_cast<double>(s.n);
    if (s.adx) {
        // With n = 14, a previous value of 20 and dx 34 this gives (34 + 13 * 20) / 14 = 21.
        s.adx = (dx + (n + (-1.0)) * *s.adx) / n;
    } else {
        s.dx_seeds.push_back(dx);
        if (s.dx_seeds.size() < s.n) return std::nullopt;
        s.adx = sum_from_negative_zero(s.dx_seeds) / n;
    }
    return AdxReading{s.latest.plus_di, s.latest.minus_di, *s.adx};
}

}  // namespace tarvex::indicators
