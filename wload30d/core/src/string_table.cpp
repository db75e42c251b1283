/*
 * Maps numeric text ids to fixed strings through one constant table of id and text pairs, which
 * loadString searches linearly. Most ids come from the text namespace constants, a run of entries
 * uses bare numbers, and several texts are shared constants from the facts headers. The texts are
 * string_views over static storage, so the views loadString returns stay valid for the life of the
 * program.
 */
#include "lumitra/wload30d/string_table.h"

#include <algorithm>
#include <array>
#include <utility>

#include "lumitra/facts/texts.h"
#include "lumitra/facts/windows.h"

namespace lumitra::wload30d {

namespace {

// Ids must be unique for a lookup to be predictable, because find_if returns the first pair with a
// matching id and would never reach a later duplicate. Texts are returned exactly as written,
// leading spaces, embedded "\r\n" and "\n" breaks included. kFailedTel1OffOldRom and
// kFailedTel1Off hold identical text under separate ids, so each can be changed alone. The bare
// numbered entries 137 to 146 and 156 to 160 form per-model runs in the same model order, and any
// caller that computes such an id relies on that order staying intact.
constexpr std::pair<int, std::string_view> kStrings[] = {
    {text::kAboutMenuEntry, "&About wload30d..."},
    {text::kInternetAgentName, "FtpTree"},
    {text::kNoInternetSession, "Cannot open an Internet Session.  Please check your internet configuration."},
    {text::kInvalidFtpUrl, "Please enter a valid FTP URL"},
    {text::kFtpConnectionException,
     "An exception occurred when attempting to create an FTP connection.\r\n  Please check your internet "
     "configuration and make sure your environment\r\n is set up with WININET.DLL in the path."},
    {text::kPortBusyOrNoTerminal, facts::kPortBusyText},
    {text::kLoad3x0dFinished, facts::kLoad3x0dFinishedTitle},
    {text::kRompushFinished, facts::kRompushFinishedTitle},
    {text::kEnterPassword, "패스워드를 입력하십시오..."},
    {text::kWrongPassword, "패스워드를 잘못 입력하였습니다..."},
    {text::kConfirmUpgrade,
     "펌웨어 Upgrade 준비가 완전합니까? \n정말 펌웨어 Upgrade를 시작하시겠습니까?\n완전히 마칠때까지 절대 장비를 "
     "끄지마시오."},
    {text::kLookingForFirmware, "Lumitra Firmware 정보를 찾고 있읍니다..."},
    {text::kPortFound, "에서 찾았습니다..."},
    {text::kPreparingUpgrade, "Firmware 수정을 준비합니다."},
    {text::kCopyImageFirst, "현재 디렉토리에 해당파일을 복사한후 실행하십시오...."},
    {text::kTransferStarts, "Firmware 수정을 시작 합니다."},
    {text::kFinishing, "마무리 작업 중 입니다. 잠시만......"},
    {text::kDisconnectedStep3, "오류 : ISDN 장비와 접속이 끊어졌습니다. 단계3"},
    {text::kDisconnectedStep2, "오류 : ISDN 장비와 접속이 끊어졌습니다. 단계2"},
    {text::kFailedReleased, "오류 : ISDN 장비와 접속이 해지 되었습니다."},
    {text::kFailedKeepPower, "       ISDN 장비의 전원을 절대로 끄지 마십시요."},
    {text::kFailedWaitForTel1, "       Tel1 LED가 끄질때 까지 기다리십시요. "},
    {text::kFailedTel1OffOldRom, "       Tel1 LED가 끄진것을 확인하십시오."},
    {text::kFailedTel1Off, "       Tel1 LED가 끄진것을 확인하십시오."},
    {text::kFailedPressRerun, "       '재실행' 버턴을 눌러 다시 시작하여 주십시요."},
    {text::kFinished, "종료하였습니다......."},
    {text::kPowerCycle, "전원을 끄신후 다시 켜주시면 됩니다."},
    {text::kImageNotFound, " 데이타 파일을 찾을 수 없습니다."},
    {text::kWrongModel, "연결된 ISDN장비의 제품선택이 올바르지 않습니다."},
    {137, "Lumitra QBX310D 장비가 설치되어 있습니다."},
    {138, "Lumitra QBX320D 장비가 설치되어 있습니다."},
    {139, "Lumitra QBX330DX 장비가 설치되어 있습니다."},
    {140, "Lumitra QP9000DLX 장비가 설치되어 있습니다."},
    {141, "Lumitra QBX150D 장비가 설치되어 있습니다."},
    {142, "Lumitra QBX310D 드라이버가 설치되어 있습니다."},
    {143, "Lumitra QBX320D 드라이버가 설치되어 있습니다."},
    {144, "Lumitra QBX330DX 드라이버가 설치되어 있습니다."},
    {145, "Lumitra QP9000DLX 드라이버가 설치되어 있습니다."},
    {146, "Lumitra QBX150D 드라이버가 설치되어 있습니다."},
    {text::kChooseModel, "컴퓨터와 연결된 장비를 정확하게 선택하십시오."},
    {text::kNewRomVersion, "새로 설치할 Rom 버젼 : "},
    {text::kInstalledRomVersion, "현재 설치된 Rom 버젼 : "},
    {text::kDownloadingImages, "펌웨어 파일을 다운로드 중입니다..."},
    {text::kImagesDownloaded, "펌웨어 파일을 다운 받았습니다. "},
    {text::kUnplugBeforeUpgrade, "주의: 접속을 끊고 U-Line을 뺀후 펌웨어를 Upgrade 하십시오."},
    {text::kServerUnreachable, " 에 접속할 수 없습니다."},
    {text::kConnectingToServer, " 에 접속 중입니다. 잠깐만..."},
    {text::kCheckingServerVersion, "Korvanis 서버에 있는 펌웨어 파일 버젼을 확인중 입니다..."},
    {156, "새로 설치할 QBX310D Rom 버젼 : "},
    {157, "새로 설치할 QBX320D Rom 버젼 : "},
    {158, "새로 설치할 QBX330DX Rom 버젼 : "},
    {159, "새로 설치할 QP9000DLX Rom 버젼 : "},
    {160, "새로 설치할 QBX150D Rom 버젼 : "},
    {text::kNewImageToFetch, "새로운 펌웨어파일을 내려 받겠습니다."},
    {text::kFirmwareIsNewest, "현재 설치된 펌웨어가 최신입니다. 업그레이드하실 필요가 없습니다."},
    {text::kImageAlreadyNewest, "최신의 펌웨어 파일이 이미 있습니다. 펌웨어 업그레이드를 실행하십시오."},
};

} // namespace

// An unknown id gives an empty view rather than an error. Because no entry here is empty, an empty
// result always means the id is not in the table.
std::string_view loadString(int id) {
    auto found = std::find_if(std::begin(kStrings), std::end(kStrings), [id](const auto& entry) { return entry.first == id; });
    return found == std::end(kStrings) ? std::string_view() : found->second;
}

} // namespace lumitra::wload30d
