/*
 * Reads and writes five kinds of derivatives market records, and the event that holds one of them.
 * Reading is table-driven: each record's from_buffered hands its value and its field table to
 * read_record, and DerivativesEvent::from_buffered first splits off the variant name, then passes
 * the body to the matching record. Writing goes the other way, through hand-written append_record
 * overloads picked by std::visit. The tables and the overloads list the same keys separately, so a
 * field added to one must be added to the other for a record to read back what was written.
 */
#include "tarvex/model/derivatives.hpp"

#include "tarvex/model/field_readers.hpp"
#include "tarvex/model/json_writer.hpp"
#include "tarvex/model/record.hpp"

namespace tarvex::model {
namespace {

// The third slot takes a reader for a TextReader and is null here, because these records are read
// only through from_buffered; the fourth slot reads a buffered value. The rows stand in the order
// in which append_record writes the keys.
constexpr FieldSpec<FundingRate> funding_fields[] = {
    {"symbol", Presence::Required, nullptr, fields::symbol<&FundingRate::symbol>},
    {"rate", Presence::Required, nullptr, fields::decimal<&FundingRate::rate>},
    {"mark_price", Presence::Required, nullptr, fields::decimal<&FundingRate::mark_price>},
    {"timestamp", Presence::Required, nullptr, fields::i64<&FundingRate::timestamp>},
};
// The second text is what a length error quotes, as in "invalid length 3, expected struct
// FundingRate with 4 elements". Its count is plain text, so it has to be changed by hand when
// funding_fields gains or loses a row.
constexpr RecordSpec<FundingRate> funding_record{"struct FundingRate", "struct FundingRate with 4 elements",
                                                 funding_fields};

constexpr FieldSpec<OpenInterest> open_interest_fields[] = {
    {"symbol", Presence::Required, nullptr, fields::symbol<&OpenInterest::symbol>},
    {"open_interest", Presence::Required, nullptr, fields::decimal<&OpenInterest::open_interest>},
    {"timestamp", Presence::Required, nullptr, fields::i64<&OpenInterest::timestamp>},
};
constexpr RecordSpec<OpenInterest> open_interest_record{"struct OpenInterest", "struct OpenInterest with 3 elements",
                                                        open_interest_fields};

constexpr FieldSpec<Liquidation> liquidation_fields[] = {
    {"symbol", Presence::Required, nullptr, fields::symbol<&Liquidation::symbol>},
    {"side", Presence::Required, nullptr, fields::side<&Liquidation::side>},
    {"price", Presence::Required, nullptr, fields::decimal<&Liquidation::price>},
    {"quantity", Presence::Required, nullptr, fields::decimal<&Liquidation::quantity>},
    {"timestamp", Presence::Required, nullptr, fields::i64<&Liquidation::timestamp>},
};
constexpr RecordSpec<Liquidation> liquidation_record{"struct Liquidation", "struct Liquidation with 5 elements",
                                                     liquidation_fields};

constexpr FieldSpec<LongShortRatio> long_short_fields[] = {
    {"symbol", Presence::Required, nullptr, fields::symbol<&LongShortRatio::symbol>},
    {"long_size", Presence::Required, nullptr, fields::decimal<&LongShortRatio::long_size>},
    {"short_size", Presence::Required, nullptr, fields::decimal<&LongShortRatio::short_size>},
    {"timestamp", Presence::Required, nullptr, fields::i64<&LongShortRatio::timestamp>},
};
constexpr RecordSpec<LongShortRatio> long_short_record{"struct LongShortRatio",
                                                       "struct LongShortRatio with 4 elements", long_short_fields};

constexpr FieldSpec<MarkIndex> mark_index_fields[] = {
    {"symbol", Presence::Required, nullptr, fields::symbol<&MarkIndex::symbol>},
    {"mark_price", Presence::Required, nullptr, fields::decimal<&MarkIndex::mark_price>},
    {"index_price", Presence::Required, nullptr, fields::decimal<&MarkIndex::index_price>},
    {"timestamp", Presence::Required, nullptr, fields::i64<&MarkIndex::timestamp>},
};
constexpr RecordSpec<MarkIndex> mark_index_record{"struct MarkIndex", "struct MarkIndex with 4 elements",
                                                  mark_index_fields};

// Writes the first pair, without a leading comma. Each append_record calls it before anything else
// and opens its later keys with a comma, so the pairs join up without tracking a separator. The
// enclosing braces come from append_json_fields.
void append_symbol_field(std::string& out, const Symbol& symbol) {
    out += "\"symbol\":";
    append_json(out, symbol);
}

// One overload per record type, selected by the generic lambda in append_json_fields. A new
// alternative in the event's variant does not compile there until it has an overload of its own.
void append_record(std::string& out, const FundingRate& r) {
    append_symbol_field(out, r.symbol);
    out += ",\"rate\":";
    append_json_decimal(out, r.rate);
    out += ",\"mark_price\":";
    append_json_decimal(out, r.mark_price);
    out += ",\"timestamp\":";
    append_json_integer(out, r.timestamp);
}

void append_record(std::string& out, const OpenInterest& r) {
    append_symbol_field(out, r.symbol);
    out += ",\"open_interest\":";
    append_json_decimal(out, r.open_interest);
    out += ",\"timestamp\":";
    append_json_integer(out, r.timestamp);
}

void append_record(std::string& out, const Liquidation& r) {
    append_symbol_field(out, r.symbol);
    out += ",\"side\":";
    append_json(out, r.side);
    out += ",\"price\":";
    append_json_decimal(out, r.price);
    out += ",\"quantity\":";
    append_json_decimal(out, r.quantity);
    out += ",\"timestamp\":";
    append_json_integer(out, r.timestamp);
}

void append_record(std::string& out, const LongShortRatio& r) {
    append_symbol_field(out, r.symbol);
    out += ",\"long_size\":";
    append_json_decimal(out, r.long_size);
    out += ",\"short_size\":";
    append_json_decimal(out, r.short_size);
    out += ",\"timestamp\":";
    append_json_integer(out, r.timestamp);
}

void append_record(std::string& out, const MarkIndex& r) {
    append_symbol_field(out, r.symbol);
    out += ",\"mark_price\":";
    append_json_decimal(out, r.mark_price);
    out += ",\"index_price\":";
    append_json_decimal(out, r.index_price);
    out += ",\"timestamp\":";
    append_json_integer(out, r.timestamp);
}

}  // namespace

JsonResult<FundingRate> FundingRate::from_buffered(BufferedValue&& value) {
    return read_record(std::move(value), funding_record);
}
JsonResult<OpenInterest> OpenInterest::from_buffered(BufferedValue&& value) {
    return read_record(std::move(value), open_interest_record);
}
JsonResult<Liquidation> Liquidation::from_buffered(BufferedValue&& value) {
    return read_record(std::move(value), liquidation_record);
}
JsonResult<LongShortRatio> LongShortRatio::from_buffered(BufferedValue&& value) {
    return read_record(std::move(value), long_short_record);
}
JsonResult<MarkIndex> MarkIndex::from_buffered(BufferedValue&& value) {
    return read_record(std::move(value), mark_index_record);
}

// Expects a variant name wrapping one record. The read can fail at three points, in this order:
// splitting off the name, finding no body behind it, and reading the record itself; the first
// failure ends it.
JsonResult<DerivativesEvent> DerivativesEvent::from_buffered(BufferedValue&& value) {
    auto variant = read_external_variant(std::move(value), derivatives_variant_names);
    if (!variant) return std::unexpected(std::move(variant.error()));
    // Every variant wraps a record, so the bare name has no body to read.
    if (!variant->body)
        return std::unexpected(JsonError::custom(msg::invalid_type(describe::unit_variant, "newtype variant")));
    // The body is taken out of the optional once, and exactly one case below runs, so a single
    // record reader consumes it.
    BufferedValue body = std::move(*variant->body);
    // The index is a position in derivatives_variant_names, so the cases must follow that array's
    // order. The default case takes 4 and anything above it, so a name appended to the array needs
    // its own case or its body would be read as a MarkIndex.
    switch (variant->index) {
        case 0: return wrapped<DerivativesEvent>(FundingRate::from_buffered(std::move(body)));
        case 1: return wrapped<DerivativesEvent>(OpenInterest::from_buffered(std::move(body)));
        case 2: return wrapped<DerivativesEvent>(Liquidation::from_buffered(std::move(body)));
        case 3: return wrapped<DerivativesEvent>(LongShortRatio::from_buffered(std::move(body)));
        default: return wrapped<DerivativesEvent>(MarkIndex::from_buffered(std::move(body)));
    }
}

const Symbol& DerivativesEvent::symbol() const {
    // The explicit return type matters: with plain deduction the lambda would return a copy, and
    // the reference handed out would dangle. The result points into this event and lasts no longer
    // than the event does.
    return std::visit([](const auto& record) -> const Symbol& { return record.symbol; }, value);
}

// Writes one pair, the variant name and its record in braces, with no braces around the pair. That
// lets the caller place it in an object it has already opened, as the event writer does after its
// "type" pair.
void append_json_fields(std::string& out, const DerivativesEvent& event) {
    out += '"';
    out += event.variant_name();
    out += "\":{";
    std::visit([&](const auto& record) { append_record(out, record); }, event.value);
    out += '}';
}

}  // namespace tarvex::model
