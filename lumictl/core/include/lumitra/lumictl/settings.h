#pragma once
// The configuration record's settings by name, as the command line shows and
// changes them: each has an ASCII name ("switch-type", "number3"), the words
// of the configuration program's dialogs for its value ("하나로통신(TDX-100)",
// "Enbloc"), and a short ASCII key for each value that scripts can type
// ("hanaro-tdx-100", "enbloc"). `config set` takes either.
//
// Which settings a terminal has depends on its page variant: the Korvanis
// mode only on the QBX330DX, ring types not on the QBX150D, four 5-step
// volumes on the QP9000DLX. Some settings mean something only in a mode of
// another (the subscriber numbers only with the multiple-number service on);
// a change that the record would not carry is refused rather than lost.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lumitra/sqbxdset/page_variant.h"
#include "lumitra/sqbxdset/working_settings.h"

namespace lumitra::lumictl {

using sqbxdset::PageVariant;
using sqbxdset::WorkingSettings;

// One setting as shown.
struct ShownSetting {
    std::string name;   // "switch-type"
    std::string label;  // the dialog's words for the setting ("교환기 타입")
    std::string value;  // the dialog's words for its value
    std::string key;    // what `config set` takes for it ("kt-tdx-100", "3", "0212345678")
};

// The settings a terminal of this variant has, in the dialogs' order. The
// PC column is shown on a 하나로통신 line and the telephone number on any
// other, as the number page shows them.
std::vector<ShownSetting> showSettings(const WorkingSettings& settings, PageVariant variant);

// One parsed "NAME=VALUE".
struct SettingChange {
    std::string name;
    int number = 0;       // the coded value of a choice, step or ring type
    std::string digits;   // the text of a number setting
};

// Parses "NAME=VALUE" for a terminal of this variant; nothing (with the
// reason in `error`) for an unknown name, a setting the model does not
// have, or a value out of range. Needs no record.
std::optional<SettingChange> parseAssignment(std::string_view assignment, PageVariant variant, std::string* error);

// Applies the changes, in order, to the settings read from the terminal,
// then checks that the record will carry every one of them; false (with the
// reason) when one would be lost, leaving `settings` changed in part.
bool applyChanges(const std::vector<SettingChange>& changes, WorkingSettings& settings, PageVariant variant,
                  std::string* error);

// The operator switch type after a save, as the configuration program keeps
// it: 하나로통신 chosen makes it 4; another type chosen on a 하나로통신 line
// makes it 0; otherwise it stays.
int operatorSwitchTypeAfter(int operatorSwitchType, int newSwitchType, int oldSwitchType);

// Every setting name of any model, for the help and the shell completion.
std::vector<std::string> allSettingNames();

} // namespace lumitra::lumictl
