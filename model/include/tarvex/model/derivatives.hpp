#pragma once
// Derivatives data of one market at one moment, and the union that carries exactly one datum.
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "tarvex/model/buffered_value.hpp"
#include "tarvex/model/decimal.hpp"
#include "tarvex/model/json_error.hpp"
#include "tarvex/model/symbol.hpp"

namespace tarvex::model {

struct FundingRate {
    Symbol symbol;
    Decimal rate;
    Decimal mark_price;
    int64_t timestamp = 0;

    static JsonResult<FundingRate> from_buffered(BufferedValue&& value);
    friend bool operator==(const FundingRate&, const FundingRate&) = default;
};

struct OpenInterest {
    Symbol symbol;
    Decimal open_interest;
    int64_t timestamp = 0;

    static JsonResult<OpenInterest> from_buffered(BufferedValue&& value);
    friend bool operator==(const OpenInterest&, const OpenInterest&) = default;
};

struct Liquidation {
    Symbol symbol;
    Side side = Side::Buy;
    Decimal price;
    Decimal quantity;
    int64_t timestamp = 0;

    static JsonResult<Liquidation> from_buffered(BufferedValue&& value);
    friend bool operator==(const Liquidation&, const Liquidation&) = default;
};

// The two sizes; no ratio is stored.
struct LongShortRatio {
    Symbol symbol;
    Decimal long_size;
    Decimal short_size;
    int64_t timestamp = 0;

    static JsonResult<LongShortRatio> from_buffered(BufferedValue&& value);
    friend bool operator==(const LongShortRatio&, const LongShortRatio&) = default;
};

struct MarkIndex {
    Symbol symbol;
    Decimal mark_price;
    Decimal index_price;
    int64_t timestamp = 0;

    static JsonResult<MarkIndex> from_buffered(BufferedValue&& value);
    friend bool operator==(const MarkIndex&, const MarkIndex&) = default;
};

inline constexpr std::string_view derivatives_variant_names[] = {"Funding", "OpenInterest", "Liquidation",
                                                                 "LongShortRatio", "MarkIndex"};

struct DerivativesEvent {
    // Alternatives in declaration order: Funding 0 to MarkIndex 4.
    using Variant = std::variant<FundingRate, OpenInterest, Liquidation, LongShortRatio, MarkIndex>;
    Variant value;

    // A single-key object naming the variant, whose value is the record.
    static JsonResult<DerivativesEvent> from_buffered(BufferedValue&& value);
    size_t index() const { return value.index(); }
    std::string_view variant_name() const { return derivatives_variant_names[value.index()]; }
    const Symbol& symbol() const;
    friend bool operator==(const DerivativesEvent&, const DerivativesEvent&) = default;
};

// Written form: "Funding":{...} (the variant key and the record), without the enclosing braces.
void append_json_fields(std::string& out, const DerivativesEvent& event);

}  // namespace tarvex::model
