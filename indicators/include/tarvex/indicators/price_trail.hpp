#pragma once
// The trailing stop of the price-series kinds: the price is tested against the old stop first,
// strictly; a crossing places a fresh stop on the other side, otherwise the stop tightens towards
// the level the price sets on its side. The trend starts long.
#include <cmath>
#include <optional>

namespace tarvex::indicators {

struct PriceTrail {
    std::optional<double> stop;
    bool is_long = true;

    // `below(p)` is the level under price that a long stop takes, `above(p)` the level over it.
    template <class Below, class Above>
    double step(double p, Below&& below, Above&& above) {
        if (!stop) {
            stop = below(p);
        } else if (is_long) {
            if (p < *stop) {
                is_long = false;
                stop = above(p);
            } else {
                stop = std::fmax(*stop, below(p));
            }
        } else if (p > *stop) {
            is_long = true;
            stop = below(p);
        } else {
            stop = std::fmin(*stop, above(p));
        }
        return *stop;
    }
};

}  // namespace tarvex::indicators
