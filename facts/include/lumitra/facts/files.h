#pragma once
// The installation directory and the tools' file names, as the installer
// copies them and the panel starts them.

#include <string_view>

namespace lumitra::facts {

inline constexpr std::string_view kInstallDirectory = "C:\\SQBXISDN";

inline constexpr std::string_view kConfigurationProgram = "SQBXDSET.EXE";
inline constexpr std::string_view kPanelProgram = "FPANEL.EXE";
inline constexpr std::string_view kUpgradeProgram = "WLOAD30D.EXE";
inline constexpr std::string_view kDriverRemoverProgram = "DRVPURGE.EXE";
inline constexpr std::string_view kCheckerProgram = "QBXCHECK.EXE";
inline constexpr std::string_view kSetupProgram = "SETUP.EXE";
inline constexpr std::string_view kLoad3x0dLoader = "LOAD3X0D.EXE";
inline constexpr std::string_view kRompushLoader = "ROMPUSH.EXE";

} // namespace lumitra::facts
