#pragma once
// The head of a page: the header picture at the top left and two lines of
// text beside it.

#include <QString>

class QWidget;

namespace lumitra::sqbxdset {

// The header's height in dialog units; the page's controls start below it.
inline constexpr int kPageHeaderHeight = 36;

void placePageHeader(const QString& firstLine, const QString& secondLine, QWidget* page);

}  // namespace lumitra::sqbxdset
