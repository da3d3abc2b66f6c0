#include "tarvex/exchanges/stream_templates.hpp"

#include "tarvex/model/json_writer.hpp"

namespace tarvex::exchanges {

std::string fill_stream_template(std::string_view pattern, std::initializer_list<std::string_view> values) {
    size_t room = pattern.size();
    for (std::string_view value : values) room += value.size();
    std::string out;
    out.reserve(room);
    const std::string_view* next = values.begin();
    size_t copied = 0;
    for (size_t at = pattern.find("{}"); at != std::string_view::npos && next != values.end();
         at = pattern.find("{}", copied)) {
        out.append(pattern.substr(copied, at - copied));
        model::append_json_string_content(out, *next++);
        copied = at + 2;
    }
    out.append(pattern.substr(copied));
    return out;
}

}  // namespace tarvex::exchanges
