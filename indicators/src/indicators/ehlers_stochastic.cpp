// EhlersStochastic: the stochastic of the roofing-filtered price over n values, from -1 to 1,
// averaged over its last two readings.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/ring.hpp"
#include "tarvex/indicators/roofing_constants.hpp"
#include "tarvex/indicators/window_extremes.hpp"
#include "tarvex/indicators/windows.hpp"

namespace tarvex::indicators {

// Each finite price passes through the roofing filter, and the filter's output, not the price,
// fills the window. Once that holds n values, the newest is placed between their lowest and
// highest, then averaged with the previous placement.
class EhlersStochastic final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period n
    RoofingStage roofing;
    Ring<double> window;  // the last n roofing values
    uint64_t n = 0;
    double prev_stoc = 0.0;
    // A separate flag is needed because 0 is a valid earlier reading.
    bool has_prev = false;

    static std::expected<EhlersStochastic, IndicatorError> create(uint64_t n) {
        auto window = make_window<double>(n);
        if (!window) return std::unexpected(window.error());
        EhlersStochastic es;
        es.roofing = stored_roofing_stage(ROOFING_HIGHPASS_PERIOD, ROOFING_ALPHA_48);
        es.window = std::move(*window);
        es.n = n;
        return es;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!std::isfinite(input.price)) return std::nullopt;
        const auto r = roofing_step(roofing, input.price);
        if (!r) return std::nullopt;
        window.push_evicting(*r);
        if (!window.full()) return std::nullopt;
        const double hh = highest(window);  // a NaN value is passed over
        const double ll = lowest(window);
        // Scales the position in the window to -1 at the low and 1 at the high: with a low of -2,
        // a high of 2 and a newest value of 1 it is 0.5. A flat window reads 0, which avoids
        // dividing by zero.
        const double stoc = hh - ll > 0.0 ? ((*r - ll) / (hh - ll)) * 2.0 - 1.0 : 0.0;
        const double value = has_prev ? midpoint(stoc, prev_stoc) : stoc;
        // The unaveraged reading is stored, so each result spans just two readings. Storing value
        // instead would make the smoothing recursive.
        prev_stoc = stoc;
        has_prev = true;
        return only_finite(value);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_warmup(n); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(EhlersStochastic)
