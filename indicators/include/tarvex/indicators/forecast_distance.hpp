#pragma once
// The percentage distance of a price from a regression line's reading, 100 x (p - line) / p, that
// Cfo and TsfOscillator report. A price of 0 repeats the previous distance instead of dividing by
// it, while the regression takes the 0 like any other price.
#include <optional>

namespace tarvex::indicators {

struct ForecastDistance {
    std::optional<double> last;

    std::optional<double> step(double p, std::optional<double> line) {
        if (!line) return std::nullopt;
        if (p == 0.0) return last;
        const double value = ((p - *line) * 100.0) / p;
        last = value;
        return value;
    }
};

}  // namespace tarvex::indicators
