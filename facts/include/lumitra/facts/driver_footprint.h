#pragma once
// What each terminal model's Windows driver installation leaves on the PC:
// its files in the system and inf directories, its keys under the registry's
// Enum tree, its modem class entries and manual-install entries. The driver
// installation (lumienv install-driver) leaves it, the installation checker
// reports on it and the driver remover deletes it. All registry paths are
// below HKEY_LOCAL_MACHINE.

#include <array>
#include <string_view>

namespace lumitra::facts {

struct DriverFootprint {
    std::string_view modelName;       // searched for in INF copies
    std::string_view portDriver;      // system directory; "PortDriver" of the modem entries
    std::string_view deviceDriver;    // system directory
    std::string_view userInterface;   // system directory
    std::string_view linkAgent;       // system directory; empty for none
    std::string_view infFile;         // Windows inf directory
    std::string_view notifier;        // system directory; empty for none
    std::string_view panelManager;    // system directory; empty for none
    std::string_view hardwareId;      // "HardwareID" of a manual installation
    std::string_view plugAndPlayKey;
    std::string_view driverKey;
    std::string_view oldDriverKey;    // empty for none
    std::string_view oldPlugAndPlayKey; // empty for none
};

// In the order of the checker's report and check boxes.
enum class DriverModel { Qbx310d, Qbx320d, Qbx330dx, Qp9000dlx, Qbx150d };
inline constexpr size_t kDriverModelCount = 5;

inline constexpr std::array<DriverFootprint, kDriverModelCount> kDriverFootprints{{
    {"QBX310D", "qbxmodem.vxd", "QBX310D.VXD", "QBXUI.DLL", "", "QBXMODEM.INF", "", "",
     "SERENUM\\FLC310D", "Enum\\SERENUM\\FLC310D", "Enum\\FERNLIGHTCO\\QBX310D", "", ""},
    {"QBX320D", "xqbxmodm.vxd", "XQBX3X0D.VXD", "XQBXUI.DLL", "XQBXBACP.EXE", "XQBXMODM.INF", "SQBXVIEW.EXE",
     "FPANEL.EXE", "SERENUM\\SQBX320", "Enum\\SERENUM\\SQBX320", "Enum\\KORVANIS\\SQBX320D",
     "Enum\\FERNLIGHTCO\\SQBX320D", "Enum\\SERENUM\\FLCA320"},
    {"QBX330DX", "sqbxmodm.vxd", "SQBX3X0D.VXD", "SQBXUI.DLL", "QBXBACP.EXE", "SQBXMODM.INF", "SQBXVIEW.EXE",
     "FPANEL.EXE", "SERENUM\\SQBX330", "Enum\\SERENUM\\SQBX330", "Enum\\KORVANIS\\SQBX3X0D",
     "Enum\\FERNLIGHTCO\\SQBX3X0D", "Enum\\SERENUM\\FLCA330"},
    {"QP9000DLX", "iqbxmodm.vxd", "IQBX3X0D.VXD", "IQBXUI.DLL", "SQBXBACP.EXE", "IQBXMODM.INF", "SQBXVIEW.EXE",
     "FPANEL.EXE", "SERENUM\\SQBY190", "Enum\\SERENUM\\SQBY190", "Enum\\KORVANIS\\QP9000D",
     "Enum\\FERNLIGHTCO\\RX190DX", "Enum\\SERENUM\\FLCB190"},
    {"QBX150D", "dqbxmodm.vxd", "DQBX3X0D.VXD", "DQBXUI.DLL", "SQBXBACP.EXE", "DQBXMODM.INF", "SQBXVIEW.EXE",
     "FPANEL.EXE", "SERENUM\\SQBX150", "Enum\\SERENUM\\SQBX150", "Enum\\KORVANIS\\SQBX150D",
     "Enum\\FERNLIGHTCO\\SQBX150D", "Enum\\SERENUM\\FLCA150"},
}};

constexpr const DriverFootprint& footprintOf(DriverModel model) {
    return kDriverFootprints[static_cast<size_t>(model)];
}

// The modem class: one subkey per modem, naming its port driver.
inline constexpr std::string_view kModemClassKey = "System\\CurrentControlSet\\Services\\Class\\Modem";
inline constexpr std::string_view kPortDriverValue = "PortDriver";
// Devices installed by hand, one subkey each, naming their hardware id.
inline constexpr std::string_view kManualInstallKey = "Enum\\Root\\System";
inline constexpr std::string_view kHardwareIdValue = "HardwareID";

// Dial-up networking as a Windows set-up leaves it.
inline constexpr std::string_view kDialupAdapterKey =
    "System\\CurrentControlSet\\Services\\RemoteAccess\\Authentication\\class\\isdn";
inline constexpr std::string_view kNetTransportKey = "System\\CurrentControlSet\\Services\\Class\\NetTrans";
inline constexpr std::string_view kDriverDescValue = "DriverDesc";
inline constexpr std::string_view kDriverDateValue = "DriverDate";
inline constexpr std::string_view kTcpIpDescription = "TCP/IP";
inline constexpr std::string_view kNetClassKey = "System\\CurrentControlSet\\Services\\Class\\Net";
inline constexpr std::string_view kAdapterNameValue = "AdapterName";
inline constexpr std::string_view kDialupAdapterName = "MS$PPP";
inline constexpr std::string_view kIpMtuValue = "IPMTU";
inline constexpr std::string_view kIpMtuParametersSubkey = "\\Ndi\\params\\IPMTU";
inline constexpr std::string_view kIpMtuDefaultValue = "(Default)";
inline constexpr std::string_view kIpMtuKoreanDefaultValue = "(기본값)";
// The dial-up networking files: three in the system directory, then one in
// the Windows inf directory.
inline constexpr std::array<std::string_view, 3> kDialupSystemFiles{"PPPMAC.VXD", "RASAPI32.DLL", "RNANP.DLL"};
inline constexpr std::string_view kDialupInfFile = "NETTRANS.INF";

} // namespace lumitra::facts
