/*
 * The tab widget that holds the pages, plus the tab lookup by Alt mnemonic. activatePageOfMnemonic
 * collects the current tab titles and passes them to pageOfMnemonic, which works on plain strings.
 */
#include "property_sheet.h"

#include "controls.h"
#include "sheet_page.h"

namespace lumitra::sqbxdset {

namespace {

constexpr int kFirstMnemonicKey = 33;
constexpr int kLastCharacterKey = 0xFFFF;

}  // namespace

SettingsSheet::SettingsSheet(QWidget* parent) : QTabWidget(parent) { tagControl(this, kSheetTabsId); }

void SettingsSheet::addPage(SheetPage* page) { addTab(page, page->tabTitle()); }

bool SettingsSheet::activatePageOfMnemonic(int key) {
    QStringList titles;
    for (int i = 0; i < count(); ++i) titles << tabText(i);
    const int page = pageOfMnemonic(titles, key);
    if (page < 0) return false;
    setCurrentIndex(page);
    return true;
}

int pageOfMnemonic(const QStringList& titles, int key) {
    // Any key outside 33 to 0xFFFF returns -1 before the key is made into a single QChar.
    if (key < kFirstMnemonicKey || key > kLastCharacterKey) return -1;
    // For example, key 98 ('b') gives "&B", which matches "&Basic" once that title is upper-cased
    // too; the first matching title wins.
    const QString mnemonic = QStringLiteral("&") + QChar(key).toUpper();
    for (int i = 0; i < titles.size(); ++i) {
        if (titles[i].toUpper().contains(mnemonic)) return i;
    }
    return -1;
}

}  // namespace lumitra::sqbxdset
