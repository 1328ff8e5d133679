// The persisted configuration of the designer and the command-line compiler, kept in
// General.xml in the user's Config folder. One instance, ProgramConfig, lives for the whole run
// (see ProgramLifetime.h): it is read when it is made and written when it is destroyed, with the
// run counter raised by one.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <stdexcept>

#include "shared/Persistent.h"

namespace Lumetra::Shared {

class TGUIConfig : public TPersistent {
 public:
  QString Language = QStringLiteral("en-US");  // culture name of the interface language
  bool ShowHints = true;
  bool DarkTheme = false;
  qint32 HintsDuration = 30;  // seconds

  const TPropertyList& Properties() const override;
};

class TBatFileConfig : public TPersistent {
 public:
  bool IncludeDebug = false;
  bool IncludePause = true;

  const TPropertyList& Properties() const override;
};

class TBehaviourConfig : public TPersistent {
 public:
  qint64 ExecCount = 0;  // orderly runs ended so far; 0 on the first run
  bool ShowWelcomePage = true;
  qint32 DefaultAppWidth = 800;
  qint32 DefaultAppHeight = 600;
  bool CheckForNewReleasesAtStart = true;

  const TPropertyList& Properties() const override;
};

class TRecentFilesConfig : public TPersistent {
 public:
  qint32 MaxRecentFiles = 10;
  QStringList RecentOpenedFiles;  // project file paths, most recent first

  // `FilePath` moved (or put) at the top; an entry differing only in letter case is replaced.
  void AddToRecents(const QString& FilePath);
  // Removes the first entry equal to `FilePath` without regard to case.
  void RemoveRecent(const QString& FilePath);
  void Clear();
  // Drops the entries whose file does not exist, then keeps the first MaxRecentFiles (a
  // negative bound counts as 0).
  void FixRecentFiles();

  const TPropertyList& Properties() const override;
};

class TSigningToolsConfig : public TPersistent {
 public:
  QStringList SigningTools;  // one signing tool per line

  const TPropertyList& Properties() const override;
};

class TAIToolsConfig : public TPersistent {
 public:
  QString CodeGenerationAITool = QStringLiteral("Ollama AI");
  QString ChatConversationAITool = QStringLiteral("Ollama AI");

  const TPropertyList& Properties() const override;
};

class TOllamaAIToolConfig : public TPersistent {
 public:
  QString ApiUrl = QStringLiteral("http://127.0.0.1:11434/api/");
  QString CodeGenerationModel = QStringLiteral("gemma3");
  QString ChatConversationModel = QStringLiteral("gemma3");

  const TPropertyList& Properties() const override;
};

class TOpenAIToolConfig : public TPersistent {
 public:
  QString ApiKey;  // plain in memory; protected for the current user in the file
  QString CodeGenerationModel = QStringLiteral("gpt-5-nano");
  QString ChatConversationModel = QStringLiteral("gpt-5-nano");

  const TPropertyList& Properties() const override;
};

class TFormPosition : public TPersistent {
 public:
  qint32 Top = 0;
  qint32 Left = 0;
  qint32 Width = 0;  // 0: nothing stored yet, the window keeps its own placement
  qint32 Height = 0;
  qint32 State = 0;  // 0 normal, 1 minimized, 2 maximized

  const TPropertyList& Properties() const override;
};

class TFormConfig : public TPersistent {
 public:
  const std::unique_ptr<TFormPosition> Position = std::make_unique<TFormPosition>();

  const TPropertyList& Properties() const override;
};

class TMainFormConfig : public TFormConfig {};
class TAppBatFileFormConfig : public TFormConfig {};
class TNewVersionInfoFormConfig : public TFormConfig {};
class TNewAppIndexFileFormConfig : public TFormConfig {};
class TAddSigningToolFormConfig : public TFormConfig {};

// A configuration file that could not be written; the file on disk is then left as it was.
class TConfigWriteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TProgramConfig : public TPersistent {
 public:
  // Sets every default, reads General.xml when it exists, then repairs the recent files. A
  // file that yields nothing (not well-formed, not a configuration, beyond the reader's bounds
  // of nesting and list length, unreadable) is moved aside as General.xml.bad, so the next
  // write does not destroy it.
  TProgramConfig();
  // Repairs the recent files, raises ExecCount by one and writes the file, unless the run was
  // discarded. Never throws: a write failure is reported on standard error and that run's
  // changes are lost.
  ~TProgramConfig() override;

  // This run leaves the file as it is: nothing is written at the end (a start that only handed
  // its command line to the running designer).
  void DiscardAtEnd() { FDiscarded = true; }

  // Writes the whole tree, replacing the file atomically (a crash leaves the old file), with
  // the permission bits 0600 whatever the file had. Throws TConfigWriteError when it cannot.
  void SaveConfig();
  // TProgramPaths::GetUserConfigDir (which creates the folder) + "General.xml".
  static QString GetConfigFilePath();

  const std::unique_ptr<TGUIConfig> GUI = std::make_unique<TGUIConfig>();
  const std::unique_ptr<TBatFileConfig> BatFile = std::make_unique<TBatFileConfig>();
  const std::unique_ptr<TBehaviourConfig> Behaviour = std::make_unique<TBehaviourConfig>();
  const std::unique_ptr<TRecentFilesConfig> RecentFiles = std::make_unique<TRecentFilesConfig>();
  const std::unique_ptr<TSigningToolsConfig> SigningTools = std::make_unique<TSigningToolsConfig>();
  const std::unique_ptr<TAIToolsConfig> AITools = std::make_unique<TAIToolsConfig>();
  const std::unique_ptr<TOllamaAIToolConfig> OllamaAIToolConfig =
      std::make_unique<TOllamaAIToolConfig>();
  const std::unique_ptr<TOpenAIToolConfig> OpenAIToolConfig = std::make_unique<TOpenAIToolConfig>();
  const std::unique_ptr<TMainFormConfig> MainForm = std::make_unique<TMainFormConfig>();
  const std::unique_ptr<TAppBatFileFormConfig> AppBatFileForm =
      std::make_unique<TAppBatFileFormConfig>();
  const std::unique_ptr<TNewVersionInfoFormConfig> NewVersionInfoForm =
      std::make_unique<TNewVersionInfoFormConfig>();
  const std::unique_ptr<TNewAppIndexFileFormConfig> NewAppIndexFileForm =
      std::make_unique<TNewAppIndexFileFormConfig>();
  const std::unique_ptr<TAddSigningToolFormConfig> AddSigningToolForm =
      std::make_unique<TAddSigningToolFormConfig>();

  const TPropertyList& Properties() const override;

 private:
  bool FDiscarded = false;
};

// The configuration of the running program; made and destroyed by the program's lifetime
// (TProgramLifetime), null outside it and in programs that carry no configuration.
extern TProgramConfig* ProgramConfig;

}  // namespace Lumetra::Shared
