/*
 * Fixed numeric ids for the controls, grouped by the dialog or page that holds them. Values repeat
 * across groups: 1086, for example, is both kKorvanisPc1 and the first number edit. An id
 * therefore identifies a control only together with its dialog or page.
 */
#pragma once
// The numeric ids of the program's controls, by dialog template. Other
// programs and scripts address the controls by these ids.

namespace lumitra::sqbxdset::control {

// Main dialog.
inline constexpr int kSave = 1;      // "저 장"
inline constexpr int kCancel = 2;    // "취 소"
inline constexpr int kDefaults = 4;  // "기본값"
inline constexpr int kSheetFrame = 1000;
// System-menu commands 16 ... 31 open the About box.
inline constexpr int kAboutCommandFirst = 16;
inline constexpr int kAboutCommandLast = 31;

// Switch-type page (SwitchTypePage).
inline constexpr int kTdx1b = 1005;
inline constexpr int kTdx10a = 1068;
inline constexpr int kKoreaTelecom = 1069;
inline constexpr int kAtt = 1064;
inline constexpr int kHanaro = 1004;
inline constexpr int kUsNi1 = 1065;
inline constexpr int kUsAtt = 1066;
inline constexpr int kUsDms100 = 1072;
inline constexpr int kEtsi = 1067;
inline constexpr int kEnbloc = 1070;
inline constexpr int kOverlap = 1071;
inline constexpr int kToneOn = 1082;
inline constexpr int kTonePort1 = 1083;
inline constexpr int kTonePort2 = 1084;
inline constexpr int kToneBoth = 1085;
inline constexpr int kKorvanisMode = 1078;
inline constexpr int kKorvanisPc1 = 1086;
inline constexpr int kKorvanisAux = 1087;
inline constexpr int kKorvanisGroup = 1089;
inline constexpr int kAdvanced = 1013;
inline constexpr int kVersionLabel = 1080;
inline constexpr int kVersionText = 1081;

// Multiple-number page (NumberPage).
inline constexpr int kServiceOn = 1009;
inline constexpr int kServiceOff = 1008;
inline constexpr int kBothPorts = 1010;
inline constexpr int kPort1Only = 1011;
// Indexed by position 0 to 7. The ids do not ascend, so each must be looked up by index rather
// than computed from the first.
inline constexpr int kNumberEdits[8] = {1086, 1087, 1001, 1074, 1088, 1089, 1075, 1076};
// The run skips 1030, which is kTelephoneLabel.
inline constexpr int kRingTypeLists[8] = {1026, 1027, 1028, 1029, 1031, 1032, 1033, 1034};
inline constexpr int kPort1Heading = 1037;
inline constexpr int kPort2Heading = 1038;
inline constexpr int kColumnHeading1 = 1035;
inline constexpr int kColumnHeading2 = 1036;
inline constexpr int kPcFirstColumn = 1006;
inline constexpr int kPcSecondColumn = 1007;
inline constexpr int kPcLabel1 = 1017;
inline constexpr int kPcLabel2 = 1018;
inline constexpr int kTelephoneLabel = 1030;
inline constexpr int kTelephoneEdit = 1090;

// Product information page (ProductInfoPage).
inline constexpr int kMakerText = 1089;
inline constexpr int kProductText = 1088;
inline constexpr int kServicesText = 1024;
// Also the value of kColumnHeading1 on the number page.
inline constexpr int kPictureFrame = 1035;
inline constexpr int kModelVersion = 1040;

// Advanced settings dialogs.
inline constexpr int kCodec = 1021;
inline constexpr int kPort = 1077;
inline constexpr int kSubNumbersOn = 1003;
// The same ids as number-edit positions 2 and 3 on the number page.
inline constexpr int kSubNumber1 = 1001;
inline constexpr int kSubNumber2 = 1074;
inline constexpr int kListeningVolume = 1014;
inline constexpr int kSpeakingVolume = 1015;
inline constexpr int kPhonePortVolume = 1039;
inline constexpr int kSpeakerphoneVolume = 1018;
inline constexpr int kRingVolume = 1023;
// The same values as the main dialog's kSave and kCancel.
inline constexpr int kOk = 1;
inline constexpr int kDialogCancel = 2;

}  // namespace lumitra::sqbxdset::control
