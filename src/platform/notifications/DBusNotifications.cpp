/*
 * Sends desktop notifications to the freedesktop notification server on the session bus and maps
 * the server's signals back to click callbacks. Show connects to ActionInvoked and
 * NotificationClosed once, calls Notify, and stores the callback in FClicks under the id the
 * server returns. OnActionInvoked takes and runs that callback for the default action, and
 * OnNotificationClosed drops it, so each callback runs at most once. The icon travels as an
 * image-data hint, marshalled by the QDBusArgument operators below.
 */
#include "platform/notifications/DBusNotifications.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusReply>
#include <QVariantMap>

namespace Lumetra::Platform {

namespace {

const QString ServerService = QStringLiteral("org.freedesktop.Notifications");
const QString ServerPath = QStringLiteral("/org/freedesktop/Notifications");
const QString ServerInterface = QStringLiteral("org.freedesktop.Notifications");
const QString DefaultAction = QStringLiteral("default");

// The "image-data" hint: raw RGBA rows, (iiibiiay).
struct TImageData {
  QImage Image;
};

// Marshals the hint's structure as width, height, row stride, has-alpha true, 8 bits per sample, 4
// channels, then the pixel bytes. Converting to RGBA8888 first makes the bytes match those fields;
// a 2x1 image gives stride 8 and 8 bytes.
QDBusArgument& operator<<(QDBusArgument& Argument, const TImageData& Data) {
  const QImage image = Data.Image.convertToFormat(QImage::Format_RGBA8888);
  Argument.beginStructure();
  Argument << image.width() << image.height() << int(image.bytesPerLine()) << true << 8 << 4
           << QByteArray(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes());
  Argument.endStructure();
  return Argument;
}

// Only sending is needed, but qDBusRegisterMetaType requires both operators, so this one reads
// nothing.
const QDBusArgument& operator>>(const QDBusArgument& Argument, TImageData&) { return Argument; }

QDBusMessage Method(const char* Name) {
  return QDBusMessage::createMethodCall(ServerService, ServerPath, ServerInterface,
                                        QLatin1String(Name));
}

QString EscapeMarkup(QString Text) {
  return Text.replace(QLatin1Char('&'), QLatin1String("&amp;"))
      .replace(QLatin1Char('<'), QLatin1String("&lt;"))
      .replace(QLatin1Char('>'), QLatin1String("&gt;"));
}

}  // namespace

}  // namespace Lumetra::Platform

Q_DECLARE_METATYPE(Lumetra::Platform::TImageData)

namespace Lumetra::Platform {

// Registers the image-data type with QtDBus so that the QVariant in the hints can be marshalled.
TDBusNotifications::TDBusNotifications() { qDBusRegisterMetaType<TImageData>(); }

TDBusNotifications::~TDBusNotifications() {
  // The process's own service goes after the application, with the bus connections; QtDBus
  // drops a gone receiver's signals by itself then.
  if (!FListening || !QCoreApplication::instance()) return;
  QDBusConnection bus = QDBusConnection::sessionBus();
  bus.disconnect(ServerService, ServerPath, ServerInterface, QStringLiteral("ActionInvoked"), this,
                 SLOT(OnActionInvoked(uint, QString)));
  bus.disconnect(ServerService, ServerPath, ServerInterface, QStringLiteral("NotificationClosed"),
                 this, SLOT(OnNotificationClosed(uint, uint)));
}

// True when the name has an owner now, or else when the bus lists it among the services it can
// start on demand; no bus connection or no bus interface gives false.
bool TDBusNotifications::Available() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected() || !bus.interface()) return false;
  if (bus.interface()->isServiceRegistered(ServerService)) return true;
  const QDBusReply<QStringList> activatable = bus.interface()->activatableServiceNames();
  return activatable.isValid() && activatable.value().contains(ServerService);
}

void TDBusNotifications::Listen() {
  if (FListening) return;
  QDBusConnection bus = QDBusConnection::sessionBus();
  // FListening stays false unless both signals are connected, so a later Show tries again.
  FListening =
      bus.connect(ServerService, ServerPath, ServerInterface, QStringLiteral("ActionInvoked"), this,
                  SLOT(OnActionInvoked(uint, QString))) &&
      bus.connect(ServerService, ServerPath, ServerInterface, QStringLiteral("NotificationClosed"),
                  this, SLOT(OnNotificationClosed(uint, uint)));
}

// Asks for the server's capabilities on every call, a blocking round trip; a failed call counts as
// no markup.
bool TDBusNotifications::ServerReadsMarkup() {
  const QDBusReply<QStringList> capabilities =
      QDBusConnection::sessionBus().call(Method("GetCapabilities"));
  return capabilities.isValid() && capabilities.value().contains(QStringLiteral("body-markup"));
}

bool TDBusNotifications::Show(const TNotification& Notification, std::function<void()> Clicked) {
  if (!QDBusConnection::sessionBus().isConnected()) return false;
  // Listening before the notification exists: a click cannot come before we hear it.
  Listen();
  QVariantMap hints;
  if (!Notification.Icon.isNull())
    hints.insert(QStringLiteral("image-data"), QVariant::fromValue(TImageData{Notification.Icon}));
  QDBusMessage notify = Method("Notify");
  // Notify's arguments in order: app name, replaces-id 0 for a new notification, empty icon name,
  // summary, body, action pairs of key and label, hints, and expire timeout -1 for the server's
  // default.
  notify << Notification.AppName << uint(0) << QString() << Notification.Title
         << (ServerReadsMarkup() ? EscapeMarkup(Notification.Body) : Notification.Body)
         << QStringList{DefaultAction, QStringLiteral("Open")} << hints << int(-1);
  const QDBusReply<uint> id = QDBusConnection::sessionBus().call(notify);
  if (!id.isValid()) return false;
  // Stored only once the server returned an id; a null Clicked is not stored.
  if (Clicked) FClicks.insert(id.value(), std::move(Clicked));
  return true;
}

void TDBusNotifications::OnActionInvoked(uint Id, const QString& ActionKey) {
  if (ActionKey != DefaultAction) return;
  // take removes the entry, so a repeated ActionInvoked for the same id finds nothing; ids of
  // other programs' notifications also yield an empty function.
  const std::function<void()> clicked = FClicks.take(Id);
  if (clicked) clicked();
}

// Every close reason drops the callback, so a dismissed or expired notification never runs it
// later.
void TDBusNotifications::OnNotificationClosed(uint Id, uint) { FClicks.remove(Id); }

}  // namespace Lumetra::Platform
