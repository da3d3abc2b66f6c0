#pragma once
// The named components of a kind's newest value: static name texts, the values in a member
// array, and a flag telling whether the latest update published them. An update that gives no
// value empties the list, so the caller never reads components of an earlier value.
#include <array>
#include <cstddef>
#include <string_view>

#include "tarvex/indicators/indicator.hpp"

namespace tarvex::indicators {

template <size_t N>
class NamedOutputs {
public:
    // `names` are the kind's static texts, in the order the kind publishes them.
    explicit constexpr NamedOutputs(const std::array<std::string_view, N>& names) {
        for (size_t i = 0; i < N; ++i) items_[i].name = names[i];
    }

    void publish(const std::array<double, N>& values) {
        for (size_t i = 0; i < N; ++i) items_[i].value = values[i];
        published_ = true;
    }
    void clear() { published_ = false; }

    IndicatorOutputs view() const { return published_ ? IndicatorOutputs(items_) : IndicatorOutputs(); }

private:
    std::array<IndicatorOutput, N> items_{};
    bool published_ = false;
};

}  // namespace tarvex::indicators
