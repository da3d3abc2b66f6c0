/*
 * Answers by searching the name lists from start to end, with no state between calls.
 * expected_warmup asks warmup_rule for the family, then applies that family's formula to the
 * parameters.
 */
#include "support/slot_rules.hpp"

#include <algorithm>

namespace tarvex::indicators::slot_rules {
namespace {

bool listed(std::span<const std::string_view> names, std::string_view kind) {
    return std::ranges::find(names, kind) != names.end();
}

}  // namespace

Warmup warmup_rule(std::string_view kind) {
    using namespace lists;
    if (listed(WARMUP_W1, kind)) return Warmup::W1;
    if (listed(WARMUP_W2, kind)) return Warmup::W2;
    if (listed(WARMUP_W3, kind)) return Warmup::W3;
    if (listed(WARMUP_W4, kind)) return Warmup::W4;
    if (listed(WARMUP_W5, kind)) return Warmup::W5;
    if (listed(WARMUP_W6, kind)) return Warmup::W6;
    if (listed(WARMUP_W7, kind)) return Warmup::W7;
    if (listed(WARMUP_W8, kind)) return Warmup::W8;
    return Warmup::Own;
}

std::optional<size_t> expected_warmup(std::string_view kind, std::span<const double> params) {
    // A missing parameter counts as 0 and a fraction is cut off, so 14.9 gives 14. The result must
    // fit size_t: for NaN or -3 the cast is undefined.
    const auto param = [&](size_t i) { return i < params.size() ? static_cast<size_t>(params[i]) : 0; };
    switch (warmup_rule(kind)) {
        case Warmup::Own: return std::nullopt;
        case Warmup::W1: return 1;
        case Warmup::W2: return 2;
        case Warmup::W3: return 3;
        case Warmup::W4: return param(0);
        case Warmup::W5: return param(0) + 1;
        case Warmup::W6: return param(1);
        // The second term wins only below 3: 1 gives 2 and 2 gives 3, while 20 gives 20.
        case Warmup::W7: return std::max(param(0), param(0) / 2 + 2);
        case Warmup::W8: return 5;
    }
    return std::nullopt;
}

bool has_named_outputs(std::string_view kind) { return listed(lists::NAMED_OUTPUT_KINDS, kind); }

}  // namespace tarvex::indicators::slot_rules
