// Reply documents: objects in key byte order at every depth, the last of repeated keys, lookups,
// the compact text written back, and the reader's failures.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "support/printers.hpp"
#include "tarvex/exchanges/reply_document.hpp"

namespace tarvex::exchanges {
namespace reply_document_test {

using model::BufferedValue;

std::string ordered_text(std::string_view text) {
    auto document = read_document(text);
    return document ? compact_json(*document) : "error: " + document.error().to_string();
}

TEST(ReplyDocument, OrdersObjectsByKeyBytesAtEveryDepthAndKeepsTheLastOfRepeatedKeys) {
    struct Case {
        std::string_view text;
        std::string_view ordered;
    };
    const Case cases[] = {
        {R"({"b":1,"a":2})", R"({"a":2,"b":1})"},
        // Upper case before lower case, a prefix before the longer key, bytes compared unsigned.
        {R"({"ab":1,"a":2,"B":3,"é":4,"~":5})", R"({"B":3,"a":2,"ab":1,"~":5,"é":4})"},
        {R"({"k":1,"j":0,"k":2,"k":3})", R"({"j":0,"k":3})"},
        {R"([{"z":{"y":1,"x":[{"d":1,"c":2}]},"a":null},[],{}])", R"([{"a":null,"z":{"x":[{"c":2,"d":1}],"y":1}},[],{}])"},
        {R"( {"price":0.10,"qty":1e-7,"id":-5,"big":18446744073709551615,"s":"a\"b\u0001"} )",
         R"({"big":18446744073709551615,"id":-5,"price":0.1,"qty":1e-7,"s":"a\"b\u0001"})"},
        {"7", "7"},
    };
    for (const Case& c : cases) EXPECT_EQ(ordered_text(c.text), c.ordered) << c.text;
}

TEST(ReplyDocument, FindsMembersOfOrderedObjectsOnly) {
    auto document = read_document(R"({"data":{"id":1,"id":2},"status":"ok","a":[1]})");
    ASSERT_TRUE(document);
    const BufferedValue* data = document_member(*document, "data");
    ASSERT_NE(data, nullptr);
    const BufferedValue* id = document_member(*data, "id");
    ASSERT_NE(id, nullptr);
    EXPECT_EQ(id->as_unsigned(), 2u);
    EXPECT_EQ(document->as_object().front().first, "a");
    EXPECT_EQ(document_member(*document, "missing"), nullptr);
    EXPECT_EQ(document_member(*document, "dat"), nullptr);
    EXPECT_EQ(document_member(*document_member(*document, "a"), "0"), nullptr);  // a list has no members
}

TEST(ReplyDocument, RefusesWhatIsNotOneJsonValue) {
    for (std::string_view text : {"", "{", R"({"a":1} x)", "[1,]", "nul"}) {
        auto document = read_document(text);
        ASSERT_FALSE(document) << text;
        EXPECT_TRUE(document.error().is<model::ExchangeError::Deserialization>()) << text;
    }
    EXPECT_EQ(read_document(R"({"a":1} x)").error().to_string(),
              "deserialization error: trailing characters at line 1 column 9");
    // Nesting past the reader's limit fails instead of exhausting the stack.
    const std::string deep = std::string(100'000, '[') + std::string(100'000, ']');
    auto nested = read_document(deep);
    ASSERT_FALSE(nested);
    EXPECT_NE(nested.error().to_string().find("recursion limit exceeded"), std::string::npos);
}

// A reply that is mostly small numbers, in a long list, beside a long object whose keys come in
// reverse order and repeat: read whole, ordered and written back as a short one would be.
TEST(ReplyDocument, ReadsADenseReplyWhole) {
    std::string numbers;
    for (int i = 0; i < 200'000; ++i) numbers += i ? ",1" : "1";
    std::string members;
    std::string ordered_members;
    for (int i = 999; i >= 0; --i) {
        const std::string key = "k" + std::to_string(100'000 + i % 800);  // keys 800 and on repeat
        members += (i == 999 ? "\"" : ",\"") + key + "\":" + std::to_string(i);
    }
    for (int i = 0; i < 800; ++i) {
        ordered_members += (i ? ",\"k" : "\"k") + std::to_string(100'000 + i) + "\":" + std::to_string(i);
    }
    const std::string text = R"({"result":{"pad":[)" + numbers + R"(],"last":{)" + members + R"(}},"error":[]})";
    EXPECT_EQ(ordered_text(text), R"({"error":[],"result":{"last":{)" + ordered_members + R"(},"pad":[)" + numbers + "]}}");
}

}  // namespace reply_document_test
}  // namespace tarvex::exchanges
