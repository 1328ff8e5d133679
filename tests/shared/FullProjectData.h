// A project value in which every member differs from its default, for the tests that follow
// each value through a reader or a writer. Written as /work/apps/demo/Demo.kvo it gives the
// project file fixture shared/fixtures/projectfile/full.kvo byte for byte. Read back from a file,
// two values come back changed: texts are trimmed (the password) and CR LF becomes LF (the
// browser arguments).
#pragma once

#include <QString>

#include "shared/ProjectFile.h"

namespace Lumetra::Tests {

inline Shared::TProjectFileData FullProjectData() {
  Shared::TProjectFileData d;
  d.ID = QStringLiteral("{0DF79C26-9DAD-45C1-B79E-F8192038A845}");
  d.AppName = QStringLiteral("Demo <App> & Co");
  d.IndexHtmlFilePath = QStringLiteral("/work/apps/site/index.html");
  d.CompanyName = QStringLiteral("Example Co");
  d.FileDescription = QStringLiteral("Demo app");
  d.FileVersion = QStringLiteral("1.2.3.4");
  d.InternalName = QStringLiteral("demo");
  d.LegalCopyright = QStringLiteral("(c) 2026 Example");
  d.LegalTrademarks = QStringLiteral("Demo(TM)");
  d.OriginalFileName = QStringLiteral("demo.exe");
  d.ProgramID = QStringLiteral("com.example.demo");
  d.ProductVersion = QStringLiteral("1.2");
  d.Comments = QStringLiteral("Line one\nLine two \u2013 \u00fc");
  d.Top = -10;
  d.Left = 20;
  d.Width = 1024;
  d.Height = 768;
  d.MaxWidth = 1920;
  d.MaxHeight = 1080;
  d.MinWidth = 320;
  d.MinHeight = 240;
  d.Theme = QStringLiteral("Carbon");
  d.WindowStyle = 1;
  d.WindowBorder = 0;
  d.WindowOrder = 1;
  d.WindowState = 1;
  d.WindowPosition = 1;
  d.ShowBrowserProgressBar = false;
  d.EdgeInstallFormColor = 0xFF0000;
  d.EdgeInstallIndicatorColor = 0;
  d.EdgeInstallIndicatorType = 2;
  d.IcoPath = QStringLiteral("icons/app.ico");
  d.AllowDebug = d.AllowZoom = d.AllowContextMenu = d.DynamicAppTitle = true;
  d.Password = QStringLiteral(" secret ");
  d.IncludeEdgeInstaller = true;
  d.OutputWin32 = d.OutputWin64 = false;
  d.AllowInstances = true;
  d.ExcludeMasks = QStringLiteral("*.map;*.psd");
  d.SigningToolName = QStringLiteral("Release key");
  d.WebviewJavascript = QStringLiteral("window.demo = 1;\nif (a < b && c > d) {\n  run(\"x\");\n}");
  d.WebviewArguments = QStringLiteral("--lang=de\r\n--disable-gpu");
  return d;
}

}  // namespace Lumetra::Tests
