#pragma once
// Which parts of a JSON value a reader builds. A reply or message often carries far more than its
// reader looks at; a value read with a filter holds only the members the reader names, and passes
// over the rest after checking them exactly as the whole reading would, so a text that is no JSON
// fails with the same message at the same point, and what is skipped costs no memory.
#include <cstdint>
#include <span>
#include <string_view>

namespace tarvex::model {

struct KeptValue;

// A member to build: its key, and how its value is read (none: whole).
struct KeptMember {
    std::string_view key;
    const KeptValue* value = nullptr;
};

// How a value is read. An object builds the members listed (the first rule of a key applies),
// and every other member with `others`, or none of them when `skip_others`; a list reads each
// element the same way, or, with `elements` false, is held as an empty list (for a reader that
// only asks whether a value is a list); any other value is built as it is, except that with
// `number_texts` a number is held as the text it was written with (a venue whose digits carry
// meaning, trailing zeros included, loses them in a float).
struct KeptValue {
    std::span<const KeptMember> members;
    const KeptValue* others = nullptr;  // none: the whole value of every other member
    bool skip_others = true;
    bool elements = true;
    bool number_texts = false;
};

}  // namespace tarvex::model
