/*
 * Reads panel descriptions, made of a kind, a rectangle and a depth, from JSON. A record can come
 * straight from the text or from a value buffered earlier, so each table row carries two readers,
 * text first and buffered second. The rows of PanelSpec call the RectSpec and PanelKind readers of
 * the matching form, and panel_specs_from_json applies the text form to a whole list.
 */
#include "tarvex/model/panel_spec.hpp"

#include "tarvex/model/field_readers.hpp"
#include "tarvex/model/record.hpp"

namespace tarvex::model {
namespace {

// Nothing in this table relates the four numbers to one another or to a panel area.
constexpr FieldSpec<RectSpec> rect_fields[] = {
    {"x", Presence::Required, fields::text_u16<&RectSpec::x>, fields::u16<&RectSpec::x>},
    {"y", Presence::Required, fields::text_u16<&RectSpec::y>, fields::u16<&RectSpec::y>},
    {"w", Presence::Required, fields::text_u16<&RectSpec::w>, fields::u16<&RectSpec::w>},
    {"h", Presence::Required, fields::text_u16<&RectSpec::h>, fields::u16<&RectSpec::h>},
};
constexpr RecordSpec<RectSpec> rect_record{"struct RectSpec", "struct RectSpec with 4 elements", rect_fields};

JsonResult<void> kind_text(TextReader& in, PanelSpec& p) { return assign(p.kind, panel_kind_from_json(in)); }
JsonResult<void> kind_buffered(BufferedValue&& v, PanelSpec& p) {
    return assign(p.kind, panel_kind_from_buffered(std::move(v)));
}
JsonResult<void> rect_text(TextReader& in, PanelSpec& p) { return assign(p.rect, RectSpec::from_json(in)); }
JsonResult<void> rect_buffered(BufferedValue&& v, PanelSpec& p) {
    return assign(p.rect, RectSpec::from_buffered(std::move(v)));
}

// Only depth is not marked as required. A new row needs both readers, or the record can no longer
// be read in one of its two forms.
constexpr FieldSpec<PanelSpec> panel_fields[] = {
    {"kind", Presence::Required, kind_text, kind_buffered},
    {"rect", Presence::Required, rect_text, rect_buffered},
    {"depth", Presence::OptionalDefaulted, fields::text_optional_usize<&PanelSpec::depth>,
     fields::optional_usize<&PanelSpec::depth>},
};
constexpr RecordSpec<PanelSpec> panel_record{"struct PanelSpec", "struct PanelSpec with 3 elements", panel_fields};

}  // namespace

// Looks up a bare name rather than a JSON value. The match is exact, including case, and the
// position found becomes the enumerator's value, so panel_kind_names must follow the order of the
// enum.
JsonResult<PanelKind> panel_kind_from_name(std::string_view name) {
    for (size_t i = 0; i < std::size(panel_kind_names); ++i)
        if (panel_kind_names[i] == name) return static_cast<PanelKind>(i);
    return std::unexpected(JsonError::custom(msg::unknown_variant(name, panel_kind_names)));
}

JsonResult<PanelKind> panel_kind_from_json(TextReader& in) {
    return enum_at<PanelKind>(read_unit_enum(in, panel_kind_names));
}

JsonResult<PanelKind> panel_kind_from_buffered(BufferedValue&& value) {
    return enum_at<PanelKind>(read_unit_enum(std::move(value), panel_kind_names));
}

JsonResult<RectSpec> RectSpec::from_json(TextReader& in) { return read_record(in, rect_record); }
JsonResult<RectSpec> RectSpec::from_buffered(BufferedValue&& value) { return read_record(std::move(value), rect_record); }

JsonResult<PanelSpec> PanelSpec::from_json(TextReader& in) { return read_record(in, panel_record); }
JsonResult<PanelSpec> PanelSpec::from_buffered(BufferedValue&& value) {
    return read_record(std::move(value), panel_record);
}

JsonResult<std::vector<PanelSpec>> panel_specs_from_json(TextReader& in) {
    return read_list<PanelSpec>(in, [](TextReader& r) { return PanelSpec::from_json(r); });
}

}  // namespace tarvex::model
