#pragma once
// The terminal models and how the registry names them.
//
// The terminal's installation leaves a three-digit model code in "Connected
// TA"; each model also owns one Plug and Play hardware key under
// HKEY_LOCAL_MACHINE whose device instances hold the COM port. The numbers of
// the enumeration are the results of the model lookup (0 when unknown); the
// front-panel manager works with its own model numbers and the configuration
// program with its page variants, both carried by the same table.

#include <array>
#include <string>
#include <string_view>

namespace lumitra::devicelink {

enum class TerminalModel : int {
    Unknown = 0,
    QBX310D = 1,
    QBX320D = 2,
    QBX330DX = 3,
    QP9000DLX = 4,
    QBX150D = 5,
    // Known only from the terminal's identification answer; it has no
    // registry code and no hardware key.
    QBX400D = 6,
};

struct TerminalModelInfo {
    TerminalModel model;
    std::string_view code;         // the value of "Connected TA"
    std::string_view name;
    std::string_view hardwareKey;  // ends in "000"; append a digit for an instance
    int modelNumber;               // the front-panel manager's number
    int pageVariant;               // the configuration program's `PageVariant`
};

// The registry-known models, in the order the lookup compares their codes.
inline constexpr std::array<TerminalModelInfo, 5> kTerminalModels{{
    {TerminalModel::QBX330DX, "330", "QBX330DX", "Enum\\KORVANIS\\SQBX3X0D\\000", 9, 1},
    {TerminalModel::QBX320D, "320", "QBX320D", "Enum\\KORVANIS\\SQBX320D\\000", 8, 0},
    {TerminalModel::QBX310D, "310", "QBX310D", "Enum\\FERNLIGHTCO\\QBX310D\\000", 7, 0},
    {TerminalModel::QP9000DLX, "190", "QP9000DLX", "Enum\\KORVANIS\\QP9000D\\000", 5, 2},
    {TerminalModel::QBX150D, "150", "QBX150D", "Enum\\KORVANIS\\SQBX150D\\000", 6, 5},
}};

// The lookup result of a model: 1 ... 6, 0 for Unknown.
constexpr int lookupNumber(TerminalModel model) { return static_cast<int>(model); }

// The table row of the model whose code equals `code` (case-insensitively),
// or nullptr.
const TerminalModelInfo* findModelByCode(std::string_view code);
// The table row of a model, or nullptr for Unknown and QBX400D.
const TerminalModelInfo* findModelInfo(TerminalModel model);

// The key of one device instance: the hardware key with the instance digit
// appended ("...\\000" + "0" for instance 0).
std::string instanceKey(std::string_view hardwareKey, int instance);

} // namespace lumitra::devicelink
