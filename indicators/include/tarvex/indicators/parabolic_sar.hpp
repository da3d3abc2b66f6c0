#pragma once
// The parabolic stop and reverse shared by Psar and SarExt: a stop that trails the market,
// accelerating towards the trend's extreme point at each new extreme, never moving inside the
// two preceding candles' range, and flipping to the other side when a candle reaches it.
#include <optional>

namespace tarvex::indicators {

// One direction's acceleration: the factor at the start of a trend, the amount added at each new
// extreme, and the ceiling.
struct SarFactors {
    double init = 0.0;
    double step = 0.0;
    double max = 0.0;
};

class ParabolicSar {
public:
    ParabolicSar() = default;
    // `start` 0 lets the first two candles choose the direction; above 0 the trend starts long,
    // below 0 short, with the stop at its magnitude. `reverse_offset`, when given, moves each
    // reversal stop away from price by that fraction of itself.
    ParabolicSar(SarFactors long_factors, SarFactors short_factors, double start,
                 std::optional<double> reverse_offset);

    // One candle: the stop level for it as a price (finite or not), from the second candle on.
    std::optional<double> update(double high, double low);
    // The direction after the latest candle.
    bool is_short() const { return is_short_; }

private:
    const SarFactors& factors() const { return is_short_ ? short_ : long_; }
    // The second candle: the direction and the stop the trend starts from.
    void start(double high, double low);
    double reverse(double level, bool to_short);

    SarFactors long_;
    SarFactors short_;
    double start_ = 0.0;
    std::optional<double> reverse_offset_;
    double last_high_ = 0.0;
    double last_low_ = 0.0;
    double prev_high_ = 0.0;
    double prev_low_ = 0.0;
    double sar_ = 0.0;
    double ep_ = 0.0;
    double af_ = 0.0;
    bool has_first_ = false;
    bool started_ = false;
    bool is_short_ = false;
};

}  // namespace tarvex::indicators
