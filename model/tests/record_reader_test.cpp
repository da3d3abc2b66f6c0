// The generic record, list and union readers on both paths, over small records of the tests' own.
#include <gtest/gtest.h>

#include <array>

#include "tarvex/model/field_readers.hpp"
#include "tarvex/model/record.hpp"

namespace tarvex::model {
namespace record_reader_test {

struct Pair {
    std::string base;
    std::string quote;
};

// Each field has two readers, one for the path straight from text and one for a value already
// buffered. The order of the entries is also the order of the elements in the array form.
const FieldSpec<Pair> pair_fields[] = {
    {"base", Presence::Required, [](TextReader& in, Pair& p) { return assign(p.base, in.read_string()); },
     [](BufferedValue&& v, Pair& p) { return assign(p.base, buffered::read_string(std::move(v))); }},
    {"quote", Presence::Required, [](TextReader& in, Pair& p) { return assign(p.quote, in.read_string()); },
     [](BufferedValue&& v, Pair& p) { return assign(p.quote, buffered::read_string(std::move(v))); }},
};
// The first text completes an error about the wrong kind of value, the second one an error about
// too few elements.
const RecordSpec<Pair> pair_spec{"struct Pair", "struct Pair with 2 elements", pair_fields};

struct Counted {
    std::string name;
    // A start value other than zero makes a count that was left out visible: it shows as 7, where
    // a count read as 0 would show as 0.
    uint32_t count = 7;
};
const FieldSpec<Counted> counted_fields[] = {
    {"name", Presence::Required, [](TextReader& in, Counted& c) { return assign(c.name, in.read_string()); },
     [](BufferedValue&& v, Counted& c) { return assign(c.name, buffered::read_string(std::move(v))); }},
    {"count", Presence::Defaulted, [](TextReader& in, Counted& c) { return assign(c.count, in.read_u32()); },
     [](BufferedValue&& v, Counted& c) { return assign(c.count, buffered::read_u32(v)); }},
};
const RecordSpec<Counted> counted_spec{"struct Counted", "struct Counted with 2 elements", counted_fields};
// The same fields with the last flag set, which turns an unknown key from something skipped into
// an error.
const RecordSpec<Counted> strict_spec{"struct Counted", "struct Counted with 2 elements", counted_fields, true};

// Reads a record straight from text and gives "name/count" or the error's display text, which on
// this path ends with line and column.
std::string text_result(std::string_view text, const RecordSpec<Counted>& spec = counted_spec) {
    TextReader in(text);
    auto r = read_record(in, spec);
    if (r) {
        // A good record is not enough: finish must also accept what follows it, or its error
        // becomes the result.
        if (auto end = in.finish(); !end) return end.error().display();
        return r->name + "/" + std::to_string(r->count);
    }
    return r.error().display();
}

// Takes the other path: the whole text is first scanned into a buffered value, then the record is
// read from that. Errors of the second step have no position, because the value no longer knows
// where it came from.
std::string buffered_result(std::string_view text, const RecordSpec<Counted>& spec = counted_spec) {
    TextReader in(text);
    auto v = in.read_buffered();
    // The prefix tells a failure of the scan, which still has a position, from a failure of the
    // record reader.
    if (!v) return "scan: " + v.error().display();
    auto r = read_record(std::move(*v), spec);
    return r ? r->name + "/" + std::to_string(r->count) : r.error().display();
}

// A record of the shape venue error replies have, read through the public field binders.
struct Refusal {
    int64_t code = 0;
    std::string msg;
    std::optional<Decimal> price;
};
// The three kinds of presence side by side: without a code the read fails, without a msg the
// string stays empty, and without a price the optional stays unset.
const FieldSpec<Refusal> refusal_fields[] = {
    {"code", Presence::Required, fields::text_i64<&Refusal::code>, fields::i64<&Refusal::code>},
    {"msg", Presence::Defaulted, fields::text_text<&Refusal::msg>, fields::text<&Refusal::msg>},
    {"price", Presence::Optional, fields::text_optional_decimal<&Refusal::price>,
     fields::optional_decimal<&Refusal::price>},
};
const RecordSpec<Refusal> refusal_spec{"struct Refusal", "struct Refusal with 3 elements", refusal_fields};

TEST(FieldBinders, ReadARecordOfAnotherFolderWithTheModelsTexts) {
    // Reads one text on both paths and returns both results, so that an expectation shows where
    // they differ.
    const auto on_both = [](std::string_view text) {
        TextReader in(text);
        auto from_text = read_record(in, refusal_spec);
        // A second reader is needed because the first one has already consumed its text.
        TextReader scan(text);
        // The scan result is a temporary that lives until the end of this statement, long enough
        // for the record to be read from it. It is dereferenced directly, so the texts passed in
        // must be valid JSON.
        auto from_buffer = read_record(std::move(*scan.read_buffered()), refusal_spec);
        const auto show = [](const JsonResult<Refusal>& r) {
            if (!r) return r.error().display();
            return std::to_string(r->code) + "/" + r->msg + "/" + (r->price ? r->price->to_string() : "none");
        };
        return std::pair{show(from_text), show(from_buffer)};
    };
    using Shown = std::pair<std::string, std::string>;
    EXPECT_EQ(on_both(R"({"code":-1121,"msg":"Invalid symbol.","x":1})"),
              (Shown{"-1121/Invalid symbol./none", "-1121/Invalid symbol./none"}));
    // The msg left out shows as nothing between the two slashes, and the price keeps its final
    // zero.
    EXPECT_EQ(on_both(R"({"code":7,"price":"1.50"})"), (Shown{"7//1.50", "7//1.50"}));
    // A missing field is noticed at the closing brace, here column 11, once no more keys can come.
    EXPECT_EQ(on_both(R"({"msg":"m"})"), (Shown{"missing field `code` at line 1 column 11", "missing field `code`"}));
    // Column 16 is the closing quote of the second key: the repeat is refused before its value is
    // read.
    EXPECT_EQ(on_both(R"({"code":1,"code":2})"),
              (Shown{"duplicate field `code` at line 1 column 16", "duplicate field `code`"}));
    EXPECT_EQ(on_both(R"({"code":1,"msg":5})"), (Shown{"invalid type: integer `5`, expected a string at line 1 column 17",
                                                     "invalid type: integer `5`, expected a string"}));
}

TEST(RecordReader, ObjectAndArrayFormsOnBothPaths) {
    struct Case {
        const char* text;
        const char* text_path;
        const char* buffered_path;
    };
    // Both paths accept the same records but may word a refusal differently. For ["a",3,4] the
    // text path stops at the extra element in column 8, while the buffered path knows the full
    // length of 3. The default stands in only for an absent count, also at the end of an array; a
    // null is refused. A refused scalar is reported at its last character, but [1] at column 20,
    // just before its bracket, since it is not entered. The value 4294967296 is 2^32, one more
    // than a u32 can hold.
    for (auto [text, on_text, on_buffered] : {
             Case{R"({"name":"a"})", "a/7", "a/7"},
             Case{R"({"count":3,"name":"a"})", "a/3", "a/3"},
             Case{R"(["a"])", "a/7", "a/7"},
             Case{R"(["a",3])", "a/3", "a/3"},
             Case{R"({"name":"a","x":[[{"deep":[1,2,{"y":null}]}]]})", "a/7", "a/7"},
             Case{R"({"count":3})", "missing field `name` at line 1 column 11", "missing field `name`"},
             Case{R"([])", "invalid length 0, expected struct Counted with 2 elements at line 1 column 2",
                  "invalid length 0, expected struct Counted with 2 elements"},
             Case{R"(["a",3,4])", "trailing characters at line 1 column 8", "invalid length 3, expected 2 elements in sequence"},
             Case{R"(["a",3,])", "trailing comma at line 1 column 8", "scan: trailing comma at line 1 column 8"},
             Case{R"({"name":"a","name":"a"})", "duplicate field `name` at line 1 column 18", "duplicate field `name`"},
             Case{R"({"name":"a", "count":null})", "invalid type: null, expected u32 at line 1 column 25",
                  "invalid type: null, expected u32"},
             Case{R"({"name":"a","count":-1})", "invalid value: integer `-1`, expected u32 at line 1 column 22",
                  "invalid value: integer `-1`, expected u32"},
             Case{R"({"name":"a","count":1.0})", "invalid type: floating point `1.0`, expected u32 at line 1 column 23",
                  "invalid type: floating point `1.0`, expected u32"},
             Case{R"({"name":"a","count":"1"})", "invalid type: string \"1\", expected u32 at line 1 column 23",
                  "invalid type: string \"1\", expected u32"},
             Case{R"({"name":"a","count":4294967296})",
                  "invalid value: integer `4294967296`, expected u32 at line 1 column 30",
                  "invalid value: integer `4294967296`, expected u32"},
             Case{R"({"name":"a","count":[1]})", "invalid type: sequence, expected u32 at line 1 column 20",
                  "invalid type: sequence, expected u32"},
             Case{R"("a")", "invalid type: string \"a\", expected struct Counted at line 1 column 3",
                  "invalid type: string \"a\", expected struct Counted"},
             Case{R"(5)", "invalid type: integer `5`, expected struct Counted at line 1 column 1",
                  "invalid type: integer `5`, expected struct Counted"},
         }) {
        EXPECT_EQ(text_result(text), on_text) << text;
        EXPECT_EQ(buffered_result(text), on_buffered) << text;
    }
}

TEST(RecordReader, RefusingUnknownKeys) {
    EXPECT_EQ(buffered_result(R"({"name":"a","extra":1})", strict_spec),
              "unknown field `extra`, expected `name` or `count`");
    // Column 19 is the end of the unknown key, so its value plays no part in the refusal.
    EXPECT_EQ(text_result(R"({"name":"a","extra":1})", strict_spec),
              "unknown field `extra`, expected `name` or `count` at line 1 column 19");
}

TEST(RecordReader, AFieldIsAlsoReadUnderItsAlias) {
    // The last entry of the first field is its alias. The second field is taken over from the
    // shared table and keeps its default of 7.
    const FieldSpec<Counted> aliased_fields[] = {
        {"name", Presence::Required, fields::text_text<&Counted::name>, fields::text<&Counted::name>, "label"},
        counted_fields[1],
    };
    const RecordSpec<Counted> aliased{"struct Counted", "struct Counted with 2 elements", aliased_fields};
    // Name and alias fill the same field, so using both counts as a duplicate, and errors name the
    // field by its main name even if just the alias was used.
    for (const auto& [text, expected] : std::vector<std::pair<std::string_view, std::string_view>>{
             {R"({"label":"a","count":2})", "a/2"},
             {R"({"name":"a"})", "a/7"},
             {R"({"count":2})", "missing field `name`"},
             {R"({"label":"a","name":"b"})", "duplicate field `name`"},
             {R"({"label":"a","label":"b"})", "duplicate field `name`"}}) {
        EXPECT_EQ(buffered_result(text, aliased), expected) << text;
        // The text path adds a position to its errors, so the start of the result is compared.
        EXPECT_TRUE(text_result(text, aliased).starts_with(expected)) << text;
    }
}

TEST(RecordReader, ListElementErrorsWithoutPositionTakeTheListsNextToken) {
    // The second element lacks its name. Inside the lambda r is the reader, not the result being
    // declared.
    TextReader in(R"([{"name":"a"}, {"count":1} , {"name":"b"}])");
    auto r = read_list<Counted>(in, [](TextReader& r) { return read_record(r, counted_spec); });
    ASSERT_FALSE(r);
    // Column 26 is the closing brace of the second element, counted from the start of the whole
    // list.
    EXPECT_EQ(r.error().display(), "missing field `name` at line 1 column 26");
}

TEST(RecordReader, ListsRefuseOtherKinds) {
    TextReader in("null");
    // The element reader is never reached, because null is refused before any element is read.
    auto r = read_list<Pair>(in, [](TextReader& r) { return read_record(r, pair_spec); });
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().display(), "invalid type: null, expected a sequence at line 1 column 4");
}

// The readers return positions in this table, so the numbers in the expectations below depend on
// its order.
constexpr std::array<std::string_view, 3> kinds{"Alpha", "Beta", "Gamma"};

TEST(UnionReader, ExternallyTaggedUnitEnum) {
    struct Case {
        const char* text;
        const char* text_path;
        const char* buffered_path;
    };
    // The two paths differ in what they accept, not just in wording: {"Gamma":{}} is refused from
    // text but gives 2 when buffered. With an object of no keys or two keys, the text path stops
    // where the expected token is absent, while the buffered path can name the rule of a single
    // key.
    for (auto [text, on_text, on_buffered] : {
             Case{R"("Beta")", "1", "1"},
             Case{R"({"Gamma":null})", "2", "2"},
             Case{R"({"Gamma":{}})", "invalid type: map, expected unit at line 1 column 9", "2"},
             Case{R"("beta")", "unknown variant `beta`, expected one of `Alpha`, `Beta`, `Gamma` at line 1 column 6",
                  "unknown variant `beta`, expected one of `Alpha`, `Beta`, `Gamma`"},
             Case{R"(null)", "expected value at line 1 column 1", "invalid type: null, expected string or map"},
             Case{R"({})", "expected value at line 1 column 2", "invalid value: map, expected map with a single key"},
             Case{R"({"Alpha":null,"Beta":null})", "expected value at line 1 column 13",
                  "invalid value: map, expected map with a single key"},
             Case{R"({"Alpha":1})", "invalid type: integer `1`, expected unit at line 1 column 10",
                  "invalid type: integer `1`, expected unit"},
             Case{R"({5:null})", "key must be a string at line 1 column 2", "scan: key must be a string at line 1 column 2"},
         }) {
        TextReader in(text);
        auto t = read_unit_enum(in, kinds);
        EXPECT_EQ(t ? std::to_string(*t) : t.error().display(), on_text) << text;
        TextReader in2(text);
        auto v = in2.read_buffered();
        // Without a buffered value there is nothing for the second reader to take, so the scan
        // error is compared and the row ends here.
        if (!v) {
            EXPECT_EQ("scan: " + v.error().display(), on_buffered) << text;
            continue;
        }
        auto b = read_unit_enum(std::move(*v), kinds);
        EXPECT_EQ(b ? std::to_string(*b) : b.error().display(), on_buffered) << text;
    }
}

constexpr std::array<std::string_view, 10> ten{"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"};

TEST(UnionReader, InternallyTaggedFromText) {
    struct Case {
        const char* text;
        const char* result;
    };
    // The tag may stand anywhere in an object, and the other keys stay in their order: x and y
    // remain around the removed "type". In an array the tag is the first element, so an empty
    // array lacks it just as an empty object does. In the last result the 2 in brackets is the
    // number of elements left, not one of them.
    for (auto [text, result] : {
             Case{R"({"type":"Nope"})", "unknown variant `Nope`, expected one of `Alpha`, `Beta`, `Gamma` at line 1 column 14"},
             Case{R"({})", "missing field `type` at line 1 column 2"},
             Case{R"([])", "missing field `type` at line 1 column 2"},
             Case{R"({"type":1})", "invalid type: integer `1`, expected variant identifier at line 1 column 9"},
             Case{R"({"type":"Beta","type":"Beta"})", "duplicate field `type` at line 1 column 21"},
             Case{R"("Beta")", "invalid type: string \"Beta\", expected internally tagged enum Test at line 1 column 6"},
             Case{R"({"x":1,"type":"Gamma","y":[2]})", "2 {x,y}"},
             Case{R"(["Alpha",1,2])", "0 [2]"},
         }) {
        TextReader in(text);
        // The result holds the position of the variant and, in rest, the content without its tag,
        // ready for a reader of that variant.
        auto r = read_tagged(in, "internally tagged enum Test", kinds);
        std::string got;
        if (!r) {
            got = r.error().display();
        } else if (r->rest.kind() == BufferedValue::Kind::Object) {
            // The result is made into a short text: the index with the remaining keys for an
            // object, or with the remaining length for a list.
            got = std::to_string(r->index) + " {";
            for (size_t i = 0; i < r->rest.as_object().size(); ++i) got += (i ? "," : "") + r->rest.as_object()[i].first;
            got += "}";
        } else {
            got = std::to_string(r->index) + " [" + std::to_string(r->rest.as_list().size()) + "]";
        }
        EXPECT_EQ(got, result) << text;
    }
}

TEST(UnionReader, InternallyTaggedFromBufferedTakesAPositionTag) {
    // Buffers the text first, then reads the tag and gives the index or the error. The text must
    // scan without error, since the value is taken out directly.
    auto from = [](std::string_view text) {
        TextReader in(text);
        auto r = read_tagged(std::move(*in.read_buffered()), "internally tagged enum Event", ten);
        return r ? std::to_string(r->index) : r.error().display();
    };
    // A buffered tag may be a number, taken as the position in the table. The text path above
    // refuses a number as a tag.
    EXPECT_EQ(from(R"({"type":3})"), "3");
    // With ten names the valid positions run from 0 to 9, so 10 is the first one outside.
    EXPECT_EQ(from(R"({"type":10})"), "invalid value: integer `10`, expected variant index 0 <= i < 10");
    EXPECT_EQ(from(R"({"type":true})"), "invalid type: boolean `true`, expected variant identifier");
    EXPECT_EQ(from(R"(5)"), "invalid type: integer `5`, expected internally tagged enum Event");
    EXPECT_EQ(from(R"(["c"])"), "2");

    TextReader in(R"(["Alpha",1,2])");
    auto tagged = read_tagged(in, "internally tagged enum Test", kinds);
    ASSERT_TRUE(tagged);
    // A variant without content must leave nothing after its tag. Here 1 and 2 remain once "Alpha"
    // is taken, so the error speaks of length 2 and not 3.
    auto unit = read_tagged_unit(tagged->rest);
    ASSERT_FALSE(unit);
    EXPECT_EQ(unit.error().display(), "invalid length 2, expected 0 elements in sequence");
}

}  // namespace record_reader_test
}  // namespace tarvex::model
