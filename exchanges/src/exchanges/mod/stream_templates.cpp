/*
 * Builds outgoing texts by filling "{}" placeholders in a pattern or by joining channel parts
 * between a head and a tail. Inserted values are escaped as JSON string content, apart from parts
 * joined in Raw form, while patterns, heads, separators and tails go in as they are. The secret
 * variant also wipes its working buffer.
 */
#include "tarvex/exchanges/stream_templates.hpp"

#include <openssl/crypto.h>

#include "tarvex/model/json_writer.hpp"

namespace tarvex::exchanges {
namespace {

// `room_per_byte`: how many bytes each byte of a value may take once escaped.
std::string fill_template(std::string_view pattern, std::initializer_list<std::string_view> values, size_t room_per_byte) {
    size_t room = pattern.size();
    for (std::string_view value : values) room += value.size() * room_per_byte;
    std::string out;
    out.reserve(room);
    // Values are used in order. Surplus values are ignored, and surplus placeholders stay in the
    // text as "{}".
    const std::string_view* next = values.begin();
    size_t copied = 0;
    // The search resumes in the pattern, not in the output, so a "{}" inside a value is never
    // filled. Pattern `["{}"]` with the value a"b gives `["a\"b"]`; the surrounding quotes come
    // from the pattern.
    for (size_t at = pattern.find("{}"); at != std::string_view::npos && next != values.end();
         at = pattern.find("{}", copied)) {
        out.append(pattern.substr(copied, at - copied));
        model::append_json_string_content(out, *next++);
        copied = at + 2;
    }
    out.append(pattern.substr(copied));
    return out;
}

}  // namespace

std::string fill_stream_template(std::string_view pattern, std::initializer_list<std::string_view> values) {
    return fill_template(pattern, values, 1);
}

SecretString fill_secret_template(std::string_view pattern, std::initializer_list<std::string_view> values) {
    // Room for the longest escape ("\u00xx") of every byte, so the text never moves to a larger
    // buffer and leaves the old one behind unwiped.
    std::string text = fill_template(pattern, values, 6);
    // The secret must be built before the wipe, which zeroes `text`. OPENSSL_cleanse is used
    // because a plain memset of a dying buffer may be optimized away.
    SecretString secret(text);
    OPENSSL_cleanse(text.data(), text.capacity());
    return secret;
}

std::string join_stream_parts(std::string_view head, std::span<const StreamChannel> channels, std::string_view separator,
                              std::string_view tail, PartForm form) {
    size_t room = head.size() + tail.size();
    // The 2 is for the quotes of the Quoted form. Escapes are not counted, so a part that needs
    // them may make the text grow past this room.
    for (const StreamChannel& channel : channels) room += channel.part.size() + separator.size() + 2;
    std::string out;
    out.reserve(room);
    out.append(head);
    for (const StreamChannel& channel : channels) {
        // Comparing addresses finds the first channel, which takes no separator. Parts a and b
        // with head "[", separator "," and tail "]" give ["a","b"] when Quoted; no channels give
        // "[]".
        if (&channel != channels.data()) out.append(separator);
        switch (form) {
            case PartForm::Quoted:
                out.push_back('"');
                model::append_json_string_content(out, channel.part);
                out.push_back('"');
                break;
            case PartForm::Content: model::append_json_string_content(out, channel.part); break;
            case PartForm::Raw: out.append(channel.part); break;
        }
    }
    out.append(tail);
    return out;
}

}  // namespace tarvex::exchanges
