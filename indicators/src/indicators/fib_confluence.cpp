// FibConfluence: the price where the retracement levels of the recent swings cluster most.
#include "kind.hpp"
#include "tarvex/indicators/swing_levels.hpp"

namespace tarvex::indicators {

class FibConfluence final : public Indicator {
public:
    using Params = ParamList<>;
    static constexpr std::array<std::string_view, 2> NAMES{"price", "strength"};
    static constexpr size_t MAX_PIVOTS = 6;
    static constexpr size_t MAX_LEVELS = 3 * (MAX_PIVOTS - 1);
    SwingLevels<2> swing{MAX_PIVOTS, 3, NAMES};
    // The answer depends on the pivots alone, and the newest pivot's candle tells one list of
    // pivots from the next: the clusters are formed again only when a pivot is confirmed.
    std::optional<uint64_t> computed_for;
    std::array<double, 2> computed{};

    static std::expected<FibConfluence, IndicatorError> create() { return FibConfluence{}; }

    struct Cluster {
        size_t count;
        double sum;
    };

    // The levels within 3 % of `centre` (the centre itself included) and their sum in list order.
    static Cluster cluster_fib_levels(std::span<const double> levels, double centre) {
        Cluster cluster{0, -0.0};
        for (const double x : levels) {
            if (!agree_within(x, centre, 0.03)) continue;
            ++cluster.count;
            cluster.sum += x;
        }
        return cluster;
    }

    // The 38.2, 50 and 61.8 % retracements of every swing, oldest first; the best centre has the
    // largest cluster, ties going to the later centre.
    static std::array<double, 2> levels_of(const SwingTracker& tracker) {
        const auto p = tracker.pivots();
        std::array<double, MAX_LEVELS> levels;
        size_t n = 0;
        for (size_t j = 0; j + 1 < p.size(); ++j) {
            const double older = p[j].price, newer = p[j + 1].price, back = older - newer;
            levels[n++] = newer + 0.382 * back;
            levels[n++] = newer + 0.5 * back;
            levels[n++] = newer + 0.618 * back;
        }
        const std::span<const double> listed(levels.data(), n);
        Cluster best = cluster_fib_levels(listed, listed[0]);
        for (size_t i = 1; i < n; ++i) {
            const Cluster cluster = cluster_fib_levels(listed, listed[i]);
            if (!(best.count > cluster.count)) best = cluster;
        }
        return {best.sum / static_cast<double>(best.count), static_cast<double>(best.count)};
    }

    std::optional<double> update(const IndicatorInput& input) override {
        return swing.update(input, [this](const SwingTracker& tracker) {
            const uint64_t newest = tracker.pivots().back().bar;
            if (computed_for != newest) {
                computed = levels_of(tracker);
                computed_for = newest;
            }
            return computed;
        });
    }
    IndicatorOutputs outputs() const override { return swing.levels.view(); }
    size_t warmup() const override { return slots::constant_warmup<3>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(FibConfluence)
