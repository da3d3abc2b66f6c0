#pragma once
// A market's book as the simulated venues keep it: whole prices around 100, sizes in thousandths,
// moved one level at a time by a random walk seeded from the market's name, so that every run of
// a session sees the same moves. Each venue writes the levels in its own message shapes.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "support/events_book.hpp"

namespace tarvex::exchanges::testing {

struct SimBook {
    std::map<int, int, std::greater<>> bids;
    std::map<int, int> asks;
    uint64_t seed = 1;

    // `levels` a side, bids below 100 and asks above.
    SimBook(std::string_view name, int levels) : seed(std::hash<std::string_view>{}(name) | 1) {
        for (int i = 0; i < levels; ++i) {
            bids[99 - i] = 1000 + 250 * i;
            asks[101 + i] = 1500 + 125 * i;
        }
    }

    uint64_t draw(uint64_t below) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        return (seed >> 33) % below;
    }

    // A level of one side, within `reach` of the middle, set to a new size or (size 0) taken away.
    struct Change {
        bool bid = false;
        int price = 0;
        int size = 0;
    };
    Change change(int reach) {
        Change made;
        made.bid = draw(2) == 0;
        made.price = made.bid ? 99 - static_cast<int>(draw(static_cast<uint64_t>(reach)))
                              : 101 + static_cast<int>(draw(static_cast<uint64_t>(reach)));
        made.size = draw(3) == 0 ? 0 : 1 + static_cast<int>(draw(50'000));
        if (made.bid) set(bids, made.price, made.size);
        else set(asks, made.price, made.size);
        return made;
    }

private:
    template <class Side>
    static void set(Side& side, int price, int size) {
        if (size == 0) side.erase(price);
        else side[price] = size;
    }
};

// A size in thousandths as the venues write it: "1.250".
inline std::string size_text(int thousandths) {
    return std::to_string(thousandths / 1000) + "." + std::to_string(1000 + thousandths % 1000).substr(1);
}

// A side as the texts a session compares the adapter's book with.
template <class Side>
BookSideTexts texts(const Side& side) {
    BookSideTexts out;
    for (const auto& [price, size] : side) out.emplace_back(std::to_string(price), size_text(size));
    return out;
}

}  // namespace tarvex::exchanges::testing
