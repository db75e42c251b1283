#pragma once
// A page of the property sheet. Its controls are made the first time its tab
// is shown, as a page's window is; from then on it "has a window", and the
// save and defaults flows take it into account. Each time it becomes visible
// it lays itself out for the model and the operator.

#include <QString>
#include <QWidget>

#include "lumitra/platform/qt/dialog_template.h"

namespace lumitra::sqbxdset {

// The pages' dialog font and their size in its units: every page of the
// sheet has the same size, which the sheet and the main dialog are built
// around.
inline constexpr platform::qt::DialogFont kDialogFont = platform::qt::DialogFont::GulimChe9;
inline constexpr int kPageWidth = 280;
inline constexpr int kPageHeight = 200;

// The grid of the program's dialogs.
const platform::qt::DialogUnits& dialogUnits();

class SheetPage : public QWidget {
public:
    explicit SheetPage(QString tabTitle, QWidget* parent = nullptr);

    const QString& tabTitle() const { return tabTitle_; }
    bool hasWindow() const { return created_; }
    // Makes the controls and initialises the page, once.
    void ensureWindow();
    // The page's template size, which the sheet is sized to.
    QSize sizeHint() const override;

protected:
    virtual void createControls() = 0;
    virtual void initialise() = 0;
    virtual void layoutWhenShown() = 0;

    // The controls are made before the page first shows, so they show with it.
    void setVisible(bool visible) override;
    void showEvent(QShowEvent* event) override;

private:
    QString tabTitle_;
    bool created_ = false;
};

}  // namespace lumitra::sqbxdset
