// The scanner's messages and positions, read through the buffered-value reader of a whole text.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tarvex/model/record.hpp"
#include "tarvex/model/text_reader.hpp"

namespace tarvex::model {
namespace json_scanner_test {

// Joins two checks: the scanner must accept one value, and finish() must then find nothing but
// whitespace after it. A fault inside the value returns first, so finish() only reports on texts
// whose value was complete, as in "1 x", where the fault is the x at column 3.
JsonResult<BufferedValue> read_whole(std::string_view text) {
    TextReader in(text);
    auto value = in.read_buffered();
    if (!value) return value;
    if (auto end = in.finish(); !end) return std::unexpected(end.error());
    return value;
}

// Folds success into the word "ok", so accepted and refused texts can stand in one table and be
// compared as plain strings.
std::string error_of(std::string_view text) {
    auto r = read_whole(text);
    return r ? std::string("ok") : r.error().display();
}

struct ScanCase {
    std::string text;
    std::string error;
};

class ScannerErrors : public ::testing::TestWithParam<ScanCase> {};

// The text is streamed into the failure message because the generated case names do not show it.
TEST_P(ScannerErrors, MessageAndPosition) { EXPECT_EQ(error_of(GetParam().text), GetParam().error) << GetParam().text; }

INSTANTIATE_TEST_SUITE_P(
    Table, ScannerErrors,
    ::testing::Values(
        ScanCase{"", "EOF while parsing a value at line 1 column 0"},
        ScanCase{"  ", "EOF while parsing a value at line 1 column 2"},
        ScanCase{"nul", "EOF while parsing a value at line 1 column 3"},
        ScanCase{"nulx", "expected ident at line 1 column 4"},
        ScanCase{"tru", "EOF while parsing a value at line 1 column 3"},
        ScanCase{"fals3", "expected ident at line 1 column 5"},
        ScanCase{"01", "invalid number at line 1 column 2"},
        ScanCase{"1.", "EOF while parsing a value at line 1 column 2"},
        ScanCase{"1.x", "invalid number at line 1 column 3"},
        ScanCase{"1e", "EOF while parsing a value at line 1 column 2"},
        ScanCase{"1e+", "EOF while parsing a value at line 1 column 3"},
        ScanCase{"1ex", "invalid number at line 1 column 3"},
        ScanCase{"-", "EOF while parsing a value at line 1 column 1"},
        ScanCase{"-x", "invalid number at line 1 column 2"},
        ScanCase{"1e400", "number out of range at line 1 column 5"},
        ScanCase{"-1e400", "number out of range at line 1 column 6"},
        ScanCase{"\"abc", "EOF while parsing a string at line 1 column 4"},
        ScanCase{"\"a\\", "EOF while parsing a string at line 1 column 3"},
        ScanCase{"\"\\x\"", "invalid escape at line 1 column 3"},
        ScanCase{"\"\\u12G4\"", "invalid escape at line 1 column 7"},
        ScanCase{"\"\\u12", "EOF while parsing a string at line 1 column 5"},
        ScanCase{std::string("\"a\x01\""), "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
        ScanCase{"\"\\uD800\"", "unexpected end of hex escape at line 1 column 8"},
        ScanCase{"\"\\uD800\\n\"", "unexpected end of hex escape at line 1 column 9"},
        ScanCase{"\"\\uD800\\u0041\"", "lone leading surrogate in hex escape at line 1 column 13"},
        ScanCase{"\"\\uDC00\"", "lone leading surrogate in hex escape at line 1 column 7"},
        ScanCase{"{1:2}", "key must be a string at line 1 column 2"},
        ScanCase{"{\"a\" 2}", "expected `:` at line 1 column 6"},
        ScanCase{"{\"a\":1 2}", "expected `,` or `}` at line 1 column 8"},
        ScanCase{"{\"a\":1,}", "trailing comma at line 1 column 8"},
        ScanCase{"{\"a\":1", "EOF while parsing an object at line 1 column 6"},
        ScanCase{"[1 2]", "expected `,` or `]` at line 1 column 4"},
        ScanCase{"[1,]", "trailing comma at line 1 column 4"},
        ScanCase{"[1,", "EOF while parsing a value at line 1 column 3"},
        ScanCase{"[1", "EOF while parsing a list at line 1 column 2"},
        ScanCase{"{\"a\":]", "expected value at line 1 column 6"},
        ScanCase{"x", "expected value at line 1 column 1"},
        ScanCase{"1 x", "trailing characters at line 1 column 3"},
        ScanCase{"[\n1,\n  x]", "expected value at line 3 column 3"},
        ScanCase{"1 \t\r\n", "ok"}));

// 127 open brackets are accepted and the 128th is refused at its own position, before anything
// inside it is looked at.
TEST(Scanner, NestingLimitCountsEveryOpeningBracket) {
    const std::string ok = std::string(127, '[') + std::string(127, ']');
    EXPECT_TRUE(read_whole(ok).has_value());
    const std::string deep = std::string(128, '[') + std::string(128, ']');
    EXPECT_EQ(error_of(deep), "recursion limit exceeded at line 1 column 128");
    std::string objects;
    for (int i = 0; i < 128; ++i) objects += "{\"a\":";
    // Each opening piece is 5 bytes long, so the 128th brace is byte 127 * 5 + 1 = 636, which is
    // 128 * 5 - 4. The objects are never closed, so this also shows that the limit is reported
    // ahead of the end of the text.
    EXPECT_EQ(error_of(objects), "recursion limit exceeded at line 1 column " + std::to_string(128 * 5 - 4));
}

TEST(Scanner, SkippedValueHasNoDepthLimitAndNoRecursion) {
    // A million levels is far beyond the 127 that read_buffered accepts, and deep enough that a
    // skip using one call frame per level would be likely to exhaust the stack.
    const size_t depth = 1000000;
    std::string text(depth, '[');
    text.append(depth, ']');
    TextReader in(text);
    EXPECT_TRUE(in.skip_value().has_value());
    EXPECT_TRUE(in.finish().has_value());

    std::string objects;
    for (size_t i = 0; i < depth; ++i) objects += "{\"k\":";
    objects += "null";
    objects.append(depth, '}');
    TextReader in2(objects);
    EXPECT_TRUE(in2.skip_value().has_value());
}

TEST(Scanner, SkipChecksWellFormedness) {
    // Skipping gives the same structural messages and columns as building the value, but does not
    // check number range: "[1e400]" passes here, while read_buffered refuses 1e400 as out of
    // range.
    for (auto [text, error] : {std::pair{"[1,]", "trailing comma at line 1 column 4"},
                               std::pair{"{\"a\":1,}", "trailing comma at line 1 column 8"},
                               std::pair{"[1,,]", "expected value at line 1 column 4"},
                               std::pair{"{\"a\":1,2}", "key must be a string at line 1 column 8"},
                               std::pair{"[1 2]", "expected `,` or `]` at line 1 column 4"},
                               std::pair{"{\"a\" 1}", "expected `:` at line 1 column 6"},
                               std::pair{"[\"\\q\"]", "invalid escape at line 1 column 4"},
                               std::pair{"[1e400]", "ok"}}) {
        TextReader in(text);
        auto r = in.skip_value();
        EXPECT_EQ(r ? std::string("ok") : r.error().display(), error) << text;
    }
}

TEST(Scanner, NumberClasses) {
    // The result is dereferenced without a check, so this helper may only be given texts that read
    // without error.
    auto kind_of = [](std::string_view t) { return read_whole(t)->kind(); };
    using K = BufferedValue::Kind;
    // Integers stay exact while they fit 64 bits: 2^64 - 1 is Unsigned and -2^63 is Negative, and
    // one step beyond either becomes Float instead of failing. "-0" is Float because an integer
    // cannot hold the sign of zero. A fraction or an exponent makes a Float even when the value is
    // whole.
    EXPECT_EQ(kind_of("18446744073709551615"), K::Unsigned);
    EXPECT_EQ(kind_of("18446744073709551616"), K::Float);
    EXPECT_EQ(kind_of("-9223372036854775808"), K::Negative);
    EXPECT_EQ(kind_of("-9223372036854775809"), K::Float);
    EXPECT_EQ(kind_of("-0"), K::Float);
    EXPECT_EQ(kind_of("1.0"), K::Float);
    EXPECT_EQ(kind_of("1e3"), K::Float);
    EXPECT_TRUE(std::signbit(read_whole("-0")->as_float()));
    // Underflow is not an error, unlike overflow: 1e-400 becomes zero and keeps its sign, whereas
    // 1e400 is refused.
    EXPECT_EQ(read_whole("1e-400")->as_float(), 0.0);
    EXPECT_TRUE(std::signbit(read_whole("-1e-400")->as_float()));
    EXPECT_EQ(read_whole("0.1")->as_float(), 0.1);
    EXPECT_EQ(read_whole("-9223372036854775808")->as_negative(), INT64_MIN);
}

TEST(Scanner, TextsResolveEscapesAndKeepNulBytes) {
    // The raw literal passes the backslashes through untouched, so it is the scanner that resolves
    // them, not the C++ compiler.
    auto v = read_whole(R"("a\"\\\/\b\f\n\r\t\u0000\u00e9\ud83d\ude00")");
    ASSERT_TRUE(v);
    // The length 16 must be given because the text holds a NUL: ten single bytes, two for the
    // accented letter, and four for the surrogate pair joined into one code point.
    EXPECT_EQ(v->as_text(), std::string("a\"\\/\b\f\n\r\t\0\xC3\xA9\xF0\x9F\x98\x80", 16));
    const std::string raw("\"x\0y\"", 5);
    // A raw NUL is a control character inside a text; the text itself may hold NUL via \u0000.
    EXPECT_EQ(error_of(raw), "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3");
}

TEST(Scanner, ObjectsKeepRepeatedKeysInOrder) {
    auto v = read_whole(R"({"b":1,"a":2,"b":3})");
    ASSERT_TRUE(v);
    const auto& o = v->as_object();
    // Three members for two distinct keys shows that the second "b" neither replaces the first nor
    // is dropped.
    ASSERT_EQ(o.size(), 3u);
    EXPECT_EQ(o[0].first, "b");
    EXPECT_EQ(o[2].second.as_unsigned(), 3u);
}

// Long lists and objects (far past a few hundred elements) are read straight into a container of
// their final size; the values, their order and repeated keys come out as for short ones.
TEST(Scanner, LongContainersReadWholeAndInOrder) {
    std::string text = "[";
    BufferedList expected;
    for (int i = 0; i < 1000; ++i) {
        if (i) text += ',';
        // Elements cycle through four shapes so that a long list mixes scalars with nested
        // containers: 0, "1", [-2], {"k":null}, then 4 and so on.
        switch (i % 4) {
            case 0: text += std::to_string(i); expected.push_back(BufferedValue::unsigned_integer(i)); break;
            case 1: text += '"' + std::to_string(i) + '"'; expected.push_back(BufferedValue::text(std::to_string(i))); break;
            case 2: {
                text += "[-" + std::to_string(i) + "]";
                BufferedValue negative;
                // The signed alternative is set directly to match what the scanner yields for a
                // negative integer. The smallest i here is 2, so "-0", which would read as Float,
                // never occurs.
                negative.value.emplace<int64_t>(-i);
                expected.push_back(BufferedValue::list({std::move(negative)}));
                break;
            }
            default: text += "{\"k\":null}"; expected.push_back(BufferedValue::object({{"k", BufferedValue{}}})); break;
        }
    }
    text += "]";
    auto list = read_whole(text);
    ASSERT_TRUE(list) << list.error().display();
    EXPECT_EQ(*list, BufferedValue::list(expected));

    std::string object_text = "{";
    BufferedObject members;
    for (int i = 0; i < 600; ++i) {
        const std::string key = "k" + std::to_string(i % 500);  // the last hundred keys repeat
        // The comma goes in front of every member but the first, so the text has no trailing
        // comma.
        object_text += (i ? ",\"" : "\"") + key + "\":[" + std::to_string(i) + "]";
        members.emplace_back(key, BufferedValue::list({BufferedValue::unsigned_integer(i)}));
    }
    object_text += "}";
    auto object = read_whole(object_text);
    ASSERT_TRUE(object) << object.error().display();
    EXPECT_EQ(*object, BufferedValue::object(members));
}

// A fault far into a long list or object is reported with the same message and position as in
// a short one, whether the text breaks off, goes wrong inside an element, or between them.
TEST(Scanner, LongContainerFaultsKeepTheirMessageAndPosition) {
    std::string ones;
    for (int i = 0; i < 400; ++i) ones += "1,";
    // Key lengths vary from k0 to k399, which is why the expected columns are computed from
    // members.size() and not written as numbers.
    const std::string members = [] {
        std::string m;
        for (int i = 0; i < 400; ++i) m += "\"k" + std::to_string(i) + "\":1,";
        return m;
    }();
    struct Fault {
        std::string text;
        std::string message;
        size_t column;  // one past the offending byte
    };
    // The prefix is the opening bracket plus 400 entries, so the first byte after it is at size()
    // + 2; for lists that is 800 + 2 = 802. Further bytes add one each: in "01]" the 0 is at 802
    // and the faulty 1 at 803.
    const std::vector<Fault> faults = {
        {"[" + ones + "x]", "expected value", ones.size() + 2},
        {"[" + ones + "]", "trailing comma", ones.size() + 2},
        {"[" + ones + "1", "EOF while parsing a list", ones.size() + 2},
        {"[" + ones + "01]", "invalid number", ones.size() + 3},
        {"[" + ones + "1 2]", "expected `,` or `]`", ones.size() + 4},
        {"[" + ones + "[1,]]", "trailing comma", ones.size() + 5},
        {"{" + members + "1:1}", "key must be a string", members.size() + 2},
        {"{" + members + "\"a\" 1}", "expected `:`", members.size() + 6},
        {"{" + members + "}", "trailing comma", members.size() + 2},
        {"{" + members + "\"a\":1", "EOF while parsing an object", members.size() + 6},
    };
    for (const Fault& fault : faults) {
        // Only the last 12 bytes are printed, enough to tell the rows apart. Every text is much
        // longer than that, so the subtraction cannot wrap.
        EXPECT_EQ(error_of(fault.text), fault.message + " at line 1 column " + std::to_string(fault.column))
            << fault.text.substr(fault.text.size() - 12);
    }
}

}  // namespace json_scanner_test
}  // namespace tarvex::model
