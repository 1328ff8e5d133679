// The custom scheme the engine serves the app's files through. Its addresses have one fixed
// host, so relative links resolve inside it: kvo-app://app/<path> stands for file:///<path>.
#pragma once

#include <QString>
#include <QUrl>

namespace Lumetra::Platform {

inline constexpr char AppSchemeName[] = "kvo-app";
inline constexpr char AppSchemeHost[] = "app";

// Makes the scheme known to the engine (secure, host syntax). A program that shows web pages
// calls it first thing in main, before its application object exists; later calls do nothing.
void RegisterAppScheme();

// Everything the engine needs before the application object exists: the shared graphics
// contexts it asks for, and the app scheme. Programs and tests that show web pages call this
// first thing in main.
void PrepareWebEngine();

// True for an address that begins with "file:///" (ASCII letter case ignored).
bool IsFileAddress(const QUrl& Address);
// True for an address of the app scheme with its one host.
bool IsAppAddress(const QUrl& Address);

// file:///<path> -> kvo-app://app/<path>, keeping the path's escapes, query and fragment.
// Any other address comes back unchanged.
QUrl FileAddressToAppAddress(const QUrl& Address);
// kvo-app://app/<path> -> file:///<path>, keeping escapes, query and fragment. Any other
// address comes back unchanged.
QUrl AppAddressToFileAddress(const QUrl& Address);

}  // namespace Lumetra::Platform
