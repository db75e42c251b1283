#pragma once
// A message box of a console program: published as a window under its
// caption, with its text as control 65535 and one OK button (1). It blocks
// the calling thread until someone answers it, by OK or by closing it,
// however long that takes: that is what a message box does to the thread
// that shows it.

#include <string>

namespace lumitra::qbxbacp {

// Shows the box with the error icon, owned by no window; returns the answer
// (always OK, 1).
int showErrorBox(const std::string& caption, const std::string& text);

} // namespace lumitra::qbxbacp
