#pragma once
// How the simulated venues read a request's query as a venue's server does: "%XY" is the byte it
// encodes, anything else stands for itself, and the pairs are split at "&" and "=".
#include <algorithm>
#include <charconv>
#include <map>
#include <string>
#include <string_view>

namespace tarvex::exchanges::testing {

// The text with every well-formed "%XY" replaced by its byte; a "%" not followed by two hex digits
// stays as it is.
inline std::string percent_decoded(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned byte = 0;
        if (text[i] == '%' && i + 3 <= text.size() &&
            std::from_chars(text.data() + i + 1, text.data() + i + 3, byte, 16).ptr == text.data() + i + 3) {
            out += static_cast<char>(byte);
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The query's pairs by name, each name and value decoded; a later pair of one name replaces an
// earlier one, and a pair without "=" has an empty value.
inline std::map<std::string, std::string> query_params(std::string_view query) {
    std::map<std::string, std::string> params;
    while (!query.empty()) {
        const std::string_view pair = query.substr(0, query.find('&'));
        query.remove_prefix(std::min(query.size(), pair.size() + 1));
        const size_t eq = pair.find('=');
        params[percent_decoded(pair.substr(0, eq))] = eq == std::string_view::npos ? "" : percent_decoded(pair.substr(eq + 1));
    }
    return params;
}

}  // namespace tarvex::exchanges::testing
