#pragma once
// Every test process works in a fresh environment of its own: a temporary
// directory named by LUMITRA_ROOT, set before anything looks at the
// environment and removed at the end. (ctest runs each test in its own
// process, so each test has its own environment.)

#include <filesystem>

const std::filesystem::path& temporaryRoot();
