/*
 * Builds the progress dialog in Helv8 dialog units but paints the bar itself at ProgressBar's
 * fixed pixel coordinates, widening the dialog when the bar would not fit. The copy loop drives it
 * through showNames, showProgress and showStatus. showProgress stores the count, and paintEvent
 * turns that count into a filled width through filledWidthOf. reject() only sets the shared flag
 * and does not close the dialog.
 */
#include "progress_dialog.h"

#include "control_ids.h"
#include "texts.h"

#include "lumitra/facts/windows.h"
#include "lumitra/platform/qt/dialog_template.h"
#include "lumitra/platform/qt/window.h"
#include "lumitra/setup/installation.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace lumitra::setup {

namespace {

namespace qt = platform::qt;

constexpr int kTemplateWidth = 199;
constexpr int kTemplateHeight = 138;
// This is the frame's top-left corner in pixels, applied again each time the dialog is shown.
constexpr QPoint kPlace{50, 50};
// The bar is painted at fixed pixels; the dialog is at least this wide so
// the whole bar shows, with the same margin right as left.
constexpr int kWidthForBar = ProgressBar::kRight + ProgressBar::kLeft;

QRect barOutline() {
    // QRect's two-corner form is inclusive, so this covers kLeft to kRight - 1 and kTop to kBottom
    // - 1, the same pixels paintEvent draws.
    return QRect(QPoint(ProgressBar::kLeft, ProgressBar::kTop), QPoint(ProgressBar::kRight - 1, ProgressBar::kBottom - 1));
}

} // namespace

ProgressDialog::ProgressDialog(bool& cancelRequested, QWidget* parent)
    : QDialog(parent),
      cancelRequested_(cancelRequested),
      source_(new QLabel(this)),
      destination_(new QLabel(this)),
      percentage_(new QLabel(QStringLiteral("0%"), this)),
      status_(new QLabel(this)) {
    setWindowTitle(text::q(facts::kSetupTitle));
    // The dialog does not take focus when shown, so keyboard input stays where it was.
    setAttribute(Qt::WA_ShowWithoutActivating);
    qt::applyTemplate(this, qt::DialogFont::Helv8, kTemplateWidth, kTemplateHeight);
    // Only the width grows; the height from the template is kept.
    if (width() < kWidthForBar)
        setFixedSize(kWidthForBar, height());
    qt::DialogUnits units(qt::DialogFont::Helv8);

    qt::placeAt(new QLabel(text::q(text::kCopying), this), units, 12, 8, 180, 8);
    qt::placeAt(new QLabel(text::q(text::kSource), this), units, 26, 24, 26, 8);
    qt::placeAt(source_, units, 54, 24, 130, 8);
    qt::setControlId(source_, control::kSourceName);
    qt::placeAt(new QLabel(text::q(text::kDestination), this), units, 26, 36, 26, 8);
    qt::placeAt(destination_, units, 54, 36, 130, 8);
    qt::setControlId(destination_, control::kDestinationName);
    qt::placeAt(status_, units, 26, 50, 160, 8);
    qt::setControlId(status_, control::kStatusLine);

    // Centred under the bar, across the dialog.
    percentage_->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    // The label spans the full dialog width, measured after the widening above, and sits three
    // dialog units below the bar.
    percentage_->setGeometry(0, ProgressBar::kBottom + units.y(3), width(), units.y(8));
    qt::setControlId(percentage_, control::kPercentage);

    auto* stop = new QPushButton(text::q(text::kStop), this);
    stop->setDefault(true);
    // The button is centred horizontally, (width - button width) / 2 from the left edge.
    stop->setGeometry((width() - units.x(50)) / 2, units.y(112), units.x(50), units.y(14));
    qt::setControlId(stop, control::kStop);
    connect(stop, &QPushButton::clicked, this, &ProgressDialog::reject);
}

void ProgressDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    move(kPlace);
}

void ProgressDialog::showNames(std::string_view source, std::string_view destination) {
    source_->setText(text::q(source));
    destination_->setText(text::q(destination));
}

void ProgressDialog::showProgress(int copiedFiles) {
    copiedFiles_ = copiedFiles;
    percentage_->setText(text::q(percentageText(copiedFiles)));
    // repaint paints before returning, unlike update, so the bar advances even while the copy loop
    // keeps the event loop from running.
    repaint(barOutline());
}

void ProgressDialog::showStatus(std::string_view status) {
    status_->setText(text::q(status));
}

void ProgressDialog::reject() {
    // A request only: the copy loop looks at it between files.
    cancelRequested_ = true;
}

void ProgressDialog::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(QPen(Qt::black, 0));
    painter.setBrush(Qt::NoBrush);
    // Width and height are one less because drawRect's outline covers one pixel beyond the given
    // size, so the outline ends on kRight - 1 and kBottom - 1.
    painter.drawRect(QRect(ProgressBar::kLeft, ProgressBar::kTop, ProgressBar::kRight - ProgressBar::kLeft - 1,
                           ProgressBar::kBottom - ProgressBar::kTop - 1));
    // The inside starts one pixel within the outline. The filled part is painted blue and the rest
    // of kInnerWidth white, so each paint covers the whole inside.
    int filled = filledWidthOf(copiedFiles_);
    int left = ProgressBar::kLeft + 1;
    int top = ProgressBar::kTop + 1;
    painter.fillRect(QRect(left, top, filled, ProgressBar::kInnerHeight), QColor(0, 0, 255));
    painter.fillRect(QRect(left + filled, top, ProgressBar::kInnerWidth - filled, ProgressBar::kInnerHeight), Qt::white);
}

} // namespace lumitra::setup
