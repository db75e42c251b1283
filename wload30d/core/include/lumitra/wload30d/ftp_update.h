#pragma once
// Bringing the image files up to date from the maker's FTP server
// (FTP 다운로드): the server's version list "firmware.ver" is fetched and
// compared with the local image and the terminal's firmware, and a newer
// image for the chosen model and memory variant is fetched.
//
// The server: a built-in "ftp://" URL, which the environment variable
// LUMITRA_FTP_URL or the string value "FtpUrl" under HKEY_CURRENT_USER
// "Software\Lumitra ISDN\Firmware" replaces (the variable first); the URL may
// carry a port. The account is fixed, the mode passive, the directory the
// account's initial one.
//
// Safety of what lands on the disk:
// - only names that are one plain file name are fetched (ftp_listing.h);
// - a file is written under a temporary name in the target directory and
//   renamed over its final name only when the transfer completed (and, for a
//   binary file whose size the listing told, brought exactly that size), so
//   an interrupted fetch never leaves a part image under the name the
//   upgrade sends;
// - every step has a connect time-out, a response time-out and a low-speed
//   limit, so a stalling server cannot hold the dialog for ever.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "lumitra/facts/registry.h"
#include "lumitra/wload30d/ftp_listing.h"
#include "lumitra/wload30d/upgrade_state.h"
#include "lumitra/wload30d/upgrade_ui.h"

namespace lumitra::wload30d {

inline constexpr std::string_view kDefaultServerUrl = "ftp://ftp.lumitra.co.kr";
inline constexpr const char* kServerUrlVariable = "LUMITRA_FTP_URL";
inline constexpr std::string_view kServerUrlValue = facts::kFtpUrlValue;
// The account: the upgrade password as the user name, and its password.
inline constexpr std::string_view kFtpUser = "quillfen";
inline constexpr std::string_view kFtpPassword = "QRvix";
// Where everything fetched goes.
inline constexpr std::string_view kTargetDirectory = "c:\\sqbxisdn\\";
inline constexpr std::string_view kVersionListName = "firmware.ver";
inline constexpr std::size_t kVersionRecordSize = 7;
inline constexpr std::size_t kServerVersionLength = 4;

struct FtpLimits {
    std::chrono::seconds connect{15};
    // No reply, or less than one byte a second, for this long ends a step.
    std::chrono::seconds stall{20};
};

// The server URL in force (variable, registry value, built-in default).
std::string serverUrl();

struct FtpServer {
    std::string host;
    std::optional<int> port;
};
// The host (and port) of an "ftp://" URL; nothing when it is not an FTP URL
// or names no host.
std::optional<FtpServer> parseServerUrl(std::string_view url);

// `CheckServerVersion`: reads the chosen model's record of the local
// "firmware.ver" and says whether a newer image is to be fetched (lines
// 156 ... 160 and 161, 162 or 163).
bool CheckServerVersion(const UpgradeState& state, UpgradeUi& ui);

class FtpUpdate {
public:
    // The Internet session of the dialog; nothing when the library cannot
    // be set up.
    static std::unique_ptr<FtpUpdate> openSession(std::string_view agentName);
    ~FtpUpdate();
    FtpUpdate(const FtpUpdate&) = delete;
    FtpUpdate& operator=(const FtpUpdate&) = delete;

    void setLimits(const FtpLimits& limits) { limits_ = limits; }
    // Where the diagnostic lines go (the standard output unless set).
    void setDiagnostics(std::function<void(std::string_view)> sink) { diagnostics_ = std::move(sink); }

    // `FtpUpdate`: the whole FTP 다운로드. The session is closed at its end
    // and opened again by the next one.
    void run(UpgradeState& state, UpgradeUi& ui);

private:
    explicit FtpUpdate(std::string agentName) : agentName_(std::move(agentName)) {}
    void say(std::string_view text) const;

    std::string agentName_;
    bool sessionOpen_ = true;
    FtpLimits limits_;
    std::function<void(std::string_view)> diagnostics_;
};

} // namespace lumitra::wload30d
