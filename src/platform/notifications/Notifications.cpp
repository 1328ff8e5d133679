/*
 * Hands out the notification service in use through a TServiceSlot of INotifications with
 * TDBusNotifications, which SetNotifications can replace.
 */
#include "platform/notifications/Notifications.h"

#include "platform/ServiceSlot.h"
#include "platform/notifications/DBusNotifications.h"

namespace Lumetra::Platform {

using NotificationsSlot = TServiceSlot<INotifications, TDBusNotifications>;

INotifications& Notifications() { return NotificationsSlot::Current(); }

void SetNotifications(INotifications* Service) { NotificationsSlot::Replace(Service); }

}  // namespace Lumetra::Platform
