/*
 * Reads a reply body into its code, message and data through one record description. The data
 * stays a buffered value, so the envelope reads whatever shape its content has.
 */
#include "tarvex/exchanges/code_envelope.hpp"

#include "tarvex/exchanges/reply_readers.hpp"
#include "tarvex/model/field_readers.hpp"

namespace tarvex::exchanges {
namespace {

using model::Presence;
namespace fields = model::fields;

model::JsonResult<void> envelope_data(model::TextReader& in, CodeEnvelope& envelope) {
    return model::assign(envelope.data, in.read_buffered());
}

// A reply without a code is refused, while msg and data may be left out. The fields are read from
// text; the buffered reader's slot is filled with text_path_only.
constexpr model::FieldSpec<CodeEnvelope> envelope_fields[] = {
    {"code", Presence::Required, fields::text_text<&CodeEnvelope::code>, text_path_only<CodeEnvelope>},
    {"msg", Presence::Defaulted, fields::text_text<&CodeEnvelope::msg>, text_path_only<CodeEnvelope>},
    {"data", Presence::Defaulted, envelope_data, text_path_only<CodeEnvelope>},
};
constexpr model::RecordSpec<CodeEnvelope> envelope_record{"struct Envelope", "struct Envelope with 3 elements",
                                                          envelope_fields};

}  // namespace

std::expected<CodeEnvelope, model::ExchangeError> read_code_envelope(std::string_view body) {
    return read_reply_record(body, envelope_record);
}

}  // namespace tarvex::exchanges
