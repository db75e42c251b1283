#pragma once
// A frame that shows a picture scaled to its size: copied as it is when the
// sizes agree, stretched smoothly otherwise.

#include <QFrame>
#include <QPixmap>

namespace lumitra::sqbxdset {

class PictureFrame : public QFrame {
public:
    explicit PictureFrame(QWidget* parent = nullptr);
    void setPicture(const QPixmap& picture);
    const QPixmap& picture() const { return picture_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap picture_;
};

}  // namespace lumitra::sqbxdset
