#pragma once
// Every test process works in a fresh environment of its own: a temporary
// directory named by LUMITRA_ROOT, made before the first test (before
// anything looks at the environment) and removed with everything in it after
// the last. ctest runs each test in a process of its own, so each test has
// its own environment. Linking lumitra_testsupport is all it takes.

#include <filesystem>
#include <string>

namespace lumitra::testsupport {

// A temporary directory set as LUMITRA_ROOT while the object lives; the
// variable's earlier value comes back when it goes.
class TemporaryRoot {
public:
    TemporaryRoot();
    ~TemporaryRoot();
    TemporaryRoot(const TemporaryRoot&) = delete;
    TemporaryRoot& operator=(const TemporaryRoot&) = delete;

    // Empty when no directory could be made.
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
    bool hadEarlier_ = false;
    std::string earlier_;
};

// The environment root of this test process.
const std::filesystem::path& temporaryRoot();

} // namespace lumitra::testsupport
