#include "designer/batch/BatFileModule.h"

#include <QFileInfo>
#include <QStringList>

#include "BuildSettings.h"
#include "designer/project/AppsModule.h"
#include "platform/files/AtomicFile.h"
#include "shared/ByteOrderMark.h"
#include "shared/ProgramPaths.h"
#include "shared/SysUtils.h"

namespace Lumetra::Designer {

namespace {

constexpr char BatExtension[] = "bat";
constexpr char ShellExtension[] = "sh";
// A shell script runs by itself, as the batch file does on its own system.
constexpr unsigned ShellScriptPermissions = 0755;

// `Text` as one word of the shell, unchanged whatever it holds: single quotes, each single
// quote of its own closed, escaped and opened again.
QString ShellQuoted(const QString& Text) {
  QString quoted = Text;
  quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
  return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// A remark of the batch file as a comment of the shell script.
QString ShellComment(const QString& Remark) {
  QString text = Remark;
  if (text.startsWith(QLatin1String("REM "))) text.remove(0, 4);
  return QStringLiteral("# ") + text;
}

QString Quoted(const QString& Text) { return QLatin1Char('"') + Text + QLatin1Char('"'); }

}  // namespace

TBatFileModule::TBatFileModule(QObject* Parent) : QObject(Parent) {
  setObjectName(QStringLiteral("BatFileModule"));
  FSaveDialog.Title = FTranslator.T("Save BAT file");
  FSaveDialog.OkButtonText = FTranslator.T("Save BAT file");
  FSaveDialog.DefaultExtension = QLatin1String(ShellExtension);
  FSaveDialog.FileTypes = {{FTranslator.T("Shell scripts"), QStringLiteral("*.sh")},
                           {FTranslator.T("BAT files"), QStringLiteral("*.bat")}};
  FSaveDialog.OverwritePrompt = true;
}

bool TBatFileModule::IsBatFilePath(const QString& FilePath) {
  return QFileInfo(FilePath).suffix().compare(QLatin1String(BatExtension), Qt::CaseInsensitive) ==
         0;
}

QString TBatFileModule::CreatedRemark() const {
  return FTranslator.T("REM Created by Ostrand Lumetra %s",
                       {QString::fromUtf8(Shared::BuildSettings::ProductVersion)});
}

QString TBatFileModule::InformationRemark() const {
  return FTranslator.T("REM More information at %s",
                       {QString::fromUtf8(Shared::BuildSettings::MakerWebsite)});
}

QByteArray TBatFileModule::BatFileBytes(const QString& AppFilePath) const {
  QStringList lines = {
      QString(),
      CreatedRemark(),
      InformationRemark(),
      QString(),
      QStringLiteral("@ECHO OFF"),
      QStringLiteral("CLS"),
      QString(),
      FTranslator.T("REM Set our app file in APP variable"),
      QStringLiteral("SET APP=") + Quoted(AppFilePath),
      QString(),
      FTranslator.T("REM Set Ostrand Lumetra CLI path"),
      QStringLiteral("SET COMPILER=") + Quoted(Shared::TProgramPaths::GetProgramCLIPath()),
      QString(),
      FTranslator.T("REM Call the compiler with the app file"),
      QStringLiteral("%COMPILER% %APP%") + (FDebug ? QStringLiteral(" /debug") : QString()),
      QString(),
  };
  if (FPause)
    lines << FTranslator.T("REM Pause the script execution to see the results")
          << QStringLiteral("PAUSE") << QString();
  // Every line ends with CR LF, the last one too.
  const QString text = lines.join(QLatin1String("\r\n")) + QLatin1String("\r\n");
  return Shared::ByteOrderMark(Shared::TTextEncoding::Utf8) + text.toUtf8();
}

QByteArray TBatFileModule::ShellScriptBytes(const QString& AppFilePath) const {
  // The batch file's steps in the same order; echo and the screen are left as the terminal
  // has them. The paths are single words whatever they hold: nothing in them is expanded.
  QStringList lines = {
      QStringLiteral("#!/bin/sh"),
      ShellComment(CreatedRemark()),
      ShellComment(InformationRemark()),
      QString(),
      ShellComment(FTranslator.T("REM Set our app file in APP variable")),
      QStringLiteral("APP=") + ShellQuoted(AppFilePath),
      QString(),
      ShellComment(FTranslator.T("REM Set Ostrand Lumetra CLI path")),
      QStringLiteral("COMPILER=") + ShellQuoted(Shared::TProgramPaths::GetProgramCLIPath()),
      QString(),
      ShellComment(FTranslator.T("REM Call the compiler with the app file")),
      QStringLiteral("\"$COMPILER\" \"$APP\"") + (FDebug ? QStringLiteral(" /debug") : QString()),
  };
  if (FPause)
    lines << QString() << ShellComment(FTranslator.T("REM Pause the script execution to see the results"))
          << QStringLiteral("printf '%s ' ") + ShellQuoted(FTranslator.T("Press Enter to continue..."))
          << QStringLiteral("read -r REPLY");
  return (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
}

void TBatFileModule::SaveBatFile() {
  const TAppModule* app = AppsModule ? AppsModule->CurrentApp() : nullptr;
  if (!app || app->FilePath().isEmpty()) return;
  const QString appFilePath = QFileInfo(app->FilePath()).absoluteFilePath();
  Platform::TFileDialogOptions options = FSaveDialog;
  options.FileName = QFileInfo(appFilePath).completeBaseName() + QLatin1Char('.') +
                     QLatin1String(ShellExtension);
  const std::optional<QString> target =
      Platform::FileDialogs().Show(Platform::TFileDialogKind::Save, options);
  if (!target) return;
  WriteBatFile(*target, appFilePath);
  Shared::TSysUtils::ShellExplore(*target);
}

void TBatFileModule::WriteBatFile(const QString& FilePath, const QString& AppFilePath) {
  Platform::TAtomicWriteOptions options;
  QByteArray bytes;
  if (IsBatFilePath(FilePath)) {
    bytes = BatFileBytes(AppFilePath);
  } else {
    bytes = ShellScriptBytes(AppFilePath);
    options.Permissions = ShellScriptPermissions;
  }
  QString error;
  if (!Platform::WriteFileAtomically(FilePath, bytes, error, options))
    throw TBatFileError(
        FTranslator.T("The file \"%s\" could not be written: %s", {FilePath, error}));
}

}  // namespace Lumetra::Designer
