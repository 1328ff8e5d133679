// Desktop notifications: a short message with a title, shown by the desktop's notification
// service outside the program's windows, and the user's click on it.
#pragma once

#include <QImage>
#include <QString>
#include <functional>

namespace Lumetra::Platform {

struct TNotification {
  QString AppName;  // the program showing it
  QString Title;
  QString Body;  // plain text
  QImage Icon;   // none: the service's own
};

class INotifications {
 public:
  virtual ~INotifications() = default;
  // Whether the desktop has a notification service at the moment.
  virtual bool Available() = 0;
  // Shows `Notification` now. `Clicked` runs on the UI thread when the user clicks it, at most
  // once, and is dropped once the notification has closed. False when the service did not take
  // it (then `Clicked` never runs).
  virtual bool Show(const TNotification& Notification, std::function<void()> Clicked) = 0;
};

// The service in use: org.freedesktop.Notifications on the session bus unless a test has put
// another in place.
INotifications& Notifications();
// Puts `Service` in place (not owned); nullptr restores the session-bus service.
void SetNotifications(INotifications* Service);

}  // namespace Lumetra::Platform
