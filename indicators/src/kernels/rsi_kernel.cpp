#include "tarvex/indicators/rsi_kernel.hpp"

#include <cmath>

namespace tarvex::indicators {
namespace {

double sum_from_negative_zero(const std::vector<double>& values) {
    double sum = -0.0;
    for (double v : values) sum += v;
    return sum;
}

}  // namespace

std::expected<RsiState, IndicatorError> RsiState::create(uint64_t n) {
    if (auto ok = check_period(n); !ok) return std::unexpected(ok.error());
    RsiState s;
    s.gain_seeds.reserve(n);
    s.loss_seeds.reserve(n);
    s.n = n;
    s.n_minus_one = static_cast<double>(n - 1);
    s.inverse_n = 1.0 / static_cast<double>(n);
    return s;
}

std::optional<double> rsi_update(RsiState& s, double x) {
    if (!std::isfinite(x)) return std::nullopt;
    if (!s.has_previous) {
        s.previous = x;
        s.has_previous = true;
        return std::nullopt;
    }
    const double change = x - s.previous;
    s.previous = x;
    const double gain = change > 0.0 ? change : 0.0;
    const double loss = change < 0.0 ? -change : 0.0;
    if (s.seeded) {
        s.average_gain = std::fma(s.average_gain, s.n_minus_one, gain) * s.inverse_n;
        s.average_loss = std::fma(s.average_loss, s.n_minus_one, loss) * s.inverse_n;
    } else {
        s.gain_seeds.push_back(gain);
        s.loss_seeds.push_back(loss);
        if (s.gain_seeds.size() < s.n) return std::nullopt;
        const double n = static_cast<double>(s.n);
        s.average_gain = sum_from_negative_zero(s.gain_seeds) / n;
        s.average_loss = sum_from_negative_zero(s.loss_seeds) / n;
        s.seeded = true;
    }
    const double total = s.average_gain + s.average_loss;
    const double result = total == 0.0 ? 50.0 : 100.0 * s.average_gain / total;
    s.last = result;
    return result;
}

}  // namespace tarvex::indicators
