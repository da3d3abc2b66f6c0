// HtPhasor: the in-phase and quadrature components of the Hilbert chain.
#include <array>
#include <string_view>

#include "kind.hpp"
#include "tarvex/indicators/hilbert_chain.hpp"
#include "tarvex/indicators/named_outputs.hpp"

namespace tarvex::indicators {

class HtPhasor final : public Indicator {
public:
    using Params = ParamList<>;
    static constexpr std::array<std::string_view, 2> NAMES{"inphase", "quadrature"};
    NamedOutputs<2> latest{NAMES};
    HilbertChain chain;

    static std::expected<HtPhasor, IndicatorError> create() { return HtPhasor{}; }

    // Every input that gives no pair, a refused price included, empties the components.
    std::optional<double> update(const IndicatorInput& input) override {
        latest.clear();
        if (!std::isfinite(input.price)) return std::nullopt;
        const HilbertStep step = hilbert_step(chain, input.price);
        if (!step.ready || !std::isfinite(step.inphase) || !std::isfinite(step.quadrature)) return std::nullopt;
        latest.publish({step.inphase, step.quadrature});
        return step.inphase;
    }
    IndicatorOutputs outputs() const override { return latest.view(); }
    size_t warmup() const override { return slots::constant_warmup<22>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(HtPhasor)
