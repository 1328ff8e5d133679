// The C interface of the engine loader library (installed as WebView2Loader.dll). The library
// and every program that checks for the browser engine include this header, so both sides agree
// on one calling convention.
#pragma once

#include <stdint.h>
#ifndef __cplusplus
#include <uchar.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

// Asks the loader for the version of the browser engine it finds. `browserExecutableFolder`
// names a folder holding a private engine, or is null for the engine installed on the system.
// Returns 0 on success and puts in *versionInfo a NUL-terminated UTF-16 text allocated with
// malloc(), which the caller releases with free(). Any other result is a failure; *versionInfo
// is then left null.
int32_t GetAvailableCoreWebView2BrowserVersionString(const char16_t* browserExecutableFolder,
                                                     char16_t** versionInfo);

// The exported symbol's name and its type, for callers that load the library at run time.
#define LUMETRA_ENGINE_VERSION_EXPORT "GetAvailableCoreWebView2BrowserVersionString"
typedef int32_t (*TGetEngineVersionFunc)(const char16_t* browserExecutableFolder,
                                         char16_t** versionInfo);

#ifdef __cplusplus
}
#endif
