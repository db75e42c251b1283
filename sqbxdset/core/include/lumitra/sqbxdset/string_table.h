/*
 * Gives the program's user-facing texts fixed resource ids, so code names a message by constant
 * and loadString turns it into its text, or into an empty view for an id that has none. The ids
 * fall into two runs: 101 and 102, then a contiguous block from 467 to 492.
 */
#pragma once
// The program's string table: its user-facing texts by resource id.

#include <string_view>

namespace lumitra::sqbxdset {

namespace text {
inline constexpr int kAboutMenuEntry = 101;
inline constexpr int kPortBusyOrNoTerminal = 102;
// Message texts and the caption they are shown under.
inline constexpr int kNoRecord = 467;
inline constexpr int kMessageCaption = 468;
inline constexpr int kUnknownVersion = 469;
inline constexpr int kUnknownError = 470;
inline constexpr int kTelephoneInUse = 471;
inline constexpr int kNotEnoughData = 472;
inline constexpr int kChecksumError = 473;
// Descriptions for the product information, each with a separate text for the Hanaro operator.
inline constexpr int kMakerDescription = 474;
inline constexpr int kMakerDescriptionHanaro = 475;
inline constexpr int kProductDescription = 476;
inline constexpr int kServicesDescription = 477;
inline constexpr int kProductDescriptionHanaro = 478;
inline constexpr int kServicesDescriptionHanaro = 479;
// Headings and call-waiting tone choices that only the QP9000DLX pages use.
inline constexpr int kQp9000PhonePortHeading = 480;
inline constexpr int kQp9000HandsetHeading = 481;
inline constexpr int kQp9000PhonePortUsed = 482;
inline constexpr int kQp9000PhonePortUnused = 483;
inline constexpr int kQp9000ToneHandsetOnly = 484;
inline constexpr int kQp9000TonePhonePortOnly = 485;
inline constexpr int kQp9000ToneBoth = 486;
// Version texts, one for each model named.
inline constexpr int kVersionQbx150d = 487;
inline constexpr int kVersionQp9000dlx = 488;
inline constexpr int kVersionQbx320d = 489;
inline constexpr int kVersionQbx330dx = 490;
inline constexpr int kProgramTitle = 491;
inline constexpr int kPanelTitle = 492;
}  // namespace text

// The text of a string id, empty for an id without text.
std::string_view loadString(int id);

}  // namespace lumitra::sqbxdset
