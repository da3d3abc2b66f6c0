#pragma once
// The named fields that a chart kind's worked example expects, written as names and values.
#include <initializer_list>
#include <string_view>
#include <vector>

#include "tarvex/indicators/indicator.hpp"

namespace tarvex::indicators::testing::chart_fields {

inline std::vector<IndicatorOutput> named(std::initializer_list<std::string_view> names,
                                          std::initializer_list<double> values) {
    std::vector<IndicatorOutput> out;
    auto v = values.begin();
    for (std::string_view name : names) out.push_back({name, *v++});
    return out;
}

}  // namespace tarvex::indicators::testing::chart_fields
