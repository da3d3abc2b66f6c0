// PairSpreadZScore: the z-score of the log-price spread ln own - h * ln ref over the last z_period
// spreads, h being the hedge ratio of ln own on ln ref over the last beta_period pairs.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/pair_read.hpp"
#include "tarvex/indicators/paired_shifted_sums.hpp"
#include "tarvex/indicators/shifted_power_sums.hpp"

namespace tarvex::indicators {

class PairSpreadZScore final : public Indicator {
public:
    using Params = ParamList<Whole, Whole>;  // beta_period, z_period
    // x = ln ref, y = ln own: the hedge ratio is cov / var_x, the slope of y on x.
    PairedShiftedSums logs;
    ShiftedPowerSums<> spreads;
    uint64_t beta_period = 0;
    uint64_t z_period = 0;
    std::string reference;

    static std::expected<PairSpreadZScore, IndicatorError> create(uint64_t beta_period, uint64_t z_period) {
        if (auto ok = check_min_window(beta_period, 2, "pair spread z-score needs beta_period >= 2"); !ok)
            return std::unexpected(ok.error());
        if (auto ok = check_min_window(z_period, 2, "pair spread z-score needs z_period >= 2"); !ok)
            return std::unexpected(ok.error());
        PairSpreadZScore kind;
        kind.logs = PairedShiftedSums(beta_period);
        kind.spreads = ShiftedPowerSums<>(z_period);
        kind.beta_period = beta_period;
        kind.z_period = z_period;
        return kind;
    }

    // Each spread is formed with the hedge ratio of its own input; earlier spreads stay as they were.
    std::optional<double> update(const IndicatorInput& input) override {
        const auto pair = read_pair(input, reference);
        if (!pair || !(pair->own > 0.0) || !(pair->reference > 0.0)) return std::nullopt;
        const double ln_own = std::log(pair->own);
        const double ln_ref = std::log(pair->reference);
        const auto moments = logs.push_and_read(ln_ref, ln_own);
        if (!moments) return std::nullopt;
        const double hedge = moments->var_x == 0.0 ? 0.0 : moments->cov / moments->var_x;
        const double e = ln_own - hedge * ln_ref;
        spreads.push(e);
        if (!spreads.full()) return std::nullopt;
        const double var = spreads.population_variance();
        if (var == 0.0) return 0.0;
        return only_finite((e - spreads.mean()) / std::sqrt(var));
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return static_cast<size_t>(beta_period + z_period - 1); }
    bool needs_reference() const override { return true; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(PairSpreadZScore)
