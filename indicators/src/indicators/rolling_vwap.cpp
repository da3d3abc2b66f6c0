// RollingVwap: the volume-weighted typical price of the last n candles.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/money_flow.hpp"
#include "tarvex/indicators/window_sum.hpp"

namespace tarvex::indicators {

class RollingVwap final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period
    WindowSum pv;  // each rebuilt every n candles
    WindowSum volumes;

    static std::expected<RollingVwap, IndicatorError> create(uint64_t n) {
        if (auto ok = check_period(n); !ok) return std::unexpected(ok.error());
        RollingVwap vwap;
        vwap.pv = WindowSum(n, n);
        vwap.volumes = WindowSum(n, n);
        return vwap;
    }

    // A window without volume answers nothing, whatever residue the running volume keeps.
    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.candle) return std::nullopt;
        const model::Candle& c = *input.candle;
        pv.push(c.volume * typical_price(c));
        volumes.push(c.volume);
        if (!volumes.full()) return std::nullopt;
        const double volume = volumes.for_zero_test();
        if (volume == 0.0) return std::nullopt;
        return only_finite(pv.sum() / volume);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_warmup(volumes.capacity()); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(RollingVwap)
