// ChaikinMoneyFlow: the money-flow volume of the last n candles over their volume.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/money_flow.hpp"
#include "tarvex/indicators/window_sum.hpp"

namespace tarvex::indicators {

class ChaikinMoneyFlow final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period
    // Never rebuilt: a non-finite term stays in its sum.
    WindowSum flows;
    WindowSum volumes;

    static std::expected<ChaikinMoneyFlow, IndicatorError> create(uint64_t n) {
        if (auto ok = check_period(n); !ok) return std::unexpected(ok.error());
        ChaikinMoneyFlow cmf;
        cmf.flows = WindowSum(n, WindowSum::NEVER);
        cmf.volumes = WindowSum(n, WindowSum::NEVER);
        return cmf;
    }

    // A window without volume reads 0, whatever residue the running volume keeps.
    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.candle) return std::nullopt;
        flows.push(money_flow_volume(*input.candle));
        volumes.push(input.candle->volume);
        if (!volumes.full()) return std::nullopt;
        const double volume = volumes.for_zero_test();
        if (volume == 0.0) return 0.0;
        return only_finite(flows.sum() / volume);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_warmup(volumes.capacity()); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(ChaikinMoneyFlow)
