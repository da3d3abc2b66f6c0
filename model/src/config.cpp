#include "tarvex/model/config.hpp"

#include "tarvex/model/field_readers.hpp"
#include "tarvex/model/record.hpp"
#include "tarvex/model/timeframe.hpp"

namespace tarvex::model {
namespace {

JsonResult<void> sources_field(TextReader& in, Config& c) { return assign(c.sources, source_specs_from_json(in)); }
JsonResult<void> layout_field(TextReader& in, Config& c) { return assign(c.layout, Layout::from_json(in)); }
JsonResult<void> indicators_field(TextReader& in, Config& c) {
    return assign(c.indicators, indicator_specs_from_json(in));
}
JsonResult<void> profiles_field(TextReader& in, Config& c) { return assign(c.profiles, indicator_specs_from_json(in)); }
JsonResult<void> bars_field(TextReader& in, Config& c) { return assign(c.bars, indicator_specs_from_json(in)); }

// The text is converted at once; a refused timeframe carries the terminal error's display text,
// so the terminal's own wrapping shows "invalid config: " twice.
JsonResult<void> timeframe_field(TextReader& in, Config& c) {
    auto text = in.read_string();
    if (!text) return std::unexpected(std::move(text.error()));
    auto ms = parse_timeframe(*text);
    if (!ms) return std::unexpected(JsonError::custom(ms.error().display()));
    c.timeframe = *ms;
    return {};
}

// Only the text path: the configuration is never held as a buffered value.
constexpr FieldSpec<Config> config_fields[] = {
    {"sources", Presence::Defaulted, sources_field, nullptr},
    {"layout", Presence::Defaulted, layout_field, nullptr},
    {"indicators", Presence::Defaulted, indicators_field, nullptr},
    {"timeframe", Presence::Defaulted, timeframe_field, nullptr},
    {"profiles", Presence::Defaulted, profiles_field, nullptr},
    {"bars", Presence::Defaulted, bars_field, nullptr},
    {"record", Presence::OptionalDefaulted, fields::text_optional_usize<&Config::record>, nullptr},
    {"backfill", Presence::Defaulted, fields::text_usize<&Config::backfill>, nullptr},
};
// Every field is defaulted, so the length text never shows.
constexpr RecordSpec<Config> config_record{"struct Config", "struct Config with 8 elements", config_fields};

}  // namespace

JsonResult<Config> Config::from_json(std::string_view text) {
    TextReader in(text);
    auto config = read_record(in, config_record);
    if (!config) return config;
    if (auto f = in.finish(); !f) return std::unexpected(std::move(f.error()));
    return config;
}

}  // namespace tarvex::model
