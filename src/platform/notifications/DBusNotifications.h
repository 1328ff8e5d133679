// Notifications through the desktop's notification server (org.freedesktop.Notifications on
// the session bus).
#pragma once

#include <QHash>
#include <QObject>
#include <functional>

#include "platform/notifications/Notifications.h"

namespace Lumetra::Platform {

class TDBusNotifications final : public QObject, public INotifications {
  Q_OBJECT

 public:
  TDBusNotifications();
  ~TDBusNotifications() override;

  // The server's name has an owner on the session bus, or the bus can start one.
  bool Available() override;
  // Notify with the default action (a click on the notification), no expiry of our own, the
  // icon as image data. A server that reads bodies as markup gets the body with "&", "<" and
  // ">" escaped, so that it shows the text as given.
  bool Show(const TNotification& Notification, std::function<void()> Clicked) override;

 private slots:
  void OnActionInvoked(uint Id, const QString& ActionKey);
  void OnNotificationClosed(uint Id, uint Reason);

 private:
  // Listens to the server's signals, once the session bus is there.
  void Listen();
  bool ServerReadsMarkup();

  bool FListening = false;
  QHash<uint, std::function<void()>> FClicks;
};

}  // namespace Lumetra::Platform
