// A process that writes registry values for the tests of concurrent and
// killed writers.
//
//   platform_registry_writer ROOT PREFIX COUNT
//
// Waits for one byte on standard input (so that several writers can be
// started together), then writes COUNT values (0: until killed) named
// PREFIX0, PREFIX1 ... into the store of the environment at ROOT, under the
// keys given by writerKeyPath. After each write that succeeded it prints the
// value's name on a line of its own and flushes it, so the reader knows every
// value whose write returned true. Exits 1 at the first failed write.

#include "registry_test_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace lumitra::platform;

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s ROOT PREFIX COUNT\n", argv[0]);
        return 2;
    }
    useRegistryOf(Environment(argv[1]));
    const std::string prefix = argv[2];
    const unsigned count = static_cast<unsigned>(std::strtoul(argv[3], nullptr, 10));

    char go = 0;
    if (read(STDIN_FILENO, &go, 1) != 1)
        return 2;

    for (unsigned index = 0; count == 0 || index < count; ++index) {
        const std::string name = testing::writerValueName(prefix, index);
        RegistryError error = RegistryError::None;
        auto key = RegistryKey::create(Hive::CurrentUser, testing::writerKeyPath(prefix, index), &error);
        if (!key || !key->set(name, RegistryValue::binary(testing::writerData(name)), &error)) {
            std::fprintf(stderr, "writing %s failed: %s\n", name.c_str(), toString(error));
            return 1;
        }
        std::printf("%s\n", name.c_str());
        std::fflush(stdout);
    }
    return 0;
}
