#pragma once
// The first steps of every two-market kind's update: the reference market's price is looked up by
// the kind's own copy of the reference text, byte for byte, and both prices must be finite. An
// input that fails either test answers nothing and changes nothing; a kind with named outputs
// empties them, so that they never show the components of an earlier value.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>

#include "tarvex/indicators/indicator_error.hpp"
#include "tarvex/indicators/indicator_input.hpp"
#include "tarvex/indicators/named_outputs.hpp"
#include "tarvex/indicators/ring.hpp"

namespace tarvex::indicators {

// The window rule of most two-market kinds: below `minimum` (0 included) InvalidPeriod with the
// kind's own text, then the MAX_PERIOD bound.
inline std::expected<void, IndicatorError> check_min_window(uint64_t n, uint64_t minimum, std::string_view too_short) {
    if (n < minimum) return std::unexpected(IndicatorError::invalid_period(too_short));
    if (n > MAX_PERIOD) return std::unexpected(IndicatorError::invalid_period(MAX_PERIOD_TEXT));
    return {};
}

// The own market's price and the reference market's, both finite.
struct PairPrices {
    double own = 0.0;
    double reference = 0.0;
};

inline std::optional<PairPrices> read_pair(const IndicatorInput& input, std::string_view reference) {
    const std::optional<double> found = input.references.find(reference);
    if (!found || !std::isfinite(input.price) || !std::isfinite(*found)) return std::nullopt;
    return PairPrices{input.price, *found};
}

template <size_t N>
std::optional<PairPrices> read_pair(const IndicatorInput& input, std::string_view reference, NamedOutputs<N>& fields) {
    auto pair = read_pair(input, reference);
    if (!pair) fields.clear();
    return pair;
}

// The pair read of the kinds that keep the last n pairs: the pair enters the window (the oldest
// leaving when it is full); the pair once the window holds n.
inline std::optional<PairPrices> push_pair(const IndicatorInput& input, std::string_view reference,
                                           Ring<PairPrices>& window) {
    const auto pair = read_pair(input, reference);
    if (!pair) return std::nullopt;
    window.push_evicting(*pair);
    if (!window.full()) return std::nullopt;
    return pair;
}

// The previous usable pair of prices, for the kinds that push the change from one input to the
// next: the first pair only primes it.
class PreviousPair {
public:
    // The pair before `now`, none on the first call; `now` becomes the previous pair.
    std::optional<PairPrices> exchange(PairPrices now) {
        const bool had = primed_;
        const PairPrices before = previous_;
        previous_ = now;
        primed_ = true;
        if (!had) return std::nullopt;
        return before;
    }

private:
    bool primed_ = false;
    PairPrices previous_;
};

// A correlation from its covariance and the product of the two variances: 0.0 when the product is
// 0, else cov / sqrt(product) held to [-1, 1] (a NaN stays NaN and is answered as nothing).
inline double clamped_correlation(double cov, double variance_product) {
    if (variance_product == 0.0) return 0.0;
    const double r = cov / std::sqrt(variance_product);
    if (r < -1.0) return -1.0;
    if (r > 1.0) return 1.0;
    return r;
}

}  // namespace tarvex::indicators
