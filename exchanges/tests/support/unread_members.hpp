#pragma once
// Members a venue reader does not read, put into its replies and messages: those that read must
// leave what the reader gives unchanged, and a fault inside one must still refuse the text as the
// whole reading refuses it.
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace tarvex::exchanges::testing {

// `"pad":...` members that read.
inline std::vector<std::string> readable_pads() {
    return {R"("pad":[1,[2,{"last":"9","price":"9","c":["9"]}],{"x":null,"y":"\u00e9"}])",
            R"("pad":{"a":{"b":[true,false,-1.5e3,"\"q\""]}})", R"("pad":1)"};
}

// `"pad":...` members with a fault inside, each at its own point of the text.
inline std::vector<std::string> faulty_pads() {
    return {R"("pad":[1,{"x":tru}])", R"("pad":"\uD800")", R"("pad":[1 2])", R"("pad":01)", R"("pad":{"a" 1})",
            R"("pad":[1,])", R"("pad":1e400)", "\"pad\":" + std::string(200, '[') + std::string(200, ']')};
}

// `text` with "," and `member` put before one closing brace: one text for each brace of `text`
// (whose texts hold no braces), so the member stands once in every object in turn.
inline std::vector<std::string> with_member_in_each_object(std::string_view text, std::string_view member) {
    std::vector<std::string> out;
    for (size_t at = text.find('}'); at != std::string_view::npos; at = text.find('}', at + 1)) {
        std::string padded(text.substr(0, at));
        padded.append(padded.ends_with('{') ? "" : ",").append(member).append(text.substr(at));
        out.push_back(std::move(padded));
    }
    return out;
}

// `read` of `text` with each readable pad in each object gives what it gives `text`; with each
// faulty pad it gives `whole` of that padded text, what the whole reading makes of it.
template <class Read, class Whole>
void expect_unread_members_ignored(std::string_view text, const Read& read, const Whole& whole) {
    const auto expected = read(text);
    for (const std::string& pad : readable_pads())
        for (const std::string& padded : with_member_in_each_object(text, pad)) EXPECT_EQ(read(padded), expected) << padded;
    for (const std::string& pad : faulty_pads())
        for (const std::string& padded : with_member_in_each_object(text, pad))
            EXPECT_EQ(read(padded), whole(padded)) << padded;
}

}  // namespace tarvex::exchanges::testing
