/*
 * Formats a Progress snapshot of a block transfer as text: either a bar of kBarWidth cells or a
 * bare line, both carrying the percentage, block counts, transfer rate and estimated time left.
 * percentOf is shared by both and clamped to 0–100. Rate and time left show placeholders until at
 * least one block has been counted and some time has elapsed.
 */
#include "lumitra/lumictl/progress_meter.h"

#include <algorithm>
#include <cstdio>

namespace lumitra::lumictl {

namespace {

// elapsed is in milliseconds, so 2500 counts as 2.5 s; bytes sent are blocks times kBlockBytes,
// divided by the seconds and then by 1000 to give kB/s with one decimal.
std::string rateText(const Progress& progress) {
    if (progress.blocks == 0 || progress.elapsed.count() <= 0)
        return "-- kB/s";
    const double seconds = static_cast<double>(progress.elapsed.count()) / 1000.0;
    char text[32];
    std::snprintf(text, sizeof text, "%.1f kB/s", progress.blocks * kBlockBytes / seconds / 1000.0);
    return text;
}

// Extrapolates the time per block: 10 blocks in 4000 ms with 90 in total leaves 80, giving 4000 ×
// 80 / 10 = 32000 ms, rounded up to 32 s and printed as "0:32 left". Minutes are not wrapped at
// 60.
std::string timeLeftText(const Progress& progress) {
    if (progress.blocks == 0 || progress.elapsed.count() <= 0)
        return "--:-- left";
    // Clamped so a count above the total shows 0:00 instead of a negative time.
    const int remaining = std::max(0, progress.totalBlocks - progress.blocks);
    const long long seconds =
        (static_cast<long long>(progress.elapsed.count()) * remaining / progress.blocks + 999) / 1000;
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld left", seconds / 60, seconds % 60);
    return text;
}

// The widths keep the columns steady: 5 of 200 blocks gives "  2%    5/200 blocks".
std::string counts(const Progress& progress) {
    char text[64];
    std::snprintf(text, sizeof text, "%3d%% %4d/%d blocks", percentOf(progress), progress.blocks,
                  progress.totalBlocks);
    return text;
}

} // namespace

// Integer division truncates, so 199 of 200 shows 99; a total of 0 gives 0 instead of dividing by
// zero.
int percentOf(const Progress& progress) {
    return progress.totalBlocks > 0 ? std::clamp(progress.blocks * 100 / progress.totalBlocks, 0, 100) : 0;
}

std::string formatProgress(const Progress& progress) {
    // Filled cells are scaled the same way as the percentage and clamped to the bar's width; the
    // rest of the width is dots.
    const int filled =
        progress.totalBlocks > 0 ? std::clamp(progress.blocks * kBarWidth / progress.totalBlocks, 0, kBarWidth) : 0;
    std::string bar = "[" + std::string(static_cast<std::size_t>(filled), '#') +
                      std::string(static_cast<std::size_t>(kBarWidth - filled), '.') + "] ";
    return bar + counts(progress) + "  " + rateText(progress) + "  " + timeLeftText(progress);
}

std::string formatProgressLine(const Progress& progress) {
    std::string line = counts(progress) + " " + rateText(progress) + " " + timeLeftText(progress);
    // Drops the leading padding that counts adds, so "  2% ..." becomes "2% ...".
    line.erase(0, line.find_first_not_of(' '));
    return line;
}

} // namespace lumitra::lumictl
