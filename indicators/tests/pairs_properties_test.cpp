// Properties of the two-market kinds on random pairs of price walks: the anchored running sums
// agree with a two-pass formula over the same window, also for prices near a billion, and the
// bounded kinds stay in their ranges.
#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include "kind_table.hpp"
#include "support/examples.hpp"
#include "tarvex/indicators/catalogue.hpp"
#include "tarvex/indicators/factory.hpp"

namespace tarvex::indicators::testing {
namespace pairs_properties_test {

const std::string REF = "ETH/USDT";
using Window = std::vector<std::pair<double, double>>;

// Two correlated walks around `level`, with a step of about 1.
Window random_walks(uint64_t seed, size_t count, double level) {
    std::mt19937_64 random(seed);
    std::normal_distribution<double> step(0.0, 1.0);
    Window out;
    double own = level, ref = level * 0.5;
    for (size_t i = 0; i < count; ++i) {
        const double common = step(random);
        own += common + 0.7 * step(random);
        ref += 0.5 * common + step(random);
        out.push_back({own, ref});
    }
    return out;
}

struct Moments {
    double mx, my, vx, vy, cov;
};
// The mean in one pass, the centred moments in a second, both taken from the oldest pair so that
// prices far from zero lose no digits to the batch formula either.
Moments two_pass(const Window& w) {
    const auto [x0, y0] = w.front();
    double sx = 0, sy = 0;
    for (const auto& [x, y] : w) {
        sx += x - x0;
        sy += y - y0;
    }
    const double n = static_cast<double>(w.size());
    const double dx = sx / n, dy = sy / n;
    Moments m{x0 + dx, y0 + dy, 0, 0, 0};
    for (const auto& [x, y] : w) {
        m.vx += ((x - x0) - dx) * ((x - x0) - dx);
        m.vy += ((y - y0) - dy) * ((y - y0) - dy);
        m.cov += ((x - x0) - dx) * ((y - y0) - dy);
    }
    m.vx /= n;
    m.vy /= n;
    m.cov /= n;
    return m;
}
Window changes(const Window& w) {
    Window out;
    for (size_t i = 1; i < w.size(); ++i) out.push_back({w[i].first - w[i - 1].first, w[i].second - w[i - 1].second});
    return out;
}
double correlation(const Moments& m) { return m.cov / std::sqrt(m.vx * m.vy); }

struct Property {
    const char* kind;
    std::vector<double> params;
    size_t window;  // the prices one value reads, oldest first
    std::function<double(const Window&)> batch;
};

const double RISK_FREE = 0.25;

const Property ANCHORED[] = {
    {"Beta", {20}, 20, [](const Window& w) { const auto m = two_pass(w); return m.cov / m.vy; }},
    {"Alpha", {20, RISK_FREE}, 20,
     [](const Window& w) {
         const auto m = two_pass(w);
         return m.mx - (RISK_FREE + m.cov / m.vy * (m.my - RISK_FREE));
     }},
    {"PearsonCorrelation", {20}, 20, [](const Window& w) { return correlation(two_pass(w)); }},
    {"RollingCovariance", {20}, 21, [](const Window& w) { return two_pass(changes(w)).cov; }},
    {"RollingCorrelation", {20}, 21, [](const Window& w) { return correlation(two_pass(changes(w))); }},
    {"SpreadBollingerBands", {20, 2}, 20,
     [](const Window& w) {
         Window spreads;
         for (const auto& [own, ref] : w) spreads.push_back({own - ref, 0.0});
         return two_pass(spreads).mx;
     }},
};

bool close(double got, double want) { return std::fabs(got - want) <= 1e-9 * std::fmax(1.0, std::fabs(want)); }

TEST(PairProperties, AnchoredKindsMatchATwoPassFormula) {
    for (const double level : {100.0, 1e9}) {
        const Window walks = random_walks(level == 100.0 ? 1 : 2, 400, level);
        for (const Property& p : ANCHORED) {
            SCOPED_TRACE(std::string(p.kind) + " at " + std::to_string(level));
            IndicatorBox kind = build_example({.kind = p.kind, .params = p.params, .reference = REF});
            for (size_t i = 0; i < walks.size(); ++i) {
                const auto got = kind->update(pair(walks[i].first, REF, walks[i].second).record());
                if (i + 1 < p.window) continue;
                ASSERT_TRUE(got) << i;
                const Window window(walks.begin() + (i + 1 - p.window), walks.begin() + (i + 1));
                const double want = p.batch(window);
                EXPECT_TRUE(close(*got, want)) << i << ": " << *got << " vs " << want;
            }
        }
    }
}

// The hedge ratio of each input over the last beta_period log prices, then the z-score of the
// newest of the last z_period spreads.
TEST(PairProperties, PairSpreadZScoreMatchesATwoPassFormula) {
    constexpr size_t BETA = 15, Z = 10;
    for (const double level : {100.0, 1e9}) {
        SCOPED_TRACE(level);
        const Window walks = random_walks(3, 300, level);
        IndicatorBox kind = build_example({.kind = "PairSpreadZScore", .params = {BETA, Z}, .reference = REF});
        std::vector<double> spreads;
        for (size_t i = 0; i < walks.size(); ++i) {
            const auto got = kind->update(pair(walks[i].first, REF, walks[i].second).record());
            if (i + 1 < BETA) continue;
            Window logs;
            for (size_t j = i + 1 - BETA; j <= i; ++j)
                logs.push_back({std::log(walks[j].second), std::log(walks[j].first)});
            const auto m = two_pass(logs);
            spreads.push_back(std::log(walks[i].first) - m.cov / m.vx * std::log(walks[i].second));
            if (spreads.size() < Z) continue;
            Window last;
            for (size_t j = spreads.size() - Z; j < spreads.size(); ++j) last.push_back({spreads[j], 0.0});
            const auto s = two_pass(last);
            const double want = (spreads.back() - s.mx) / std::sqrt(s.vx);
            ASSERT_TRUE(got) << i;
            EXPECT_TRUE(close(*got, want)) << i << ": " << *got << " vs " << want;
        }
    }
}

// Every kind of the group answers its first value on exactly the input its warm-up declares, and
// on every later one, with its catalogue parameters.
TEST(PairProperties, FirstValueComesAtTheDeclaredWarmup) {
    const Window walks = random_walks(5, 200, 100.0);
    size_t checked = 0;
    for (const arms::KindGroup& group : arms::kind_groups()) {
        if (group.name != "two_market") continue;
        for (const arms::ArmRow& row : group.kinds) {
            SCOPED_TRACE(row.kind);
            auto built = create_indicator(row.kind, example_params(row.kind), std::string_view(REF));
            ASSERT_TRUE(built.has_value());
            Indicator& kind = **built;
            for (size_t i = 0; i < walks.size(); ++i) {
                const auto got = kind.update(pair(walks[i].first, REF, walks[i].second).record());
                EXPECT_EQ(got.has_value(), i + 1 >= kind.warmup()) << i;
            }
            ++checked;
        }
    }
    EXPECT_EQ(checked, 25u);
}

TEST(PairProperties, BoundedKindsStayInTheirRanges) {
    struct Range {
        const char* kind;
        std::vector<double> params;
        double low, high;
    };
    const Range ranges[] = {
        {"PearsonCorrelation", {5}, -1, 1},      {"RollingCorrelation", {5}, -1, 1},
        {"SpearmanCorrelation", {7}, -1, 1},     {"KendallTau", {7}, -1, 1},
        {"SpreadHurst", {16}, 0, 1},             {"HasbrouckInformationShare", {8}, 0, 1},
        {"GrangerCausality", {12, 2}, 0, INFINITY},
    };
    std::mt19937_64 random(11);
    std::uniform_int_distribution<int> tick(-3, 3);
    for (const Range& r : ranges) {
        SCOPED_TRACE(r.kind);
        IndicatorBox kind = build_example({.kind = r.kind, .params = r.params, .reference = REF});
        // Coarse steps, so that ties, flat stretches and perfectly related windows all occur.
        double own = 50, ref = 20;
        size_t answered = 0;
        for (int i = 0; i < 2000; ++i) {
            own += tick(random) * 0.5;
            ref += i % 50 < 10 ? 0.0 : tick(random) * 0.25;
            const auto got = kind->update(pair(own, REF, ref).record());
            if (!got) continue;
            ++answered;
            EXPECT_GE(*got, r.low) << i;
            EXPECT_LE(*got, r.high) << i;
        }
        EXPECT_GT(answered, 1000u);
    }
}

}  // namespace pairs_properties_test
}  // namespace tarvex::indicators::testing
