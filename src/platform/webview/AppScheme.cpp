#include "platform/webview/AppScheme.h"

#include <QCoreApplication>
#include <QWebEngineUrlScheme>

namespace Lumetra::Platform {

namespace {

const QString FilePrefix = QStringLiteral("file:///");

QString PrefixOf(const char* Host) {
  return QLatin1String(AppSchemeName) + QStringLiteral("://") + QLatin1String(Host) +
         QLatin1Char('/');
}

bool IsSchemeAddress(const QUrl& Address, const char* Host) {
  return Address.scheme().compare(QLatin1String(AppSchemeName), Qt::CaseInsensitive) == 0 &&
         Address.host().compare(QLatin1String(Host), Qt::CaseInsensitive) == 0;
}

// `Address` with `From` at its start replaced by `To`, or an empty address when it does not
// start with `From` (ASCII letter case ignored).
QUrl ReplacePrefix(const QUrl& Address, const QString& From, const QString& To) {
  const QString text = Address.toString(QUrl::FullyEncoded);
  if (!text.startsWith(From, Qt::CaseInsensitive)) return {};
  return QUrl::fromEncoded((To + text.mid(From.size())).toLatin1(), QUrl::StrictMode);
}

}  // namespace

void RegisterAppScheme() {
  const QByteArray name(AppSchemeName);
  if (QWebEngineUrlScheme::schemeByName(name).name() == name) return;
  QWebEngineUrlScheme scheme(name);
  scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
  // App pages name their files by `file:///` addresses too. The page's engine refuses those
  // before any request is made unless the scheme may reach local content; the views'
  // interceptor then sends every such request back into this scheme.
  scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled |
                  QWebEngineUrlScheme::LocalAccessAllowed);
  QWebEngineUrlScheme::registerScheme(scheme);
}

void PrepareWebEngine() {
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  RegisterAppScheme();
}

bool IsFileAddress(const QUrl& Address) {
  return Address.toString(QUrl::FullyEncoded).startsWith(FilePrefix, Qt::CaseInsensitive);
}

QString AppOrigin() {
  return QLatin1String(AppSchemeName) + QStringLiteral("://") + QLatin1String(AppSchemeHost);
}

QString MessagingDocumentCondition() {
  return QStringLiteral(
             "(window.location.origin === \"%1\" || window.location.protocol === "
             "\"file:\")")
      .arg(AppOrigin());
}

bool IsAppOrigin(const QUrl& Origin) {
  return IsSchemeAddress(Origin, AppSchemeHost) && Origin.port() == -1 &&
         (Origin.path().isEmpty() || Origin.path() == QLatin1String("/")) && !Origin.hasQuery() &&
         !Origin.hasFragment() && Origin.userInfo().isEmpty();
}

bool IsAppInitiator(const QUrl& Initiator) {
  // The engine names no initiator for the host's own navigations and its history; an opaque
  // document is named "null", which is not empty.
  return Initiator.isEmpty() || IsAppOrigin(Initiator);
}

QString OriginOf(const QUrl& Address) {
  if (Address.scheme().compare(QLatin1String("blob"), Qt::CaseInsensitive) == 0)
    return OriginOf(QUrl(Address.path()));
  if (!Address.isValid() || Address.scheme().isEmpty() || Address.host().isEmpty())
    return QStringLiteral("null");
  return Address
      .adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo)
      .toString(QUrl::FullyEncoded);
}

bool IsAppAddress(const QUrl& Address) { return IsSchemeAddress(Address, AppSchemeHost); }

bool IsLocalFileAddress(const QUrl& Address) {
  return IsSchemeAddress(Address, AppSchemeLocalHost);
}

QUrl LocalFileAddress(const QString& FilePath) {
  QUrl address;
  address.setScheme(QLatin1String(AppSchemeName));
  address.setHost(QLatin1String(AppSchemeLocalHost));
  address.setPath(FilePath.startsWith(QLatin1Char('/')) ? FilePath : QLatin1Char('/') + FilePath,
                  QUrl::DecodedMode);
  return address;
}

QUrl FileAddressToAppAddress(const QUrl& Address) {
  const QUrl mapped = ReplacePrefix(Address, FilePrefix, PrefixOf(AppSchemeHost));
  return mapped.isEmpty() ? Address : mapped;
}

QUrl AppAddressToFileAddress(const QUrl& Address) {
  const char* host = IsAppAddress(Address)         ? AppSchemeHost
                     : IsLocalFileAddress(Address) ? AppSchemeLocalHost
                                                   : nullptr;
  if (!host) return Address;
  QUrl withPath = Address;
  if (withPath.path().isEmpty()) withPath.setPath(QStringLiteral("/"));
  const QUrl mapped = ReplacePrefix(withPath, PrefixOf(host), FilePrefix);
  return mapped.isEmpty() ? Address : mapped;
}

}  // namespace Lumetra::Platform
