/*
 * Registers a gtest global environment that makes a fresh directory under /tmp before the tests
 * and exports it as LUMITRA_ROOT for this process and the children it starts. The directory is
 * removed afterwards, and temporaryRoot returns its path.
 */
#include "temporary_root.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>

namespace {

std::filesystem::path root;

class TemporaryRoot : public ::testing::Environment {
public:
    void SetUp() override {
        // mkdtemp replaces the six X's in place, so the pattern must be a writable array.
        char pattern[] = "/tmp/lumitra-sqbxview-test-XXXXXX";
        if (!::mkdtemp(pattern))
            throw std::runtime_error("cannot make a temporary environment");
        root = pattern;
        ::setenv("LUMITRA_ROOT", pattern, 1);
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
};

[[maybe_unused]] ::testing::Environment* const registered =
    ::testing::AddGlobalTestEnvironment(new TemporaryRoot);

} // namespace

const std::filesystem::path& temporaryRoot() {
    return root;
}
