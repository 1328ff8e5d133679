// The app settings a compiled app carries in its archive and reads at its start: the settings
// that read, written again by the settings' own writer, read back the same and give the same
// bytes; the window settings among them are given to a real (offscreen) window, shown once.
//
// Input: the bytes of the settings file.
#include <QtWidgets/QWidget>

#include "WidgetFuzzSupport.h"
#include "shared/AppSettingsFile.h"
#include "shared/AppWindowSettingsMapper.h"

using namespace Lumetra;
using Shared::TAppSettings;
using Shared::TAppSettingsFile;

namespace {

void WriteSeeds(const QDir& Folder) {
  Fuzz::CopySeeds(Folder, QStringLiteral("tests/shared/fixtures/appsettings"),
                  QStringLiteral("*.ini"));
  TAppSettings settings;
  settings.ID = QStringLiteral("{0DF79C26-9DAD-45C1-B79E-F8192038A845}");
  settings.Name = QStringLiteral("D\u00e9mo = app");
  settings.DirName = QStringLiteral("demo");
  settings.WebviewArguments = QStringLiteral("--a=1 --b");
  settings.WindowStyle = 1;
  settings.Width = 2147483647;
  settings.MinWidth = -5;
  settings.WindowBorder = 3;
  Fuzz::WriteSeed(Folder, QStringLiteral("written.ini"), TAppSettingsFile::SaveToBytes(settings));
  // Other encodings the reader knows by their byte-order marks.
  Fuzz::WriteSeed(Folder, QStringLiteral("utf8.ini"),
                  "\xEF\xBB\xBF[app]\r\nname = x\r\nWidth= 12 \r\nAllowDebug=-1\r\n");
  Fuzz::WriteSeed(Folder, QStringLiteral("utf16be.ini"),
                  QByteArray("\xFE\xFF\0[\0A\0p\0p\0]\0\n\0W\0i\0d\0t\0h\0=\0\x39", 26));
}

constexpr int MaxShownSide = 8192;

// Gives the window settings to a window of their own, shows it and lets it settle once.
void ShowWindow(const TAppSettings& Settings) {
  QWidget window;
  Shared::TAppWindowSettingsMapper mapper(&window);
  mapper.Apply(Settings);
  Fuzz::Check(window.minimumWidth() >= 0 && window.minimumHeight() >= 0 &&
                  window.maximumWidth() >= window.minimumWidth() &&
                  window.maximumHeight() >= window.minimumHeight(),
              "the window's size limits contradict each other");
  // The offscreen platform paints into an image of the window's whole size, however large the
  // settings make it: only windows of a size a screen can have are shown.
  if (window.width() > MaxShownSide || window.height() > MaxShownSide) return;
  window.show();
  Fuzz::ProcessEvents();
  window.hide();
}

}  // namespace

LUMETRA_FUZZ_WIDGET_SEEDS(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const TAppSettings settings = TAppSettingsFile::LoadFromBytes(Fuzz::Bytes(Data, Size));
  const QByteArray written = TAppSettingsFile::SaveToBytes(settings);
  const TAppSettings again = TAppSettingsFile::LoadFromBytes(written);
  Fuzz::Check(again == settings, "written settings read back other values");
  Fuzz::Check(TAppSettingsFile::SaveToBytes(again) == written,
              "writing what written settings read gives other bytes");
  ShowWindow(settings);
  return 0;
}
