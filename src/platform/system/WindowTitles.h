// The titles of the desktop's top-level windows.
#pragma once

#include <QString>
#include <QStringList>

namespace Lumetra::Platform {

class IWindowTitles {
 public:
  virtual ~IWindowTitles() = default;
  // The titles of all top-level windows, shown or hidden, in the system's order. Titles that
  // are blank (white space or control characters only) are left out; the others are listed as
  // they are, surrounding blanks included. An empty list when there is no desktop to ask.
  virtual QStringList TopLevelWindowTitles() = 0;
};

// True when `Title` holds nothing but white space and control characters.
bool IsBlankWindowTitle(const QString& Title);

// The service in use: the X11 window list unless a test has put another in place.
IWindowTitles& WindowTitles();
// Puts `titles` in place (not owned); nullptr restores the X11 window list.
void SetWindowTitles(IWindowTitles* titles);

}  // namespace Lumetra::Platform
