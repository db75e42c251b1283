#pragma once
// The outline of the balloon tip and the rectangle its text goes in.
//
// The balloon is a body (the rectangle from x 10 to the width, full height)
// with a pointer on its left (a triangle whose tip touches x 0). Its text
// goes in the part of the body inside the body's inscribed ellipse, computed
// with the panel's own factor, which is close to but not exactly 1/sqrt(2).

#include <array>

namespace lumitra::fpanel {

inline constexpr int kBalloonWidth = 150;
inline constexpr int kBalloonHeight = 20;
inline constexpr int kBalloonPointerWidth = 10;
// Not 1/sqrt(2) = 0.7071067811865476: the rectangle is computed with this
// value, and at some sizes the two give different pixels.
inline constexpr double kBalloonTextFactor = 0.7071085623775818;

struct BalloonRect {
    int left = 0;
    int top = 0;
    int right = 0;   // exclusive, as a window rectangle
    int bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool operator==(const BalloonRect&) const = default;
};

struct BalloonPoint {
    int x = 0;
    int y = 0;
    bool operator==(const BalloonPoint&) const = default;
};

struct BalloonShape {
    BalloonRect body;
    std::array<BalloonPoint, 3> pointer;
    BalloonRect text;
};

// The shape of a balloon with this client size.
BalloonShape balloonShape(int width, int height);

// The text rectangle alone, with a chosen factor (the shape uses
// kBalloonTextFactor).
BalloonRect balloonTextRect(int width, int height, double factor = kBalloonTextFactor);

} // namespace lumitra::fpanel
