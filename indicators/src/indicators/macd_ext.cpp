// MacdExt: the MACD frame with each of its three lines chosen by a moving-average type code.
#include <algorithm>
#include <variant>

#include "kind.hpp"
#include "tarvex/indicators/ema_chain.hpp"
#include "tarvex/indicators/ema_stage.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/macd_frame.hpp"
#include "tarvex/indicators/sma_kernel.hpp"
#include "tarvex/indicators/trima_kernel.hpp"
#include "tarvex/indicators/wma_kernel.hpp"

namespace tarvex::indicators {
namespace macd_ext {

inline constexpr uint32_t LAST_TYPE_CODE = 5;
inline constexpr std::string_view BAD_TYPE_CODE = "unsupported moving-average type code (expected 0..=5)";

// One line, by type code: 0 simple, 1 exponential, 2 weighted, 3 double exponential, 4 triple
// exponential, 5 triangular. Each runs the code of the kind it names.
struct Average {
    std::variant<SmaState, EmaStage, WmaState, DemaState, TemaState, TrimaState> line;
    uint64_t n = 0;

    static std::expected<Average, IndicatorError> create(uint64_t n, uint32_t type) {
        if (auto ok = check_period(n); !ok) return std::unexpected(ok.error());
        Average average;
        average.n = n;
        // n has passed the period rule, which is all that these constructors check.
        switch (type) {
            case 0: average.line = std::move(*SmaState::create(n)); break;
            case 1: average.line = EmaStage::with_period(n); break;
            case 2: average.line = std::move(*WmaState::create(n)); break;
            case 3: average.line = *DemaState::create(n); break;
            case 4: average.line = *TemaState::create(n); break;
            default: average.line = std::move(*TrimaState::create(n)); break;
        }
        return average;
    }

    // Inputs before the line's first value.
    uint64_t warmup() const {
        if (std::holds_alternative<DemaState>(line)) return 2 * n - 1;
        if (std::holds_alternative<TemaState>(line)) return 3 * n - 2;
        return n;
    }

    // The exponential line reports its value as the Ema step gives it; a value that is not
    // finite is then stopped by the frame. The others report only finite values, as their kinds.
    std::optional<double> step(double x) {
        if (!std::isfinite(x)) return std::nullopt;
        switch (line.index()) {
            case 0: return only_finite(sma_update(std::get<0>(line), x));
            case 1: return ema_update(std::get<1>(line), x);
            case 2: return only_finite(wma_update(std::get<2>(line), x));
            case 3: return only_finite(dema_update(std::get<3>(line), x));
            case 4: return only_finite(tema_update(std::get<4>(line), x));
            default: return only_finite(trima_update(std::get<5>(line), x));
        }
    }
};

}  // namespace macd_ext

class MacdExt final : public Indicator {
public:
    using Params = ParamList<Whole, Whole32, Whole, Whole32, Whole, Whole32>;  // f, type, s, type, g, type
    macd_ext::Average fast;
    macd_ext::Average slow;
    macd_ext::Average signal;
    MacdFrame frame;

    // The type codes have been checked as they were read.
    static std::expected<MacdExt, IndicatorError> create(uint64_t f, uint32_t fast_type, uint64_t s, uint32_t slow_type,
                                                         uint64_t g, uint32_t signal_type) {
        if (f == 0 || s == 0 || g == 0) return std::unexpected(IndicatorError::zero_period());
        if (f >= s) return std::unexpected(IndicatorError::invalid_period("fast period must be < slow period"));
        auto fast = macd_ext::Average::create(f, fast_type);
        if (!fast) return std::unexpected(fast.error());
        auto slow = macd_ext::Average::create(s, slow_type);
        if (!slow) return std::unexpected(slow.error());
        auto signal = macd_ext::Average::create(g, signal_type);
        if (!signal) return std::unexpected(signal.error());
        MacdExt macd;
        macd.fast = std::move(*fast);
        macd.slow = std::move(*slow);
        macd.signal = std::move(*signal);
        return macd;
    }

    // Each line refuses a price that is not finite itself; the outputs are emptied.
    std::optional<double> update(const IndicatorInput& input) override {
        const auto f = fast.step(input.price);
        const auto s = slow.step(input.price);
        return frame.publish(macd_triple(f, s, [this](double macd) { return signal.step(macd); }));
    }
    IndicatorOutputs outputs() const override { return frame.outputs(); }
    // The first macd comes once both the fast and the slow line have values: with a fast line
    // that warms up longer than the slow one (a triple exponential against a simple), that is
    // the fast line's count.
    size_t warmup() const override {
        return static_cast<size_t>(std::max(fast.warmup(), slow.warmup()) + signal.warmup() - 1);
    }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

// Each type code is checked right after it is read, so a bad code is reported before a later
// parameter is found missing.
TARVEX_KIND_ARM(MacdExt) {
    using namespace tarvex::indicators;
    uint64_t periods[3] = {};
    uint32_t types[3] = {};
    for (size_t line = 0; line < 3; ++line) {
        auto period = param_usize(request.params, 2 * line, request.kind);
        if (!period) return std::unexpected(std::move(period.error()));
        auto type = param_u32(request.params, 2 * line + 1, request.kind);
        if (!type) return std::unexpected(std::move(type.error()));
        if (*type > macd_ext::LAST_TYPE_CODE)
            return std::unexpected(kind_error(request.kind, IndicatorError::invalid_period(macd_ext::BAD_TYPE_CODE)));
        periods[line] = *period;
        types[line] = *type;
    }
    return arms::box(request, MacdExt::create(periods[0], types[0], periods[1], types[1], periods[2], types[2]));
}
