#pragma once
// The upgrade's progress as one line of text: a bar, the share of the
// image's blocks in so far, the blocks, the rate and the time left.

#include <chrono>
#include <string>

namespace lumitra::lumictl {

struct Progress {
    int blocks = 0;       // blocks accepted
    int totalBlocks = 0;  // blocks the image sends
    std::chrono::milliseconds elapsed{0};
};

inline constexpr int kBarWidth = 30;
inline constexpr int kBlockBytes = 1027;

// "[#########.....................]  31%   80/256 blocks  11.5 kB/s  0:16 left"
// The rate and time left are "--" until a block is in.
std::string formatProgress(const Progress& progress);

// A plain line for a log that is not a terminal:
// "31% 80/256 blocks 11.5 kB/s 0:16 left"
std::string formatProgressLine(const Progress& progress);

// The share of the blocks in, in whole per cent (0 without blocks to send).
int percentOf(const Progress& progress);

} // namespace lumitra::lumictl
