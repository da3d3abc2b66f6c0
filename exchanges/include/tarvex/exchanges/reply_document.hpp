#pragma once
// A venue's reply read as a generic document: one JSON value whose objects are maps ordered by
// key, in byte order of the key texts, so the first member of an object is the one with the
// smallest key, a key given twice keeps the value given last, and an object written back out
// has its members in that order. Venues whose replies are read member by member, rather than
// into records, read them this way.
#include <expected>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "tarvex/exchanges/exchange_error.hpp"
#include "tarvex/model/buffered_value.hpp"
#include "tarvex/model/kept_value.hpp"

namespace tarvex::exchanges {

// The whole text as one document with only white space after it; `Deserialization` with the
// reader's text and position ("{} at line {} column {}") otherwise.
std::expected<model::BufferedValue, model::ExchangeError> read_document(std::string_view text);
// The same holding only the members `keep` names (the failures are the same).
std::expected<model::BufferedValue, model::ExchangeError> read_document(std::string_view text, const model::KeptValue& keep);

// The whole text read whole where `keep` is none, else as the overload above.
std::expected<model::BufferedValue, model::ExchangeError> read_document(std::string_view text, const model::KeptValue* keep);

// What an envelope reader reads: the members its caller names (`keep`) and, whole beside them,
// the envelope's own members; none where the caller reads the whole document.
class EnvelopeKeep {
public:
    EnvelopeKeep(const model::KeptValue* keep, std::initializer_list<std::string_view> own);
    EnvelopeKeep(const EnvelopeKeep&) = delete;
    EnvelopeKeep& operator=(const EnvelopeKeep&) = delete;
    const model::KeptValue* get() const { return whole_ ? nullptr : &value_; }

private:
    bool whole_;
    std::vector<model::KeptMember> members_;
    model::KeptValue value_;
};

// Puts every object of `value`, at any depth, in key order, keeping the last of repeated keys.
void order_document(model::BufferedValue& value);

// The member of an ordered object under `key`; none for a value that is no object or has no
// such member.
const model::BufferedValue* document_member(const model::BufferedValue& object, std::string_view key);

// The compact JSON text of a value: no white space, texts escaped, integers as their digits,
// other numbers in the shortest form that reads back to the same float, members in the order
// they are held (key order for a document).
std::string compact_json(const model::BufferedValue& value);

// A value read from a reply as an error quotes it: its compact text, short (quote_reply).
std::string quote_reply(const model::BufferedValue& value);

}  // namespace tarvex::exchanges
