// How long the registry operations the programs use take: open a key, read a
// string value and close the key (what every program does at start-up), and
// write a value. Prints median, p99 and p99.9 in microseconds.
//
//   registry_bench [ITERATIONS]
//
// Runs in a temporary environment of its own.

#include "lumitra/facts/registry.h"
#include "lumitra/platform/environment.h"
#include "lumitra/platform/registry.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace lumitra::platform;
using Clock = std::chrono::steady_clock;

namespace {

// Holds the three figures print shows for one series, all in microseconds.
struct Figures {
    double median, p99, p999;
};

// Sorts its own copy of the samples and takes, for each fraction, the sample at index fraction ×
// (n − 1), truncated toward zero. With 20000 samples the median is index 9999 (9999.5 truncated),
// p99 is index 19799 (0.99 × 19999 = 19799.01) and p99.9 is index 19979.
Figures figuresOf(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    auto at = [&](double fraction) {
        size_t index = static_cast<size_t>(fraction * static_cast<double>(samples.size() - 1));
        return samples[index];
    };
    return {at(0.5), at(0.99), at(0.999)};
}

// Calls operation once per iteration with the iteration number. Any false result prints that
// iteration and ends the program with status 1, so no figures are ever printed from a partial
// series.
template <typename Operation>
std::vector<double> measure(size_t iterations, Operation operation) {
    std::vector<double> samples;
    samples.reserve(iterations);
    for (size_t i = 0; i < iterations; ++i) {
        auto start = Clock::now();
        if (!operation(i)) {
            std::fprintf(stderr, "operation failed at iteration %zu\n", i);
            std::exit(1);
        }
        // Only calls that succeeded get here, so every stored sample is the duration of one
        // successful operation.
        samples.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    return samples;
}

void print(const char* label, const Figures& figures) {
    std::printf("%-40s median %8.2f us   p99 %8.2f us   p99.9 %8.2f us\n", label, figures.median, figures.p99,
                figures.p999);
}

} // namespace

int main(int argc, char** argv) {
    // The first argument is read as a decimal count; without one, 20000 iterations are run for
    // each series.
    const size_t iterations = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 20000;
    std::string pattern = (std::filesystem::temp_directory_path() / "lumitra-registry-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::filesystem::path root = pattern;
    // Points the registry calls below at a store inside the fresh temporary directory, which is
    // removed at the end.
    useRegistryOf(Environment(root));

    // Seeds the value the read series checks. The key stays open and is reused by the write
    // series.
    auto key = RegistryKey::create(Hive::CurrentUser, lumitra::facts::kSettingsKey);
    if (!key || !key->set(lumitra::facts::kConnectedTaValue, RegistryValue::string("320"))) {
        std::fprintf(stderr, "cannot set up the store\n");
        return 1;
    }

    // Warm-up: opens the store and prepares the statements.
    measure(100, [](size_t) { return RegistryKey::open(Hive::CurrentUser, lumitra::facts::kSettingsKey).has_value(); });

    auto reads = measure(iterations, [](size_t) {
        auto opened = RegistryKey::open(Hive::CurrentUser, lumitra::facts::kSettingsKey);
        // A sample counts only if the key opened and the value read back is exactly the seeded
        // "320", so a wrong read stops the run instead of being timed.
        return opened && opened->queryString(lumitra::facts::kConnectedTaValue, 4) == "320";
    });
    // Each write stores a different number (the iteration index) through the key opened at set-up,
    // so a sample covers the write alone, without an open or a close.
    auto writes = measure(iterations, [&key](size_t i) {
        return key->set(lumitra::facts::kPanelViewValue, RegistryValue::number(static_cast<uint32_t>(i)));
    });

    std::printf("registry store in %s, %zu iterations each\n", root.c_str(), iterations);
    print("open + query string + close", figuresOf(reads));
    print("write a value (one transaction)", figuresOf(writes));

    // A failed removal is ignored so that the figures already printed still end with status 0.
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    return 0;
}
