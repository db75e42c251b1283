#pragma once
// The head of a page: the header picture and two lines of text.

#include <QString>

class QWidget;

namespace lumitra::sqbxdset {

QWidget* makePageHeader(const QString& firstLine, const QString& secondLine, QWidget* parent);

}  // namespace lumitra::sqbxdset
