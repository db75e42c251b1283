#pragma once
// `SettingsSheet` (`PropertySheet1`): the sheet in the upper part of the main dialog, holding
// the pages in the order they are added. It opens on the first page; a
// page's controls are made when its tab is first shown.

#include <QStringList>
#include <QTabWidget>

namespace lumitra::sqbxdset {

class SheetPage;

// The id of the sheet's tab control.
inline constexpr int kSheetTabsId = 0x3020;

class SettingsSheet : public QTabWidget {
public:
    explicit SettingsSheet(QWidget* parent = nullptr);
    void addPage(SheetPage* page);

    // Alt with a key: activates the first page whose title carries the key
    // as its mnemonic ("&" and the key, in upper case). False when no title
    // does, so the key goes on to the dialog.
    bool activatePageOfMnemonic(int key);
};

// The index of the first title that carries "&" followed by the key, upper
// case, or -1. Keys up to 32 (controls and the space) never match.
int pageOfMnemonic(const QStringList& titles, int key);

}  // namespace lumitra::sqbxdset
