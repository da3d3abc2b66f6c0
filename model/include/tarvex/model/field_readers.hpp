/*
 * Turns a pointer to a record member, given as a template argument, into a function that reads one
 * value and stores it in that member. The functions come in two families: one takes a
 * BufferedValue that is already held, the other pulls the value from a TextReader at its current
 * position. In both, the typed read yields a JsonResult and assign combines it with the member, so
 * the outcome comes back as a JsonResult<void>. Optional members go through one shared helper per
 * family, which settles null before the typed read runs.
 */
#pragma once
// Field readers for record tables: one function per scalar kind, bound to a record member at
// compile time, so that a record's FieldSpec table names only keys, presence and readers. The
// model's records and the venues' reply records are read with the same ones, so both report a
// missing, repeated or mistyped field in the same words.
#include <optional>
#include <string>

#include "tarvex/model/buffered_reader.hpp"
#include "tarvex/model/record.hpp"
#include "tarvex/model/symbol.hpp"
#include "tarvex/model/text_reader.hpp"

namespace tarvex::model::fields {

// Left undefined on purpose of matching: an argument that is no pointer to member finds no
// definition and fails to compile.
template <class T>
struct member_traits;
// Splits a member pointer type into its class and its member type: for &Order::quantity, of type
// Decimal Order::*, R is Order and T is Decimal.
template <class R, class T>
struct member_traits<T R::*> {
    using record = R;
    using type = T;
};
// Derives the record parameter from the member, so callers name only the member. All buffered
// readers of one record's members thus share one signature, whatever the members' types.
template <auto M>
using record_of = typename member_traits<decltype(M)>::record;

// ---- buffered path --------------------------------------------------------------------------

template <auto M>
JsonResult<void> text(BufferedValue&& v, record_of<M>& r) { return assign(r.*M, buffered::read_string(std::move(v))); }
template <auto M>
JsonResult<void> boolean(BufferedValue&& v, record_of<M>& r) { return assign(r.*M, buffered::read_bool(v)); }
template <auto M>
JsonResult<void> i64(BufferedValue&& v, record_of<M>& r) { return assign(r.*M, buffered::read_i64(v)); }
template <auto M>
JsonResult<void> u64(BufferedValue&& v, record_of<M>& r) { return assign(r.*M, buffered::read_u64(v)); }
template <auto M>
JsonResult<void> u32(BufferedValue&& v, record_of<M>& r) { return assign(r.*M, buffered::read_u32(v)); }
template <auto M>
JsonResult<void> u16(BufferedValue&& v, record_of<M>& r) { return assign(r.*M, buffered::read_u16(v)); }
template <auto M>
JsonResult<void> usize(BufferedValue&& v, record_of<M>& r) { return assign(r.*M, buffered::read_usize(v)); }
template <auto M>
JsonResult<void> f64(BufferedValue&& v, record_of<M>& r) { return assign(r.*M, buffered::read_f64(v)); }
template <auto M>
JsonResult<void> decimal(BufferedValue&& v, record_of<M>& r) { return assign(r.*M, buffered::read_decimal(v)); }
// A named rvalue reference is itself an lvalue, so the move has to be written out to hand the
// value over; the number readers above take v without it.
template <auto M>
JsonResult<void> symbol(BufferedValue&& v, record_of<M>& r) { return assign(r.*M, Symbol::from_buffered(std::move(v))); }
template <auto M>
JsonResult<void> side(BufferedValue&& v, record_of<M>& r) { return assign(r.*M, side_from_buffered(std::move(v))); }

// Optional fields: null reads as no value, anything else goes to the field's reader.
template <class Field, class Read>
JsonResult<void> optional_from_buffered(BufferedValue&& v, Field& field, Read read) {
    // Null must be tested before v is moved into the reader. For an optional price, null succeeds
    // with no value, while anything else has to satisfy read_decimal.
    if (v.is_null()) {
        // Clears whatever the field held before, so an earlier value does not survive a null.
        field.reset();
        return {};
    }
    return assign(field, read(std::move(v)));
}
// The lambda fixes the reader's signature for the helper, which always passes an rvalue; only the
// text reader moves it on.
template <auto M>
JsonResult<void> optional_text(BufferedValue&& v, record_of<M>& r) {
    return optional_from_buffered(std::move(v), r.*M,
                                  [](BufferedValue&& b) { return buffered::read_string(std::move(b)); });
}
template <auto M>
JsonResult<void> optional_decimal(BufferedValue&& v, record_of<M>& r) {
    return optional_from_buffered(std::move(v), r.*M, [](BufferedValue&& b) { return buffered::read_decimal(b); });
}
template <auto M>
JsonResult<void> optional_usize(BufferedValue&& v, record_of<M>& r) {
    return optional_from_buffered(std::move(v), r.*M, [](BufferedValue&& b) { return buffered::read_usize(b); });
}
template <auto M>
JsonResult<void> optional_f64(BufferedValue&& v, record_of<M>& r) {
    return optional_from_buffered(std::move(v), r.*M, [](BufferedValue&& b) { return buffered::read_f64(b); });
}

// ---- text path ------------------------------------------------------------------------------

template <auto M>
JsonResult<void> text_text(TextReader& in, record_of<M>& r) { return assign(r.*M, in.read_string()); }
template <auto M>
JsonResult<void> text_boolean(TextReader& in, record_of<M>& r) { return assign(r.*M, in.read_bool()); }
template <auto M>
JsonResult<void> text_i64(TextReader& in, record_of<M>& r) { return assign(r.*M, in.read_i64()); }
template <auto M>
JsonResult<void> text_u64(TextReader& in, record_of<M>& r) { return assign(r.*M, in.read_u64()); }
template <auto M>
JsonResult<void> text_u16(TextReader& in, record_of<M>& r) { return assign(r.*M, in.read_u16()); }
template <auto M>
JsonResult<void> text_usize(TextReader& in, record_of<M>& r) { return assign(r.*M, in.read_usize()); }
template <auto M>
JsonResult<void> text_f64(TextReader& in, record_of<M>& r) { return assign(r.*M, in.read_f64()); }

// Optional fields: null reads as no value, anything else goes to the field's reader.
template <class Field, class Read>
JsonResult<void> optional_from_text(TextReader& in, Field& field, Read read) {
    // Two results in one: the outer one says whether the check failed, the inner one whether a
    // null was there.
    auto null = in.read_null_if_present();
    if (!null) return std::unexpected(std::move(null.error()));
    // Needs the dereference: testing `null` itself would only repeat the success check and treat
    // every value as null. Nothing more is read on this branch, so the check has to have consumed
    // the null.
    if (*null) {
        field.reset();
        return {};
    }
    // Relies on the check leaving a value other than null unread, since the reader starts from the
    // current position.
    return assign(field, read(in));
}
// The leading text_ names the path and the rest the kind, so this is the counterpart of
// optional_text.
template <auto M>
JsonResult<void> text_optional_text(TextReader& in, record_of<M>& r) {
    return optional_from_text(in, r.*M, [](TextReader& t) { return t.read_string(); });
}
template <auto M>
JsonResult<void> text_optional_decimal(TextReader& in, record_of<M>& r) {
    return optional_from_text(in, r.*M, [](TextReader& t) { return t.read_decimal(); });
}
template <auto M>
JsonResult<void> text_optional_usize(TextReader& in, record_of<M>& r) {
    return optional_from_text(in, r.*M, [](TextReader& t) { return t.read_usize(); });
}

}  // namespace tarvex::model::fields
