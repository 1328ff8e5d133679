#include "designer/batch/BatFileModule.h"

#include <QByteArrayList>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <algorithm>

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

// `Bytes` as one word of the shell, unchanged whatever they hold (line breaks and bytes that
// are no UTF-8 included): single quotes, each single quote of its own closed, escaped and
// opened again.
QByteArray ShellQuoted(const QByteArray& Bytes) {
  QByteArray quoted = Bytes;
  quoted.replace('\'', "'\\''");
  return '\'' + quoted + '\'';
}

// A path as the file system has it, as one word of the shell.
QByteArray ShellQuotedPath(const QString& Path) { return ShellQuoted(QFile::encodeName(Path)); }

// A remark of the batch file as a comment of the shell script.
QByteArray ShellComment(const QString& Remark) {
  QString text = Remark;
  if (text.startsWith(QLatin1String("REM "))) text.remove(0, 4);
  return "# " + text.toUtf8();
}

// Whether `Path` can stand between the double quotes of a batch line: a double quote would end
// them and let the rest of the path run as commands, and a line break (or another control
// character) would end the line there.
bool IsBatSafePath(const QString& Path) {
  return std::none_of(Path.begin(), Path.end(), [](QChar c) {
    return c == QLatin1Char('"') || c.unicode() < 0x20 || c.unicode() == 0x7F;
  });
}

// `Path` in double quotes for a batch line; a percent sign is doubled, so that it stays a
// percent sign instead of naming a variable.
QString BatQuoted(const QString& Path) {
  QString text = Path;
  text.replace(QLatin1Char('%'), QLatin1String("%%"));
  return QLatin1Char('"') + text + QLatin1Char('"');
}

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
  const QString compilerPath = Shared::TProgramPaths::GetProgramCLIPath();
  for (const QString& path : {AppFilePath, compilerPath})
    if (!IsBatSafePath(path))
      throw TBatFileError(FTranslator.T(
          "The path \"%s\" cannot be written into a BAT file: it holds a double quote, a line "
          "break or another control character. Save a shell script instead.",
          {path}));
  QStringList lines = {
      QString(),
      CreatedRemark(),
      InformationRemark(),
      QString(),
      QStringLiteral("@ECHO OFF"),
      QStringLiteral("CLS"),
      QString(),
      FTranslator.T("REM Set our app file in APP variable"),
      QStringLiteral("SET APP=") + BatQuoted(AppFilePath),
      QString(),
      FTranslator.T("REM Set Ostrand Lumetra CLI path"),
      QStringLiteral("SET COMPILER=") + BatQuoted(compilerPath),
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
  QByteArrayList lines = {
      "#!/bin/sh",
      ShellComment(CreatedRemark()),
      ShellComment(InformationRemark()),
      QByteArray(),
      ShellComment(FTranslator.T("REM Set our app file in APP variable")),
      "APP=" + ShellQuotedPath(AppFilePath),
      QByteArray(),
      ShellComment(FTranslator.T("REM Set Ostrand Lumetra CLI path")),
      "COMPILER=" + ShellQuotedPath(Shared::TProgramPaths::GetProgramCLIPath()),
      QByteArray(),
      ShellComment(FTranslator.T("REM Call the compiler with the app file")),
      QByteArray("\"$COMPILER\" \"$APP\"") + (FDebug ? " /debug" : ""),
  };
  // The script ends with the compiler's exit status, also after the pause, so that whoever
  // runs it learns how the compile went.
  if (FPause)
    lines << "RESULT=$?" << QByteArray()
          << ShellComment(FTranslator.T("REM Pause the script execution to see the results"))
          << "printf '%s ' " + ShellQuoted(FTranslator.T("Press Enter to continue...").toUtf8())
          << "read -r REPLY"
          << "exit \"$RESULT\"";
  return lines.join('\n') + '\n';
}

void TBatFileModule::SaveBatFile() {
  const TAppModule* app = AppsModule ? AppsModule->CurrentApp() : nullptr;
  if (!app || app->FilePath().isEmpty()) return;
  const QFileInfo appFile(app->FilePath());
  const QString appFilePath = appFile.absoluteFilePath();
  // A script naming a project file that is not there would compile nothing.
  if (!appFile.isFile())
    throw TBatFileError(
        FTranslator.T("The app project file \"%s\" cannot be found, so no script can compile it.",
                      {appFilePath}));
  Platform::TFileDialogOptions options = FSaveDialog;
  options.Folder = appFile.absolutePath();
  options.FileName = appFile.completeBaseName() + QLatin1Char('.') + QLatin1String(ShellExtension);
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
