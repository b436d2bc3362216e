#pragma once
// What the program asks of the desktop: opening a file or URL with its default
// program. Apart from Os.h because it needs Qt Gui.
#include <QString>

namespace os {

// Opens a file or URL with the desktop's default program. A text that starts
// with a scheme of two or more letters ("https:", "mailto:", "file:") is a
// URL; anything else is a file path.
bool shellOpen(const QString &pathOrUrl);

}  // namespace os
