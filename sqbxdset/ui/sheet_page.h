#pragma once
// A page of the property sheet. Its controls are made the first time its tab
// is shown, as a page's window is; from then on it "has a window", and the
// save and defaults flows take it into account. Each time it becomes visible
// it lays itself out for the model and the operator.

#include <QString>
#include <QWidget>

namespace lumitra::sqbxdset {

class SheetPage : public QWidget {
public:
    explicit SheetPage(QString tabTitle, QWidget* parent = nullptr);

    const QString& tabTitle() const { return tabTitle_; }
    bool hasWindow() const { return created_; }
    // Makes the controls and initialises the page, once.
    void ensureWindow();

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
