/*
 * Gives each test process one temporary LUMITRA_ROOT. A GoogleTest global environment, registered
 * during static initialisation, makes a TemporaryRoot in SetUp and drops it in TearDown. Each
 * TemporaryRoot makes a directory with mkdtemp and points LUMITRA_ROOT at it; on destruction it
 * restores the earlier value, then removes the tree, so roots can nest.
 */
#include "lumitra/testsupport/temporary_root.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string>

namespace lumitra::testsupport {

namespace {

namespace fs = std::filesystem;

// Named after the test program, so that a directory left behind by a test
// that was killed tells whose it was.
std::string directoryPattern() {
    // program_invocation_short_name is the GNU name of the running program without its directory;
    // mkdtemp replaces the six X's.
    return (fs::temp_directory_path() / (std::string("lumitra-") + program_invocation_short_name + "-XXXXXX"))
        .string();
}

std::unique_ptr<TemporaryRoot> processRoot;

class ProcessRoot : public ::testing::Environment {
public:
    void SetUp() override {
        processRoot = std::make_unique<TemporaryRoot>();
        if (processRoot->path().empty())
            GTEST_FAIL() << "cannot make a temporary environment";
    }
    void TearDown() override { processRoot.reset(); }
};

// GoogleTest takes ownership of the environment; a static initializer registers it before any test
// runs.
[[maybe_unused]] ::testing::Environment* const registered = ::testing::AddGlobalTestEnvironment(new ProcessRoot);

} // namespace

TemporaryRoot::TemporaryRoot() {
    std::string pattern = directoryPattern();
    // On failure path_ stays empty, LUMITRA_ROOT is untouched and the destructor does nothing.
    if (!::mkdtemp(pattern.data()))
        return;
    path_ = pattern;
    if (const char* earlier = std::getenv("LUMITRA_ROOT")) {
        hadEarlier_ = true;
        earlier_ = earlier;
    }
    ::setenv("LUMITRA_ROOT", path_.c_str(), 1);
}

TemporaryRoot::~TemporaryRoot() {
    if (path_.empty())
        return;
    if (hadEarlier_)
        ::setenv("LUMITRA_ROOT", earlier_.c_str(), 1);
    else
        ::unsetenv("LUMITRA_ROOT");
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    fs::remove_all(path_, ignored);
}

const std::filesystem::path& temporaryRoot() {
    static const fs::path none;
    // Before SetUp or after TearDown there is no root, so the path is empty.
    return processRoot ? processRoot->path() : none;
}

} // namespace lumitra::testsupport
