#pragma once
// The terminal models as the firmware upgrade program knows them: the radio
// button that chooses each, the driver file whose presence hints at it, its
// answer to the identification query, its image files and its record in the
// server's version list. Models are numbered as the device link's lookup
// numbers them (1 ... 5); the identification answer also knows 6, QBX400D,
// which cannot be chosen.

#include <array>
#include <optional>
#include <string_view>

namespace lumitra::wload30d {

enum class MemoryVariant { Standard, FourMegabytes };

inline constexpr int kNoModel = 0;
inline constexpr int kModelQbx310d = 1;
inline constexpr int kModelQbx320d = 2;
inline constexpr int kModelQbx330dx = 3;
inline constexpr int kModelQp9000dlx = 4;
inline constexpr int kModelQbx150d = 5;
inline constexpr int kModelQbx400d = 6;

struct UpgradeModel {
    int number;
    int radioId;
    std::string_view radioText;
    std::string_view driverFile;         // in the Windows system directory
    std::string_view standardImage;      // in the program's directory
    std::string_view fourMegabyteImage;
    std::string_view standardServerImage;      // as the server names it
    std::string_view fourMegabyteServerImage;
};

// Models 1 ... 5 in number order.
inline constexpr std::array<UpgradeModel, 5> kUpgradeModels{{
    {1, 1000, "QBX310D ISDN NT + TA", "qbxmodem.VXD", "DAT310D.BIN", "DAT310D.BIN", "DAT310D.BIN", "DAT310D.BIN"},
    {2, 1018, "Lumitra QBX320D ISDN NT + TA", "xqbxmodm.vxd", "DAT320D.BIN", "DAT320M4.BIN", "DAT320D.BIN",
     "DAT3204M.BIN"},
    {3, 1017, "Lumitra QBX330DX ISDN NT + TA", "sqbxmodm.vxd", "DAT330D.BIN", "DAT330M4.BIN", "DAT330D.BIN",
     "DAT3304M.BIN"},
    {4, 1019, "Lumitra QP9000DLX ISDN NT + TA", "iqbxmodm.vxd", "DAT9000D.BIN", "DAT9000D.BIN", "DAT9000D.BIN",
     "DAT9000D.BIN"},
    {5, 1020, "Lumitra QBX150D ISDN NT + TA", "dqbxmodm.vxd", "DAT150D.BIN", "DAT150M4.BIN", "DAT150D.BIN",
     "DAT1504M.BIN"},
}};

// The radio buttons from top to bottom, by model number.
inline constexpr std::array<int, 5> kRadioOrder{1, 5, 2, 3, 4};

// The identification answers, in the order they are searched for.
struct IdentificationAnswer {
    std::string_view text;
    int model;
};
inline constexpr std::array<IdentificationAnswer, 5> kIdentificationAnswers{{
    {"\r\nQBX320D", kModelQbx320d},
    {"\r\nQBX330DX", kModelQbx330dx},
    {"\r\nQBX150D", kModelQbx150d},
    {"\r\nQBX400D", kModelQbx400d},
    {"\r\nQP9000DLX", kModelQp9000dlx},
}};

// The row of a model 1 ... 5, or nullptr.
const UpgradeModel* findUpgradeModel(int number);
// The model a radio button chooses, or nothing.
std::optional<int> modelOfRadio(int radioId);

// The image file name of a model and variant (empty for no model).
std::string_view imageFileName(int model, MemoryVariant variant);
// The name the server gives that image (empty for no model).
std::string_view serverImageName(int model, MemoryVariant variant);

} // namespace lumitra::wload30d
