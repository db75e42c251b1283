#pragma once
// A property a fuzz target checks: on failure it says which and aborts, so
// libFuzzer keeps the input and the replay test fails.

#include <cstdio>
#include <cstdlib>

#define FUZZ_PROPERTY(condition)                                                                   \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "%s:%d: property does not hold: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)
