// GCC instruments edges with calls to __sanitizer_cov_trace_pc, which libFuzzer no longer
// understands. This hook hashes the caller's address into a table of 8-bit counters that is
// registered with libFuzzer as inline counters, so coverage still guides the search.
#include <cstddef>
#include <cstdint>

extern "C" void __sanitizer_cov_8bit_counters_init(uint8_t* begin, uint8_t* end);
extern "C" void __sanitizer_cov_pcs_init(const uintptr_t* begin, const uintptr_t* end);

namespace {
constexpr std::size_t counter_count = std::size_t{1} << 16;
alignas(64) uint8_t counters[counter_count];
uintptr_t pc_table[2 * counter_count];

struct Registration {
    __attribute__((no_sanitize_coverage)) Registration() {
        for (std::size_t i = 0; i < counter_count; ++i) {
            pc_table[2 * i] = i + 1;
            pc_table[2 * i + 1] = 0;
        }
        __sanitizer_cov_8bit_counters_init(counters, counters + counter_count);
        __sanitizer_cov_pcs_init(pc_table, pc_table + 2 * counter_count);
    }
} registration;
}  // namespace

extern "C" __attribute__((no_sanitize("address", "undefined"), no_sanitize_coverage)) void __sanitizer_cov_trace_pc() {
    const auto pc = reinterpret_cast<uintptr_t>(__builtin_return_address(0));
    uint8_t& counter = counters[(pc ^ (pc >> 16)) & (counter_count - 1)];
    if (counter != 255) ++counter;
}

// GCC also traces floating-point comparisons, which libFuzzer has no use for.
extern "C" __attribute__((no_sanitize_coverage)) void __sanitizer_cov_trace_cmpf(float, float) {}
extern "C" __attribute__((no_sanitize_coverage)) void __sanitizer_cov_trace_cmpd(double, double) {}
