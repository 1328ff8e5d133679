// Third-party web apps from npm, as an app's files for the tests that run them in a compiled app
// and in the designer's preview. The packages are those that tests/browser/npm/package-lock.json
// pins, installed into the build folder by `npm ci` (tests/browser/npm/npm.fixtures.cmake; the
// test program gets LUMETRA_NPM_APPS, their node_modules folder). A package that is missing
// fails the test that needs it.
#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFileInfo>
#include <QString>
#include <utility>
#include <vector>

#include "support/TestSupport.h"

namespace Lumetra::Tests {

// An app's files by their paths in the app folder.
using TAppFiles = std::vector<std::pair<QString, QByteArray>>;

// The API explorer's page, set to read the app's own openapi.json (with no validator badge,
// which would ask a server on the Internet). It tells by its title what it shows.
const char ApiExplorerPage[] = R"HTML(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>loading</title>
<link rel="stylesheet" href="swagger-ui.css"></head>
<body><div id="explorer"></div>
<script src="swagger-ui-bundle.js"></script>
<script>
SwaggerUIBundle({url: "openapi.json", dom_id: "#explorer", validatorUrl: null});
var watch = setInterval(function () {
  var path = document.querySelector(".opblock-summary-path");
  var summary = document.querySelector(".opblock-summary-description");
  var info = document.querySelector(".info .title");
  if (path && summary && info) {
    clearInterval(watch);
    document.title = "shown " + info.firstChild.textContent.trim() + " | " +
                     path.textContent.trim() + " | " + summary.textContent.trim();
  } else if (document.getElementById("explorer").textContent
                 .indexOf("Failed to load API definition") >= 0) {
    clearInterval(watch);
    document.title = "Failed to load API definition.";
  }
}, 100);
</script></body></html>)HTML";

// The definition the explorer fetches.
const char ApiDefinition[] = R"JSON({
  "openapi": "3.0.3",
  "info": {"title": "Inventory of the test", "version": "1.2.0"},
  "paths": {
    "/inventory/{itemId}": {
      "get": {
        "summary": "Looks up one item",
        "parameters": [{"name": "itemId", "in": "path", "required": true,
                        "schema": {"type": "integer"}}],
        "responses": {"200": {"description": "The item"}}
      }
    }
  }
})JSON";

// The title ApiExplorerPage takes once it shows ApiDefinition's data.
inline QString ApiExplorerShown() {
  return QStringLiteral("shown Inventory of the test | /inventory/{itemId} | Looks up one item");
}

// The folder of an installed npm package, with a trailing "/".
inline QString NpmPackageFolder(const QString& Package) {
  return QStringLiteral(LUMETRA_NPM_APPS "/") + Package + QLatin1Char('/');
}

// The API explorer (the package swagger-ui-dist) with its page and the definition, each path
// prefixed by `Prefix`.
inline TAppFiles ApiExplorerApp(const QString& Prefix = QString()) {
  const QString dist = NpmPackageFolder(QStringLiteral("swagger-ui-dist"));
  TAppFiles files = {{Prefix + QStringLiteral("index.html"), ApiExplorerPage},
                     {Prefix + QStringLiteral("openapi.json"), ApiDefinition}};
  for (const char* name : {"swagger-ui-bundle.js", "swagger-ui.css"}) {
    const QString path = dist + QLatin1String(name);
    EXPECT_TRUE(QFileInfo(path).isFile())
        << path.toStdString() << " is missing: the build installs it with npm ci (its output "
        << "says why it could not)";
    files.push_back({Prefix + QLatin1String(name), ReadFileBytes(path)});
  }
  return files;
}

}  // namespace Lumetra::Tests
