/*
 * Reads a SourceSpec from JSON, either directly from text or from a value that is already
 * buffered. Both routes resolve the variant name to an index, switch on it and let a constant
 * field table drive the reading of the body into a new variant struct. The indices follow
 * source_variant_names, so the order of those names and the cases of both switches must change
 * together.
 */
#include "tarvex/model/source_spec.hpp"

#include "tarvex/model/field_readers.hpp"
#include "tarvex/model/record.hpp"

namespace tarvex::model {
namespace {

using Live = SourceSpec::Live;
using Replay = SourceSpec::Replay;
using Synth = SourceSpec::Synth;

// Reads the market kind from text; market_buffered is its counterpart for buffered values. The
// live_fields row names both, so a change to the accepted forms has to reach the two of them.
JsonResult<void> market_text(TextReader& in, Live& live) { return assign(live.market, market_kind_from_json(in)); }
JsonResult<void> market_buffered(BufferedValue&& v, Live& live) {
    return assign(live.market, market_kind_from_buffered(std::move(v)));
}

// A row holds the key, whether it must be present, the reader for text and the reader for a
// buffered value. Both readers of a row must target the same member, or the two routes would fill
// different fields. Here venue and symbol must be given, while testnet and market may be left out.
constexpr FieldSpec<Live> live_fields[] = {
    {"venue", Presence::Required, fields::text_text<&Live::venue>, fields::text<&Live::venue>},
    {"symbol", Presence::Required, fields::text_text<&Live::symbol>, fields::text<&Live::symbol>},
    {"testnet", Presence::Defaulted, fields::text_boolean<&Live::testnet>, fields::boolean<&Live::testnet>},
    {"market", Presence::Defaulted, market_text, market_buffered},
};
// The element count in the second text is typed by hand and has to follow the number of rows in
// the table, here 4.
constexpr RecordSpec<Live> live_record{"struct variant SourceSpec::Live",
                                       "struct variant SourceSpec::Live with 4 elements", live_fields};

constexpr FieldSpec<Replay> replay_fields[] = {
    {"dataset", Presence::Required, fields::text_text<&Replay::dataset>, fields::text<&Replay::dataset>},
};
constexpr RecordSpec<Replay> replay_record{"struct variant SourceSpec::Replay",
                                           "struct variant SourceSpec::Replay with 1 element", replay_fields};

constexpr FieldSpec<Synth> synth_fields[] = {
    {"seed", Presence::Required, fields::text_u64<&Synth::seed>, fields::u64<&Synth::seed>},
};
constexpr RecordSpec<Synth> synth_record{"struct variant SourceSpec::Synth",
                                         "struct variant SourceSpec::Synth with 1 element", synth_fields};

// Answers a struct variant given by its bare name, such as "Live" with no body. Both struct_body
// overloads use it, so the text and buffered routes word this failure alike.
JsonError unit_name_for_struct_variant() {
    return JsonError::custom(msg::invalid_type(describe::unit_variant, "struct variant"));
}

// Text path: the body follows the variant name and must be an object or an array.
template <class V>
JsonResult<SourceSpec> struct_body(TextReader& in, bool has_body, const RecordSpec<V>& record) {
    if (!has_body) return std::unexpected(unit_name_for_struct_variant());
    // Value-initialised, so a plain number or flag that the body leaves out does not start with an
    // indeterminate value.
    V variant{};
    if (auto r = read_record_into(in, record, variant, record.expecting); !r) return std::unexpected(std::move(r.error()));
    return SourceSpec{std::move(variant)};
}

// Buffered path: a body that is neither an object nor a list names no variant in its message.
template <class V>
JsonResult<SourceSpec> struct_body(std::optional<BufferedValue>&& body, const RecordSpec<V>& record) {
    if (!body) return std::unexpected(unit_name_for_struct_variant());
    V variant{};
    // The last argument is the description for a body of the wrong shape. The text route passes
    // record.expecting there, which names the variant, so the two messages differ on purpose.
    if (auto r = read_record_buffered_into(std::move(*body), record, variant, "struct variant"); !r)
        return std::unexpected(std::move(r.error()));
    return SourceSpec{std::move(variant)};
}

// Reads only what belongs to the variant itself. In the object form the enclosing object is still
// open on return, and from_json finishes it.
JsonResult<SourceSpec> body_from_json(TextReader& in, const VariantName& name) {
    switch (name.index) {
        case 0: return struct_body(in, name.has_body, live_record);
        case 1: return struct_body(in, name.has_body, replay_record);
        case 2: return struct_body(in, name.has_body, synth_record);
        default:
            // Manual: the body of the object form must be the literal null.
            if (name.has_body) {
                if (auto r = in.read_unit(); !r) return std::unexpected(std::move(r.error()));
            }
            // Reached with or without a body, so both the bare name and the object form with null
            // give Manual.
            return SourceSpec{SourceSpec::Manual{}};
    }
}

}  // namespace

JsonResult<SourceSpec> SourceSpec::from_json(TextReader& in) {
    auto name = read_external_variant(in, source_variant_names);
    if (!name) return std::unexpected(std::move(name.error()));
    auto spec = body_from_json(in, *name);
    if (!spec) return spec;
    // Only the object form has something left to finish; a bare name is complete by now. The step
    // follows the body, so an error in the body is the one reported.
    if (name->has_body) {
        if (auto r = finish_external_variant(in); !r) return std::unexpected(std::move(r.error()));
    }
    return spec;
}

JsonResult<SourceSpec> SourceSpec::from_buffered(BufferedValue&& value) {
    auto variant = read_external_variant(std::move(value), source_variant_names);
    if (!variant) return std::unexpected(std::move(variant.error()));
    // An index above 2 falls to the default and becomes Manual. A name added to
    // source_variant_names therefore needs its own case here and in body_from_json.
    switch (variant->index) {
        case 0: return struct_body(std::move(variant->body), live_record);
        case 1: return struct_body(std::move(variant->body), replay_record);
        case 2: return struct_body(std::move(variant->body), synth_record);
        default:
            // Manual: no body, null or an empty object.
            if (variant->body) {
                if (auto r = buffered::read_unit(*variant->body); !r) return std::unexpected(std::move(r.error()));
            }
            return SourceSpec{SourceSpec::Manual{}};
    }
}

// Elements take the text route, so a single list may mix bare names and object forms.
JsonResult<std::vector<SourceSpec>> source_specs_from_json(TextReader& in) {
    return read_list<SourceSpec>(in, [](TextReader& r) { return SourceSpec::from_json(r); });
}

}  // namespace tarvex::model
