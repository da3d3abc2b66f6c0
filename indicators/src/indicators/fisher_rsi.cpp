// FisherRsi: the Fisher transform of the relative strength index rescaled to (-1, 1).
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/fisher.hpp"
#include "tarvex/indicators/rsi_kernel.hpp"

namespace tarvex::indicators {

// Feeds each price to a relative strength index and passes the reading, once there is one, through
// the Fisher transform. All running state sits in rsi, which create() builds and checks before the
// indicator exists.
class FisherRsi final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period n
    RsiState rsi;

    static std::expected<FisherRsi, IndicatorError> create(uint64_t n) {
        auto rsi = RsiState::create(n);
        if (!rsi) return std::unexpected(rsi.error());
        FisherRsi fr;
        fr.rsi = std::move(*rsi);
        return fr;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        const auto index = rsi_update(rsi, input.price);
        if (!index) return std::nullopt;
        // An index of 75 becomes 0.5 and one of 50 becomes 0. The clamp has to come first, because
        // readings of 0 and 100 map to -1 and 1, where the transform is infinite.
        return only_finite(fisher_transform(clamp_to_fisher_range((*index + (-50.0)) / 50.0)));
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_plus_one_warmup(rsi.n); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(FisherRsi)
