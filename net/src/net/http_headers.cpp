#include "http_headers.hpp"

#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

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
    // One pass numbers the names in order of first appearance and counts each name's values; a
    // second moves every pair to the next free place of its group. Linear in the number of
    // headers, however many there are and however they interleave.
    std::unordered_map<std::string_view, size_t> group_of;
    group_of.reserve(received.size());
    std::vector<size_t> group(received.size());
    std::vector<size_t> next;  // per group: its size, then the place of its next pair
    for (size_t i = 0; i < received.size(); ++i) {
        const auto [it, fresh] = group_of.try_emplace(received[i].first, next.size());
        if (fresh) next.push_back(0);
        group[i] = it->second;
        ++next[it->second];
    }
    if (next.size() == received.size()) return received;  // every name once: already grouped
    size_t start = 0;
    for (size_t& place : next) start += std::exchange(place, start);
    HeaderList grouped(received.size());
    for (size_t i = 0; i < received.size(); ++i) grouped[next[group[i]]++] = std::move(received[i]);
    return grouped;
}

}  // namespace tarvex::net::detail
