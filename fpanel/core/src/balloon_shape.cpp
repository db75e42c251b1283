/*
 * Computes the balloon's body rectangle, its left pointer triangle and the text rectangle inside
 * the body's inscribed ellipse, all in client pixels.
 */
#include "lumitra/fpanel/balloon_shape.h"

namespace lumitra::fpanel {

BalloonRect balloonTextRect(int width, int height, double factor) {
    const int a = width - kBalloonPointerWidth;
    // Computed in floating point and truncated to whole pixels.
    const int e = static_cast<int>(a * 0.5 * factor);
    const int d = static_cast<int>(height * 0.5 * factor);
    // With the default 150 by 20 size, a is 140, e is 49 and d is 7, giving left 22, top 3, right
    // 139, bottom 17.
    return {a / 2 - e + 1, height / 2 - d, a / 2 + e + 20, height / 2 + d};
}

BalloonShape balloonShape(int width, int height) {
    BalloonShape shape;
    shape.body = {kBalloonPointerWidth, 0, width, height};
    shape.pointer = {{{0, height / 2 - 10}, {15, height / 2 - 5}, {15, height / 2 + 5}}};
    shape.text = balloonTextRect(width, height);
    return shape;
}

} // namespace lumitra::fpanel
