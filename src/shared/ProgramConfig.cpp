/*
 * Sets up the descriptor tables that map each configuration class's fields to element names, keeps
 * the recent-file list in order, and runs the configuration's load and save cycle. The constructor
 * lays TPersistentXml::Read over the member defaults. A file that yields nothing is moved aside,
 * so the save at the end cannot overwrite it. The destructor trims the recent list, counts the run
 * and calls SaveConfig, unless DiscardAtEnd was called. SaveConfig serializes the tree with
 * TPersistentXml::Write and replaces the file atomically.
 */
#include "shared/ProgramConfig.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>

#include "platform/files/AtomicFile.h"
#include "platform/files/DamagedFile.h"
#include "shared/PersistentXml.h"
#include "shared/ProgramPaths.h"

namespace Lumetra::Shared {

// Starts null; nothing in this file sets it.
TProgramConfig* ProgramConfig = nullptr;

namespace {

// Both Write and Read use this element name, so changing it makes every existing file read as
// NoObject and be set aside.
const QString ClassName = QStringLiteral("TProgramConfig");

void ReportOnStandardError(const QString& Message) {
  std::fprintf(stderr, "%s\n", Message.toLocal8Bit().constData());
}

// An empty path is rejected before the file system is asked, and a directory counts as missing
// because it is not a file.
bool FileExists(const QString& Path) { return !Path.isEmpty() && QFileInfo(Path).isFile(); }

// A configuration file that gave nothing is kept beside the new one instead of being replaced.
void KeepAside(const QString& Path) {
  const QString aside =
      Platform::SetDamagedFileAside(Path, QStringLiteral(".bad"), Platform::TAsideName::Fixed);
  if (!aside.isEmpty())
    ReportOnStandardError(
        QStringLiteral("The configuration file %1 could not be read; the defaults are used and the "
                       "file is kept as %2.")
            .arg(Path, aside));
  else
    ReportOnStandardError(
        QStringLiteral("The configuration file %1 could not be read; the defaults are used.")
            .arg(Path));
}

}  // namespace

// ---- descriptor tables, in declaration order (which is the order of the file) ----

const TPropertyList& TGUIConfig::Properties() const {
  // Each table is built once, on the first call, and shared by all instances. Reading matches
  // these names without regard to case, so renaming one drops that stored value on the next start.
  static const TPropertyList properties = {
      Property("Language", &TGUIConfig::Language),
      Property("ShowHints", &TGUIConfig::ShowHints),
      Property("DarkTheme", &TGUIConfig::DarkTheme),
      Property("HintsDuration", &TGUIConfig::HintsDuration),
  };
  return properties;
}

const TPropertyList& TBatFileConfig::Properties() const {
  static const TPropertyList properties = {
      Property("IncludeDebug", &TBatFileConfig::IncludeDebug),
      Property("IncludePause", &TBatFileConfig::IncludePause),
  };
  return properties;
}

const TPropertyList& TBehaviourConfig::Properties() const {
  static const TPropertyList properties = {
      Property("ExecCount", &TBehaviourConfig::ExecCount),
      Property("ShowWelcomePage", &TBehaviourConfig::ShowWelcomePage),
      Property("DefaultAppWidth", &TBehaviourConfig::DefaultAppWidth),
      Property("DefaultAppHeight", &TBehaviourConfig::DefaultAppHeight),
      Property("CheckForNewReleasesAtStart", &TBehaviourConfig::CheckForNewReleasesAtStart),
  };
  return properties;
}

const TPropertyList& TRecentFilesConfig::Properties() const {
  static const TPropertyList properties = {
      Property("MaxRecentFiles", &TRecentFilesConfig::MaxRecentFiles),
      Property("RecentOpenedFiles", &TRecentFilesConfig::RecentOpenedFiles),
  };
  return properties;
}

const TPropertyList& TSigningToolsConfig::Properties() const {
  static const TPropertyList properties = {
      Property("SigningTools", &TSigningToolsConfig::SigningTools),
  };
  return properties;
}

const TPropertyList& TAIToolsConfig::Properties() const {
  static const TPropertyList properties = {
      Property("CodeGenerationAITool", &TAIToolsConfig::CodeGenerationAITool),
      Property("ChatConversationAITool", &TAIToolsConfig::ChatConversationAITool),
  };
  return properties;
}

const TPropertyList& TOllamaAIToolConfig::Properties() const {
  static const TPropertyList properties = {
      Property("ApiUrl", &TOllamaAIToolConfig::ApiUrl),
      Property("CodeGenerationModel", &TOllamaAIToolConfig::CodeGenerationModel),
      Property("ChatConversationModel", &TOllamaAIToolConfig::ChatConversationModel),
  };
  return properties;
}

const TPropertyList& TOpenAIToolConfig::Properties() const {
  // A protected property that cannot be protected makes Write return nothing, so SaveConfig throws
  // and no part of the file is written.
  static const TPropertyList properties = {
      ProtectedProperty("ApiKey", &TOpenAIToolConfig::ApiKey),
      Property("CodeGenerationModel", &TOpenAIToolConfig::CodeGenerationModel),
      Property("ChatConversationModel", &TOpenAIToolConfig::ChatConversationModel),
  };
  return properties;
}

const TPropertyList& TFormPosition::Properties() const {
  static const TPropertyList properties = {
      Property("Top", &TFormPosition::Top),     Property("Left", &TFormPosition::Left),
      Property("Width", &TFormPosition::Width), Property("Height", &TFormPosition::Height),
      Property("State", &TFormPosition::State),
  };
  return properties;
}

const TPropertyList& TFormConfig::Properties() const {
  static const TPropertyList properties = {
      Property("Position", &TFormConfig::Position),
  };
  return properties;
}

const TPropertyList& TProgramConfig::Properties() const {
  static const TPropertyList properties = {
      Property("GUI", &TProgramConfig::GUI),
      Property("BatFile", &TProgramConfig::BatFile),
      Property("Behaviour", &TProgramConfig::Behaviour),
      Property("RecentFiles", &TProgramConfig::RecentFiles),
      Property("SigningTools", &TProgramConfig::SigningTools),
      Property("AITools", &TProgramConfig::AITools),
      Property("OllamaAIToolConfig", &TProgramConfig::OllamaAIToolConfig),
      Property("OpenAIToolConfig", &TProgramConfig::OpenAIToolConfig),
      Property("MainForm", &TProgramConfig::MainForm),
      Property("AppBatFileForm", &TProgramConfig::AppBatFileForm),
      Property("NewVersionInfoForm", &TProgramConfig::NewVersionInfoForm),
      Property("NewAppIndexFileForm", &TProgramConfig::NewAppIndexFileForm),
      Property("AddSigningToolForm", &TProgramConfig::AddSigningToolForm),
  };
  return properties;
}

// ---- recent files ----

void TRecentFilesConfig::AddToRecents(const QString& FilePath) {
  // Removing first means an entry differing only in case is replaced, not duplicated. With
  // MaxRecentFiles 2 and [a, B], adding b gives [b, a]. A path whose file does not exist is
  // dropped again by FixRecentFiles.
  RemoveRecent(FilePath);
  RecentOpenedFiles.prepend(FilePath);
  FixRecentFiles();
}

void TRecentFilesConfig::RemoveRecent(const QString& FilePath) {
  // Stops at the first match, so a list holding the same path twice keeps its later copy.
  for (qsizetype i = 0; i < RecentOpenedFiles.size(); ++i)
    if (RecentOpenedFiles[i].compare(FilePath, Qt::CaseInsensitive) == 0) {
      RecentOpenedFiles.removeAt(i);
      return;
    }
}

void TRecentFilesConfig::Clear() { RecentOpenedFiles.clear(); }

void TRecentFilesConfig::FixRecentFiles() {
  // Runs backwards so that removeAt does not shift an unvisited entry into the current index.
  for (qsizetype i = RecentOpenedFiles.size() - 1; i >= 0; --i)
    if (!FileExists(RecentOpenedFiles[i])) RecentOpenedFiles.removeAt(i);
  // A negative MaxRecentFiles, such as -3, bounds the list at 0 and empties it.
  const qsizetype bound = std::max<qint32>(MaxRecentFiles, 0);
  while (RecentOpenedFiles.size() > bound) RecentOpenedFiles.removeLast();
}

// ---- the configuration ----

TProgramConfig::TProgramConfig() {
  const QString path = GetConfigFilePath();
  // With no file, the defaults stand and nothing is set aside.
  if (QFileInfo::exists(path)) {
    QFile file(path);
    // A file that cannot be opened and any result other than Read (NotWellFormed, NoObject,
    // Refused) both count as unread. Read leaves the object untouched in those cases, so the
    // defaults remain.
    const bool read =
        file.open(QIODevice::ReadOnly) &&
        TPersistentXml::Read(file.readAll(), ClassName, *this) == TPersistentXml::TReadResult::Read;
    // The file is closed before KeepAside moves it.
    file.close();
    if (!read) KeepAside(path);
  }
  // Also runs after a good read, so entries whose files vanished since the last run are dropped at
  // start.
  RecentFiles->FixRecentFiles();
}

TProgramConfig::~TProgramConfig() {
  // After DiscardAtEnd, neither ExecCount nor the file changes.
  if (FDiscarded) return;
  // A destructor must not throw, so the TConfigWriteError that SaveConfig can raise is caught and
  // only reported.
  try {
    RecentFiles->FixRecentFiles();
    // Raised before saving so that the stored count includes this run. If the save fails, the
    // increment is lost with the run's other changes.
    ++Behaviour->ExecCount;
    SaveConfig();
  } catch (const std::exception& error) {
    ReportOnStandardError(QString::fromLocal8Bit(error.what()));
  } catch (...) {
    ReportOnStandardError(QStringLiteral("The configuration file could not be written."));
  }
}

void TProgramConfig::SaveConfig() {
  const QString path = GetConfigFilePath();
  // Builds the exception message from the path and the reason given by the failing step.
  const auto failure = [&path](const QString& Reason) {
    return TConfigWriteError(QStringLiteral("The configuration file %1 cannot be written: %2")
                                 .arg(path, Reason)
                                 .toStdString());
  };
  QString error;
  const std::optional<QByteArray> bytes = TPersistentXml::Write(ClassName, *this, &error);
  if (!bytes) throw failure(error);
  // Readable by the user alone, an existing file with wider bits included: signing tool
  // command lines may carry a password.
  Platform::TAtomicWriteOptions options;
  options.Permissions = 0600;
  options.NewFilePermissions = 0600;
  if (!Platform::WriteFileAtomically(path, *bytes, error, options)) throw failure(error);
}

QString TProgramConfig::GetConfigFilePath() {
  // The folder path is joined without a separator, so GetUserConfigDir's result must already end
  // in one.
  return TProgramPaths::GetUserConfigDir() + QStringLiteral("General.xml");
}

}  // namespace Lumetra::Shared
