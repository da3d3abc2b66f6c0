/*
 * Reads indicator specifications from JSON, either singly from a buffered value or as a list
 * straight from text, and supplies a built-in default list. One field table serves both routes,
 * since each row carries a text reader and a buffered reader.
 */
#include "tarvex/model/indicator_spec.hpp"

#include "tarvex/model/field_readers.hpp"
#include "tarvex/model/record.hpp"

namespace tarvex::model {
namespace {

// The text and buffered versions must accept the same lists of numbers, or a spec would read
// differently depending on the route it arrived by.
JsonResult<void> params_text(TextReader& in, IndicatorSpec& spec) {
    return assign(spec.params, read_list<double>(in, [](TextReader& r) { return r.read_f64(); }));
}
JsonResult<void> params_buffered(BufferedValue&& v, IndicatorSpec& spec) {
    return assign(spec.params,
                  read_list<double>(std::move(v), [](BufferedValue&& e) { return buffered::read_f64(e); }));
}

constexpr FieldSpec<IndicatorSpec> indicator_fields[] = {
    {"kind", Presence::Required, fields::text_text<&IndicatorSpec::kind>, fields::text<&IndicatorSpec::kind>},
    {"params", Presence::Defaulted, params_text, params_buffered},
    {"reference", Presence::OptionalDefaulted, fields::text_optional_text<&IndicatorSpec::reference>,
     fields::optional_text<&IndicatorSpec::reference>},
};
constexpr RecordSpec<IndicatorSpec> indicator_record{"struct IndicatorSpec", "struct IndicatorSpec with 3 elements",
                                                     indicator_fields};

}  // namespace

JsonResult<IndicatorSpec> IndicatorSpec::from_buffered(BufferedValue&& value) {
    return read_record(std::move(value), indicator_record);
}

// Each element is read directly from the text through the third slot of the table, without being
// buffered first.
JsonResult<std::vector<IndicatorSpec>> indicator_specs_from_json(TextReader& in) {
    return read_list<IndicatorSpec>(in, [](TextReader& r) { return read_record(r, indicator_record); });
}

std::vector<IndicatorSpec> default_indicators() {
    return {
        IndicatorSpec{"Sma", {20.0}, std::nullopt},
        IndicatorSpec{"Ema", {50.0}, std::nullopt},
    };
}

}  // namespace tarvex::model
