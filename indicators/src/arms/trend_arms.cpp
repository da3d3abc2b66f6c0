// Factory arms of the trend, momentum and cycle kinds, one row per kind in catalogue order.
#include <array>

#include "arms/arm.hpp"
#include "indicators/ema.hpp"
#include "indicators/sma.hpp"

namespace tarvex::indicators::arms {
namespace {

using namespace std::string_view_literals;

constexpr std::array TREND_ARMS{
    ArmRow{"Ema"sv, period_arm<Ema>},
    ArmRow{"Sma"sv, period_arm<Sma>},
};

}  // namespace

std::span<const ArmRow> trend_arms() { return TREND_ARMS; }

}  // namespace tarvex::indicators::arms
