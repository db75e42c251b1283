/*
 * Holds the fixed table of models and looks entries up by model or by text. infoOf scans the table
 * for the matching model; modelFromText accepts a name compared without regard to ASCII case, or
 * an exact code, skipping entries whose code is empty.
 */
#include "terminal_model.h"

#include <array>

namespace termsim {

namespace {

// Lookup by text takes the first matching entry, and the last entry has no code, so it is found
// only by name.
constexpr std::array<ModelInfo, 6> kModels{{
    {Model::QBX310D, "QBX310D", "310", false, VolumeLayout::SixteenSteps},
    {Model::QBX320D, "QBX320D", "320", true, VolumeLayout::SixteenSteps},
    {Model::QBX330DX, "QBX330DX", "330", true, VolumeLayout::SixteenSteps},
    {Model::QP9000DLX, "QP9000DLX", "190", true, VolumeLayout::HandsetFiveSteps},
    {Model::QBX150D, "QBX150D", "150", true, VolumeLayout::ThreeSteps},
    {Model::QBX400D, "QBX400D", "", true, VolumeLayout::SixteenSteps},
}};

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // Only A to Z are folded, so "abc" equals "ABC" but other bytes must match exactly.
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

} // namespace

const ModelInfo& infoOf(Model model) {
    for (const ModelInfo& info : kModels)
        if (info.model == model)
            return info;
    // Every enumerator has an entry, so this fallback is reached only for a value outside the
    // enum.
    return kModels.front();
}

std::optional<Model> modelFromText(std::string_view text) {
    for (const ModelInfo& info : kModels) {
        // The empty check keeps empty text from matching the model that has no code.
        if (equalsIgnoringCase(text, info.name) || (!info.code.empty() && text == info.code))
            return info.model;
    }
    return std::nullopt;
}

std::string_view modelNames() {
    // This list is kept in step with kModels by hand.
    return "QBX310D, QBX320D, QBX330DX, QP9000DLX, QBX150D, QBX400D";
}

} // namespace termsim
