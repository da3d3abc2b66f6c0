/*
 * Reads a partial derivatives update in which any key may be left out. The values are doubles
 * rather than the decimals used by the full derivatives records, and from_buffered hands the whole
 * job to read_record with the table below.
 */
#include "tarvex/model/derivatives_update.hpp"

#include "tarvex/model/field_readers.hpp"
#include "tarvex/model/record.hpp"

namespace tarvex::model {
namespace {

using U = DerivativesUpdate;

// The timestamp is the one plain integer: when its key is absent it takes a default value, so a
// reader of the struct cannot tell a missing timestamp from one sent with that value. The other
// nine are optionals.
constexpr FieldSpec<U> update_fields[] = {
    {"funding_rate", Presence::OptionalDefaulted, nullptr, fields::optional_f64<&U::funding_rate>},
    {"mark_price", Presence::OptionalDefaulted, nullptr, fields::optional_f64<&U::mark_price>},
    {"index_price", Presence::OptionalDefaulted, nullptr, fields::optional_f64<&U::index_price>},
    {"futures_price", Presence::OptionalDefaulted, nullptr, fields::optional_f64<&U::futures_price>},
    {"open_interest", Presence::OptionalDefaulted, nullptr, fields::optional_f64<&U::open_interest>},
    {"long_size", Presence::OptionalDefaulted, nullptr, fields::optional_f64<&U::long_size>},
    {"short_size", Presence::OptionalDefaulted, nullptr, fields::optional_f64<&U::short_size>},
    {"long_liquidation", Presence::OptionalDefaulted, nullptr, fields::optional_f64<&U::long_liquidation>},
    {"short_liquidation", Presence::OptionalDefaulted, nullptr, fields::optional_f64<&U::short_liquidation>},
    {"timestamp", Presence::Defaulted, nullptr, fields::i64<&U::timestamp>},
};
// Every field is defaulted, so the length text never shows.
constexpr RecordSpec<U> update_record{"struct DerivativesUpdate", "struct DerivativesUpdate with 10 elements",
                                      update_fields, /*refuse_unknown=*/true};

}  // namespace

JsonResult<DerivativesUpdate> DerivativesUpdate::from_buffered(BufferedValue&& value) {
    return read_record(std::move(value), update_record);
}

}  // namespace tarvex::model
