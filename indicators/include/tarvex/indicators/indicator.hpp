#pragma once
// The interface of every indicator kind. The terminal owns each indicator in a box and drives
// all of them alike, one input record at a time.
#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "tarvex/indicators/indicator_input.hpp"

namespace tarvex::indicators {

// One named component of an indicator's newest value; names are the kind's static texts.
struct IndicatorOutput {
    std::string_view name;
    double value = 0.0;
    friend bool operator==(const IndicatorOutput&, const IndicatorOutput&) = default;
};

// A view of the kind's own storage, valid until its next update.
using IndicatorOutputs = std::span<const IndicatorOutput>;

class Indicator {
public:
    virtual ~Indicator() = default;

    // Folds one input into the state; the newest value when the kind has one, and only when it
    // is finite. Called for every input of the market, whether or not it holds the kind's part.
    virtual std::optional<double> update(const IndicatorInput& input) = 0;
    // The newest value as named components; empty for single-value kinds.
    virtual IndicatorOutputs outputs() const = 0;
    // How many inputs the kind consumes before its first value; fixed when it is built.
    virtual size_t warmup() const = 0;
    // True exactly for the kinds that compare two markets.
    virtual bool needs_reference() const = 0;
    // True exactly for the order-book kinds; decides whether the feeding code copies the book.
    virtual bool needs_book() const = 0;
};

using IndicatorBox = std::unique_ptr<Indicator>;

}  // namespace tarvex::indicators
