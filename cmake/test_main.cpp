// The main of every test program: the variables the tests rely on are set
// here, so a test binary run by hand behaves as it does under ctest.

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    // Built programs and the source tree, as the build knows them; an
    // explicit setting in the environment wins.
    ::setenv("LUMITRA_BIN_DIR", LUMITRA_TEST_BIN_DIR, 0);
    ::setenv("LUMITRA_SOURCE_DIR", LUMITRA_TEST_SOURCE_DIR, 0);
    // Windows of the programs under test never need a display.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
