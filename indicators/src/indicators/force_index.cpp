// ForceIndex: the exponential average of volume times the close's change.
#include "kind.hpp"
#include "tarvex/indicators/ema_stage.hpp"
#include "tarvex/indicators/finite.hpp"

namespace tarvex::indicators {

// Multiplies each candle's volume by the change from the previous close and smooths the products
// with an exponential average. Inputs without a candle leave both the stored close and the average
// untouched.
class ForceIndex final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period
    std::optional<double> prev_close;
    EmaStage average;

    static std::expected<ForceIndex, IndicatorError> create(uint64_t n) {
        if (auto ok = check_period(n); !ok) return std::unexpected(ok.error());
        ForceIndex fi;
        fi.average = EmaStage::with_period(n);
        return fi;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.candle) return std::nullopt;
        const model::Candle& c = *input.candle;
        // The new close is stored before the early returns, so the next candle is compared with
        // this one even when this step yields nothing.
        const auto previous = std::exchange(prev_close, c.close);
        if (!previous) return std::nullopt;
        const double raw = c.volume * (c.close - *previous);
        // A close rising from 10 to 12 on volume 50 gives 100. A non-finite product stops here,
        // since a recursive average would carry it into later values.
        if (!std::isfinite(raw)) return std::nullopt;
        return only_finite(ema_update(average, raw));
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_plus_one_warmup(average.n); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(ForceIndex)
