#include "http_headers.hpp"

#include <algorithm>
#include <string>

namespace tarvex::net::detail {

bool is_valid_header_name(std::string_view name) {
    if (name.empty()) return false;
    return std::all_of(name.begin(), name.end(), [](char ch) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
        return std::string_view("!#$%&'*+-.^_`|~").find(ch) != std::string_view::npos;
    });
}

bool is_valid_header_value(std::string_view value) {
    return std::all_of(value.begin(), value.end(), [](char ch) {
        const auto c = static_cast<unsigned char>(ch);
        return (c >= 0x20 || c == '\t') && c != 0x7F;
    });
}

bool is_visible_ascii(std::string_view value) {
    return std::all_of(value.begin(), value.end(), [](char ch) {
        const auto c = static_cast<unsigned char>(ch);
        return (c >= 0x20 && c <= 0x7E) || c == '\t';
    });
}

HeaderList group_by_first_appearance(HeaderList received) {
    HeaderList grouped;
    grouped.reserve(received.size());
    std::vector<bool> taken(received.size(), false);
    for (size_t i = 0; i < received.size(); ++i) {
        if (taken[i]) continue;
        const std::string name = received[i].first;
        for (size_t j = i; j < received.size(); ++j) {
            if (taken[j] || received[j].first != name) continue;
            taken[j] = true;
            grouped.push_back(std::move(received[j]));
        }
    }
    return grouped;
}

}  // namespace tarvex::net::detail
