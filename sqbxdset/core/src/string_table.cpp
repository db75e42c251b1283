/*
 * Holds the program's user-visible texts as a fixed table of id and text pairs and looks them up
 * by id. Most texts are literals here, and a few come from the shared facts headers. The ids
 * belong to the text namespace, so helpers such as saveMessageFor return ids that loadString then
 * turns into text.
 */
#include "lumitra/sqbxdset/string_table.h"

#include "lumitra/facts/texts.h"
#include "lumitra/facts/windows.h"

#include <algorithm>
#include <array>
#include <utility>

namespace lumitra::sqbxdset {

namespace {

// The array size must match the number of entries listed. Lookup scans the entries in order, so if
// an id appears twice the first entry wins.
constexpr std::array<std::pair<int, std::string_view>, 28> kStrings{{
    {text::kAboutMenuEntry, "&About sqbxdset..."},
    {text::kPortBusyOrNoTerminal, facts::kPortBusyText},
    {text::kNoRecord, "접속 포트 설정이 맞지 않거나, \n단말기가 연결되어 있지 않습니다."},
    {text::kMessageCaption, "Lumitra QBX3X0D 설정"},
    {text::kUnknownVersion, "알 수 없음"},
    {text::kUnknownError, "알수 없는 에러입니다."},
    {text::kTelephoneInUse, "전화기 사용 중에는 설정이 불가능합니다. "},
    {text::kNotEnoughData, "DATA가 부족합니다."},
    {text::kChecksumError, "CHECK SUM 에러입니다."},
    {text::kMakerDescription, "\n  Lumitra는 ISDN 가입자 단말기를 만들어 공급합니다.\n  단말기 한 대가 회선 "
                              "종단(NT1)과 단말 어댑터를 함께 갖추고 있습니다."},
    {text::kMakerDescriptionHanaro, "\n  Lumitra는 하나로통신 ISDN 회선에 맞춘 가입자 단말기를 만들어 공급합니다."},
    {text::kProductDescription,
     "  전화기 두 대와 PC를 ISDN 회선 하나에 연결하여 음성 통화와 데이터 통신을 함께 할 수 있습니다."},
    {text::kServicesDescription, "  부가 서비스: 복수번호, 통화중대기, 부번호, 2채널 데이터 통신의 대역 할당"},
    {text::kProductDescriptionHanaro, "  하나로통신 회선에서 전화기 두 대와 PC가 가입자 번호를 나누어 씁니다."},
    {text::kServicesDescriptionHanaro, "  하나로통신 부가 서비스: 복수번호(PC 번호 지정), 통화중대기, 부번호"},
    {text::kQp9000PhonePortHeading, "               전   화   포   트"},
    {text::kQp9000HandsetHeading, "               Q P 9 0 0 0 D L X"},
    {text::kQp9000PhonePortUsed, "전화포트 사용함"},
    {text::kQp9000PhonePortUnused, "전화포트 사용안함"},
    {text::kQp9000ToneHandsetOnly, "QP9000DLX만 사용함"},
    {text::kQp9000TonePhonePortOnly, "전화포트만 사용함"},
    {text::kQp9000ToneBoth, "QP9000DLX, 전화포트 모두 사용함"},
    {text::kVersionQbx150d, "\n  Lumitra QBX150D 버전: 1.02"},
    {text::kVersionQp9000dlx, "\n  Lumitra QP9000DLX 버전: 1.02"},
    {text::kVersionQbx320d, "\n  Lumitra QBX320D 버전: 2.62"},
    {text::kVersionQbx330dx, "\n  Lumitra QBX330DX 버전: 2.62"},
    {text::kProgramTitle, facts::kConfigurationTitle},
    {text::kPanelTitle, facts::kPanelTitle},
}};

}  // namespace

// Returns an empty view for an id that is not in the table, so a caller cannot tell a missing id
// from an empty text.
std::string_view loadString(int id) {
    // The projection compares each pair's first member with id, giving a linear search over the 28
    // entries.
    const auto* entry = std::ranges::find(kStrings, id, &std::pair<int, std::string_view>::first);
    return entry == kStrings.end() ? std::string_view{} : entry->second;
}

}  // namespace lumitra::sqbxdset
