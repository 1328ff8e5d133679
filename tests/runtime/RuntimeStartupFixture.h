// Compiled apps made in the test (a small stub executable followed by an archive laid out as
// the compiler writes it) and stand-ins for the services the start-up talks to: message boxes,
// the engine check and the shell.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include <QAbstractButton>
#include <QDialog>
#include <QMessageBox>
#include "StubPaths.h"
#include "shared/TestArchive.h"

#include "platform/dialogs/MessageDialogs.h"
#include "platform/shell/RecordingShell.h"
#include "platform/system/EngineLoader.h"
#include "shared/AppSettingsFile.h"
#include "shared/LocalizedDialog.h"
#include "support/TestSupport.h"

namespace Lumetra::Tests {

inline constexpr char LoaderEntry64[] = "WebView2LoaderWin64.dll";
inline constexpr char InstallerEntry[] = "WebView2Installer.exe";

inline Shared::TAppSettings DefaultAppSettings() {
  Shared::TAppSettings settings;
  settings.ID = QStringLiteral("{0A1B2C3D-4E5F-4061-8273-94A5B6C7D8E9}");
  settings.Name = QStringLiteral("Test App");
  settings.DirName = QStringLiteral("myapp");
  return settings;
}

// The entries of a compiled app's archive: the loader of the Win64 build, the installer, the
// app's start page, kvo.ini and the app's own script.
struct TAppArchiveContent {
  Shared::TAppSettings Settings = DefaultAppSettings();
  std::optional<QByteArray> Loader = QByteArray("loader library\x01\x02", 16);
  std::optional<QByteArray> Installer = QByteArray("#!/bin/sh\nexit 0\n");
  std::optional<QByteArray> Ini;  // replaces the written settings when set
  TEntries Extra;

  TEntries Entries() const {
    TEntries entries;
    if (Loader) entries.emplace_back(QString::fromLatin1(LoaderEntry64), *Loader);
    if (Installer) entries.emplace_back(QString::fromLatin1(InstallerEntry), *Installer);
    entries.emplace_back(QStringLiteral("myapp/index.html"),
                         QByteArray("<html><title>Start</title><body>Start</body></html>"));
    entries.emplace_back(QStringLiteral("kvo.ini"),
                         Ini ? *Ini : Shared::TAppSettingsFile::SaveToBytes(Settings));
    for (const auto& entry : Extra) entries.push_back(entry);
    return entries;
  }
};

// A copy of `Stub` with `Archive` appended, as the file `Name` in a fresh folder.
inline QString MakeAppExecutable(
    const QByteArray& Archive, const QString& Stub = QStringLiteral(LUMETRA_PLACEHOLDER_STUB_PATH),
    const QString& Name = QStringLiteral("Test App_Win64.exe")) {
  const QString path = NewTempDir(QStringLiteral("app")) + Name;
  WriteFileBytes(path, ReadFileBytes(Stub) + Archive);
  QFile::setPermissions(path, QFile::permissions(Stub));
  return path;
}

// One message box as the start-up showed it: its text, title, kind and the captions of its
// buttons (sorted: their order is the message box's own concern).
struct TShownMessage {
  QString Text;
  QString Caption;
  Platform::TMessageKind Kind;
  QStringList Buttons;
};

// Takes the place of the modal run of the start-up's message boxes: records each box and
// presses the answers in order, by button caption; an empty answer (or none left) closes the
// box with its close box.
class TRecordingDialogs {
 public:
  TRecordingDialogs() {
    Shared::TLocalizedDialog::SetRunner([this](QDialog& Window) { Run(Window); });
  }
  ~TRecordingDialogs() { Shared::TLocalizedDialog::SetRunner({}); }

  std::vector<TShownMessage> Shown;
  std::deque<QString> Answers;

 private:
  void Run(QDialog& Window) {
    auto* box = qobject_cast<QMessageBox*>(&Window);
    ASSERT_NE(box, nullptr);
    TShownMessage shown{box->text(), box->windowTitle(), Platform::TMessageKind::Custom, {}};
    switch (box->icon()) {
      case QMessageBox::Critical:
        shown.Kind = Platform::TMessageKind::Error;
        break;
      case QMessageBox::Question:
        shown.Kind = Platform::TMessageKind::Confirmation;
        break;
      case QMessageBox::Warning:
        shown.Kind = Platform::TMessageKind::Warning;
        break;
      case QMessageBox::Information:
        shown.Kind = Platform::TMessageKind::Information;
        break;
      default:
        break;
    }
    const QList<QAbstractButton*> buttons = box->buttons();
    for (QAbstractButton* button : buttons) shown.Buttons << button->text();
    shown.Buttons.sort();
    Shown.push_back(shown);
    const QString answer = Answers.empty() ? QString() : Answers.front();
    if (!Answers.empty()) Answers.pop_front();
    for (QAbstractButton* button : buttons)
      if (!answer.isEmpty() && button->text() == answer) {
        button->click();
        return;
      }
    box->close();
  }
};

// Answers the engine check from a list (the last answer repeats) and records the paths asked.
class TScriptedEngineLoader : public Platform::IEngineLoader {
 public:
  explicit TScriptedEngineLoader(std::vector<bool> Answers) : FAnswers(std::move(Answers)) {
    Platform::SetEngineLoader(this);
  }
  ~TScriptedEngineLoader() override { Platform::SetEngineLoader(nullptr); }

  QStringList Asked;

  bool IsEngineInstalled(const QString& LoaderPath) override {
    Asked << LoaderPath;
    const size_t index = std::min(size_t(Asked.size() - 1), FAnswers.size() - 1);
    return FAnswers[index];
  }

 private:
  std::vector<bool> FAnswers;
};

}  // namespace Lumetra::Tests
