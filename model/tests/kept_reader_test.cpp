// The filtered reading: what a filter names is built as the whole reading builds it, the rest is
// checked with the same failures at the same points and not held.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tarvex/model/text_reader.hpp"

namespace tarvex::model {
namespace kept_reader_test {

// A null filter selects the whole reading, so both readings share the same finish() check and
// their outcomes can be compared directly.
JsonResult<BufferedValue> read_with(std::string_view text, const KeptValue* keep) {
    TextReader in(text);
    auto value = keep != nullptr ? in.read_kept(*keep) : in.read_buffered();
    if (!value) return value;
    if (auto end = in.finish(); !end) return std::unexpected(end.error());
    return value;
}

std::string outcome(std::string_view text, const KeptValue* keep) {
    auto r = read_with(text, keep);
    return r ? std::string("ok") : r.error().display();
}

// Dereferences unchecked, so the text must be valid; it is used for expected values only.
BufferedValue parsed(std::string_view text) { return *read_with(text, nullptr); }

// What the filters do shows in the cases of BuildsOnlyTheNamedMembers. A filter with no names
// empties an object but leaves a bare scalar as it is.
constexpr KeptValue skip_all{};
constexpr KeptMember price_only[] = {{"price"}};
constexpr KeptValue price{price_only};
// A named member may carry its own filter: "a" is cut down to its price, while "b" has none and is
// kept whole.
constexpr KeptMember nested_rules[] = {{"a", &price}, {"b"}};
constexpr KeptValue nested{nested_rules};
// With the fourth value false, a list under this filter comes out empty, yet the list inside
// "price" stays whole because that member has no filter of its own.
constexpr KeptValue no_elements{price_only, nullptr, true, false};
// Names nothing, but passes each member through the price filter, so "last":5 survives and objects
// below lose all but their price.
constexpr KeptValue others_priced{{}, &price, false};
constexpr KeptValue digits{{}, nullptr, true, true, true};
constexpr KeptMember digit_members[] = {{"price", &digits}, {"levels", &digits}};
constexpr KeptValue priced_digits{digit_members, nullptr, false};

// Each fault stands where a filter passes over it, where it keeps it, and deeper inside both.
const std::vector<std::string> faults = {
    "",           "nulx",        "tru",      "01",          "1.x",          "1e400",        "-",
    "\"abc",      "\"\\x\"",     "\"\\uD800\"", "\"\\uDC00\"", "{1:2}",        "{\"a\" 2}",    "{\"a\":1 2}",
    "{\"a\":1,}", "{\"a\":1",    "[1 2]",    "[1,]",        "[1,",          "[1",           "x",
    "[\n1,\n  x]", "{\"price\":[1,}", "[{\"b\":nul}]", std::string("\"a\x01\""),
};

// The expected outcome is taken from the whole reading instead of being written out. This includes
// 1e400, which a filter must refuse even in a member it drops.
TEST(KeptReader, FaultsAreTheWholeReadingsFaults) {
    const KeptValue* filters[] = {&skip_all, &price, &nested, &no_elements, &others_priced, &priced_digits};
    for (const std::string& fault : faults) {
        // The last form puts the fault after a finished object, so it tests finish() and not the
        // filter. With the empty fault that text is valid, and both readings must say "ok".
        for (const std::string& text : {"{\"x\":" + fault + "}", "{\"price\":" + fault + "}", "{\"a\":{\"q\":" + fault + "},\"b\":1}",
                                        "[{\"a\":1},{\"price\":[" + fault + "]}]", "{\"x\":1} " + fault}) {
            const std::string whole = outcome(text, nullptr);
            for (const KeptValue* keep : filters) EXPECT_EQ(outcome(text, keep), whole) << text;
        }
    }
}

TEST(KeptReader, NestingLimitCountsSkippedBrackets) {
    // The enclosing object takes one level, so 126 lists make 127, the deepest accepted nesting,
    // and 127 lists go over the limit.
    for (size_t depth : {126u, 127u, 128u, 200u}) {
        const std::string text = "{\"x\":" + std::string(depth, '[') + std::string(depth, ']') + "}";
        EXPECT_EQ(outcome(text, &skip_all), outcome(text, nullptr)) << depth;
    }
}

TEST(KeptReader, BuildsOnlyTheNamedMembers) {
    struct Case {
        const KeptValue* keep;
        std::string text;
        std::string kept;  // the value read whole from this text is what the filter gives
    };
    // Names apply at the level where the filter stands: the price inside "x" goes with "x", while
    // both top-level prices stay, in order. Lists pass the same filter on to their elements, so
    // objects inside nested lists are cut too.
    const Case cases[] = {
        {&price, R"({"pad":[1,2,3],"price":"1.5","price":2,"x":{"price":1}})", R"({"price":"1.5","price":2})"},
        {&price, R"([{"price":1,"q":2},[{"price":3,"q":[4]}],7])", R"([{"price":1},[{"price":3}],7])"},
        {&nested, R"({"a":{"price":1,"z":[1]},"b":{"z":[1,2]},"c":[1]})", R"({"a":{"price":1},"b":{"z":[1,2]}})"},
        {&no_elements, R"({"price":[1,2],"pad":[3]})", R"({"price":[1,2]})"},
        {&no_elements, R"([1,2,3])", R"([])"},
        {&others_priced, R"({"XBT":{"price":1,"pad":[1]},"last":5,"pad":[1,{"price":2,"q":1}]})",
         R"({"XBT":{"price":1},"last":5,"pad":[1,{"price":2}]})"},
        {&skip_all, R"({"a":1,"b":[1,2]})", R"({})"},
        {&skip_all, R"("text")", R"("text")"},
        // Numbers under a digits rule keep their texts; every other value is read as it is.
        {&priced_digits, R"({"price":1.50,"levels":[-0,2E+3,"4.0",7],"q":1.50})",
         R"({"price":"1.50","levels":["-0","2E+3","4.0","7"],"q":1.5})"},
        {&priced_digits, R"({"price":12345678901234567890.12345678901234567890})",
         R"({"price":"12345678901234567890.12345678901234567890"})"},
    };
    for (const Case& c : cases) {
        auto value = read_with(c.text, c.keep);
        ASSERT_TRUE(value) << c.text;
        // Comparing with a value read from c.kept checks kinds as well as contents, so "1.50" must
        // be a text and not a number.
        EXPECT_EQ(*value, parsed(c.kept)) << c.text;
    }
}

TEST(KeptReader, LongKeptListsReadWholeAndInOrder) {
    std::string text = "[";
    for (int i = 0; i < 600; ++i) text += (i ? "," : "") + std::string(R"({"price":)") + std::to_string(i) + R"(,"q":[1]})";
    text += "]";
    auto value = read_with(text, &price);
    ASSERT_TRUE(value);
    ASSERT_EQ(value->as_list().size(), 600u);
    // Each element is compared with its own price, so a lost, repeated or misplaced element shows
    // up at its index.
    for (int i = 0; i < 600; ++i) EXPECT_EQ(value->as_list()[i], parsed(R"({"price":)" + std::to_string(i) + "}"));
}

}  // namespace kept_reader_test
}  // namespace tarvex::model
