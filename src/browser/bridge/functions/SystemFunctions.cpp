/*
 * Carries kvo.system calls to the platform. The three session ends share EndSession and differ
 * only in the flag they pass. macAddresses answers the lines TSysUtils fills. notification builds
 * a desktop notification whose click runs a page script through a deferred handle taken from the
 * call.
 */
#include "browser/bridge/functions/SystemFunctions.h"

#include <QGuiApplication>
#include <QIcon>

#include "browser/bridge/BridgeCall.h"
#include "browser/bridge/BridgeReply.h"
#include "platform/dialogs/MessageDialogs.h"
#include "platform/notifications/Notifications.h"
#include "platform/system/SessionEnd.h"
#include "shared/StrUtils.h"
#include "shared/SysUtils.h"

namespace Lumetra::Browser {

namespace {

// Never with EWX_FORCE: a forced end would close every other program of the user without
// asking, and their unsaved work would be lost.
TBridgeAnswer EndSession(TBridgeCall& Call, quint32 Flags) {
  QString error;
  // A refused request answers the system's reason as ExitWindows gives it, not trimmed as the
  // shell functions' reasons are.
  if (!Shared::TSysUtils::ExitWindows(Flags, &error)) return Call.Fail(error);
  return Call.Succeed(TBridgeReply::BooleanResult(true));
}

}  // namespace

TBridgeAnswer TSystemFunctions::Logoff(TBridgeCall& Call) {
  return EndSession(Call, Platform::EWX_LOGOFF);
}

TBridgeAnswer TSystemFunctions::Reboot(TBridgeCall& Call) {
  return EndSession(Call, Platform::EWX_REBOOT);
}

TBridgeAnswer TSystemFunctions::Shutdown(TBridgeCall& Call) {
  return EndSession(Call, Platform::EWX_SHUTDOWN);
}

TBridgeAnswer TSystemFunctions::MacAddresses(TBridgeCall& Call) {
  QStringList lines;
  Shared::TSysUtils::GetMacAddresses(lines);
  return Call.Succeed(TBridgeReply::ListResult(lines));
}

TBridgeAnswer TSystemFunctions::Notification(TBridgeCall& Call) {
  const QString name = Call.Text(u"name");
  const QString title = Call.Text(u"title");
  const QString body = Call.Text(u"body");
  Platform::INotifications& notifications = Platform::Notifications();
  // Checked after the members are read but before anything is built, so a desktop without the
  // service answers false rather than a failure; an absent member is the empty text.
  if (!notifications.Available()) return Call.Succeed(TBridgeReply::BooleanResult(false));
  // The name is quoted as a JSON string, so a name with quotes stays one argument: a"b gives
  // kvo.events.onNotificationClick("a\"b");
  const QString clickScript = QStringLiteral("kvo.events.onNotificationClick(") +
                              Shared::TStrUtils::StringToJsonString(name) + QStringLiteral(");");
  // The program's window icon is drawn at 64 pixels and turned into an image for the notification.
  const Platform::TNotification notification{Platform::ProgramTitle(), title, body,
                                             QGuiApplication::windowIcon().pixmap(64).toImage()};
  // The click may come after the page's module is gone.
  const bool shown = notifications.Show(notification, Call.DeferredPageScript(clickScript));
  return Call.Succeed(TBridgeReply::BooleanResult(shown));
}

}  // namespace Lumetra::Browser
