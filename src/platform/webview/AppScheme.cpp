#include "platform/webview/AppScheme.h"

#include <QCoreApplication>
#include <QWebEngineUrlScheme>

namespace Lumetra::Platform {

namespace {

const QString FilePrefix = QStringLiteral("file:///");

QString AppPrefix() {
  return QLatin1String(AppSchemeName) + QStringLiteral("://") + QLatin1String(AppSchemeHost) +
         QLatin1Char('/');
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

bool IsAppAddress(const QUrl& Address) {
  return Address.scheme().compare(QLatin1String(AppSchemeName), Qt::CaseInsensitive) == 0 &&
         Address.host().compare(QLatin1String(AppSchemeHost), Qt::CaseInsensitive) == 0;
}

QUrl FileAddressToAppAddress(const QUrl& Address) {
  const QUrl mapped = ReplacePrefix(Address, FilePrefix, AppPrefix());
  return mapped.isEmpty() ? Address : mapped;
}

QUrl AppAddressToFileAddress(const QUrl& Address) {
  if (!IsAppAddress(Address)) return Address;
  QUrl withPath = Address;
  if (withPath.path().isEmpty()) withPath.setPath(QStringLiteral("/"));
  const QUrl mapped = ReplacePrefix(withPath, AppPrefix(), FilePrefix);
  return mapped.isEmpty() ? Address : mapped;
}

}  // namespace Lumetra::Platform
