#pragma once
// The MACD frame of MacdIndicator, MacdFix, MacdExt, VolumeWeightedMacd and ZeroLagMacd: a fast
// and a slow average, both stepped with every input; macd = fast - slow once both have values;
// a signal average of every finite macd; histogram = macd - signal. The kinds differ only in
// their averages. MacdHistogram and ElderImpulse run the exponential lines without publishing.
#include <cmath>
#include <cstdint>
#include <expected>
#include <optional>

#include "tarvex/indicators/ema_stage.hpp"
#include "tarvex/indicators/indicator.hpp"
#include "tarvex/indicators/indicator_error.hpp"
#include "tarvex/indicators/named_outputs.hpp"

namespace tarvex::indicators {

struct MacdTriple {
    double macd = 0.0;
    double signal = 0.0;
    double histogram = 0.0;
};

// From the fast and slow averages' results for one input: the triple once both have values, the
// macd is finite and the signal average (stepped with it) has a value.
template <class SignalStep>
std::optional<MacdTriple> macd_triple(std::optional<double> fast, std::optional<double> slow, SignalStep&& step_signal) {
    if (!fast || !slow) return std::nullopt;
    const double macd = *fast - *slow;
    if (!std::isfinite(macd)) return std::nullopt;
    const std::optional<double> signal = step_signal(macd);
    if (!signal) return std::nullopt;
    return MacdTriple{macd, *signal, macd - *signal};
}

// The last triple and the published outputs ("macd", "signal", "histogram"). Every update that
// gives no value, a refused input included, empties the outputs.
struct MacdFrame {
    std::optional<MacdTriple> last;
    NamedOutputs<3> published{{"macd", "signal", "histogram"}};

    // The update's result: macd when the triple is whole and finite, with the triple published.
    std::optional<double> publish(const std::optional<MacdTriple>& triple) {
        if (triple) last = *triple;
        if (!triple || !std::isfinite(triple->signal) || !std::isfinite(triple->histogram)) return refuse();
        published.publish({triple->macd, triple->signal, triple->histogram});
        return triple->macd;
    }
    std::optional<double> refuse() {
        published.clear();
        return std::nullopt;
    }
    IndicatorOutputs outputs() const { return published.view(); }
};

// The three exponential averages (fast f, slow s, signal g) of MacdIndicator, MacdFix,
// MacdHistogram and ElderImpulse's histogram.
struct MacdEmaLines {
    EmaStage fast;
    EmaStage slow;
    EmaStage signal;

    // Any of f, s, g of 0 is refused first, then f >= s, then any above MAX_PERIOD.
    static std::expected<MacdEmaLines, IndicatorError> create(uint64_t f, uint64_t s, uint64_t g) {
        if (f == 0 || s == 0 || g == 0) return std::unexpected(IndicatorError::zero_period());
        if (f >= s) return std::unexpected(IndicatorError::invalid_period("fast period must be strictly less than slow period"));
        for (const uint64_t n : {f, s, g})
            if (auto ok = check_period(n); !ok) return std::unexpected(ok.error());
        return MacdEmaLines{EmaStage::with_period(f), EmaStage::with_period(s), EmaStage::with_period(g)};
    }

    // One finite price: the triple once the slow and the signal averages have values.
    std::optional<MacdTriple> step(double x) {
        const auto f = ema_update(fast, x);
        const auto s = ema_update(slow, x);
        return macd_triple(f, s, [this](double macd) { return ema_update(signal, macd); });
    }

    // The fast line seeds before the slow one, so the first triple comes with the signal's
    // first value.
    uint64_t warmup() const { return slow.n + signal.n - 1; }
};

}  // namespace tarvex::indicators
