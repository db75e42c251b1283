#pragma once
// The terminal models the simulator can be, with what each says about itself
// on the line.

#include <optional>
#include <string_view>

namespace termsim {

enum class Model { QBX310D, QBX320D, QBX330DX, QP9000DLX, QBX150D, QBX400D };

// How a model keeps its voice volumes in the configuration record.
enum class VolumeLayout {
    SixteenSteps,      // listening and speaking position, one nibble each
    ThreeSteps,        // one listening position
    HandsetFiveSteps,  // handset, phone port, ring and speakerphone volumes
};

struct ModelInfo {
    Model model;
    std::string_view name;       // also its answer to the identification query
    std::string_view code;       // its "Connected TA" code; empty when it has none
    bool answersIdentification;  // firmware knows the identification query
    VolumeLayout volumes;
};

const ModelInfo& infoOf(Model model);

// A model named by its name ("QBX330DX") or its code ("330"), in any case.
std::optional<Model> modelFromText(std::string_view text);

// The names accepted by modelFromText, for the help text.
std::string_view modelNames();

} // namespace termsim
