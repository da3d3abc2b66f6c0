// The test programs of a tree built for fuzzing run without libFuzzer, yet their code calls the
// coverage hooks GCC inserts. The sanitizer runtime answers the comparison hooks; these are the
// ones it lacks, and here they do nothing.
extern "C" __attribute__((no_sanitize_coverage)) void __sanitizer_cov_trace_pc() {}
extern "C" __attribute__((no_sanitize_coverage)) void __sanitizer_cov_trace_cmpf(float, float) {}
extern "C" __attribute__((no_sanitize_coverage)) void __sanitizer_cov_trace_cmpd(double, double) {}
