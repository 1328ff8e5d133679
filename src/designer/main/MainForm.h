// The designer's main window: the dock site with the program's eight panels (Welcome, Help,
// About, Options and Web Browser as documents; Messages and the two AI panels as tools) and
// the panel of every open app, the commands that open, save and close apps, the layout that
// carries the arrangement from one run to the next, and the start and close of the designer's
// window.
//
// At its first show the window makes the documentation docks and the open-apps list, applies
// the design layout and then the user's layout file (ProgramLayout.xml in the user's Config
// folder), and opens a project named on the command line. From then on it takes files dropped
// on it and opens the project files among them. Closing asks the open apps first, then hides
// the panels that always start hidden and saves the layout.
#pragma once

#include <functional>

#include <QDateTime>
#include <QMainWindow>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <memory>

class QTimer;

namespace Lumetra::Platform {
class TAppInstances;
}

namespace Lumetra::Designer {

class TAppCompileRoad;
class TAppsModule;
class THighlightersModule;
class TDockPanel;
class TDockSite;
class TFileCatcher;
class TMainActionsManager;

class TMainForm : public QMainWindow {
  Q_OBJECT

 public:
  // `Arguments`: the program's arguments (without the program itself).
  explicit TMainForm(const QStringList& Arguments = {}, QWidget* Parent = nullptr);
  ~TMainForm() override;

  TDockSite* const DockSite;
  TDockPanel* const ProgramWelcomeDockPanel;
  TDockPanel* const ProgramHelpDockPanel;
  TDockPanel* const ProgramAboutDockPanel;
  TDockPanel* const ProgramOptionsDockPanel;
  TDockPanel* const ProgramWebBrowserDockPanel;
  TDockPanel* const ProgramMessagesDockPanel;
  TDockPanel* const ProgramAICodGenDockPanel;
  TDockPanel* const ProgramAIChatConvDockPanel;

  // Every command of the window, its menu bar, tool bar and tabs pop-up.
  TMainActionsManager* const MainActionsManager;
  // The designer's single instance, set by the program (none in tests).
  Platform::TAppInstances* JvAppInstances = nullptr;

  // The program's eight panels, in the order of their table.
  QList<TDockPanel*> ProgramPanels() const;
  // The layout file: TProgramPaths::GetUserConfigDir + "ProgramLayout.xml".
  static QString ProgramLayoutFilePath();

  bool DockingMainPanel() const { return FDockingMainPanel; }
  // True while the current app compiles (then the window does not close).
  bool IsCompiling() const { return FIsCompiling; }
  TAppCompileRoad* CompileRoad() const { return FCompileRoad; }

  // The window as designed: its frame's corner at 20,20 and a client area of 1427 x 903 (fitted
  // into the screen's free area, see PlaceForm).
  static constexpr QPoint DesignedPosition{20, 20};
  static constexpr QSize DesignedClientSize{1427, 903};

  // The most project files one drop opens; the others of the drop are left alone.
  static constexpr int MaxDroppedApps = 100;

  // After the program options are stored: the welcome page is shown anew.
  void UpdateProgramOptionsAfterSave();
  // Lists the recent files anew under the Recents items of the menu bar and the tool bar.
  void UpdateRecentFilesToolbarItems();

  // Runs a command on the open apps; a project file that cannot be read or written is shown as
  // an error (and the command's work stops there). Returns whether the command ran through.
  bool RunAppCommand(const std::function<void()>& Command);

 public slots:
  // Compiles the current app; one never saved is saved first (nothing happens when that is
  // cancelled), one saved before is compiled as it was last saved.
  void CompileAppActionExecute();
  // The program options shown at their signing tools, as an app's options ask for them.
  void ShowSigningToolsOptions();
  // A later start's command line: the window comes to the front and the first entry, whatever
  // its extension, is opened.
  void JvAppInstancesCmdLineReceived(const QStringList& Arguments);

 protected:
  void showEvent(QShowEvent* Event) override;
  void closeEvent(QCloseEvent* Event) override;
  // Files dropped on the window (it takes drops from its first show on).
  void dragEnterEvent(QDragEnterEvent* Event) override;
  void dropEvent(QDropEvent* Event) override;

 private:
  TDockPanel* NewPanel(const char* Name, const QString& Caption, int ImageIndex, bool Document);
  void SetDesignLayout();
  void FormShow();
  void CreateDockForms();
  void LoadProgramLayout();
  void ApplyWelcomePageRule();
  void HookDockEvents();
  // Whether the first argument names a project to open once the window is on screen.
  bool HasCommandLineApp() const;
  void OpenCommandLineApp();
  void OpenArgumentApp(const QString& Argument);
  bool FormCloseQuery();
  void FormClose();
  void UpdateActions();
  void SetUpCompileAppAction();
  // Enabled while there is a current app and no compile runs.
  void CompileAppActionUpdate();
  // The current app's compile; an error that stops it is shown. Returns whether it succeeded.
  bool CompileCurrentApp();
  void ReloadWelcomePage();

  // --- Start-up and close ---
  // The light or the dark look of the configuration, with its dock lock.
  void ApplyProgramStyle();
  // The window's saved place and state when it has one, else its designed place; given before
  // the window exists, so that the window manager puts the frame there at once.
  void RestoreWindowPosition();
  void SaveWindowPosition();
  void ShowRandomGreeting();
  // The start-up release check: asked for 3 s after the first show unless the mouse moves
  // sideways over the dock site before (DockSiteMouseMove, told by FMouseWatch).
  void StartVersionTimer();
  void DockSiteMouseMove(int X);
  void VersionTimerTimer();
  // After a change of look in the program options: the offer to restart now.
  void OfferRestartForStyle();

  // Opens the project files of a drop, at most MaxDroppedApps of them, in drop order; a drop
  // without any tells which files the window takes.
  void DropFiles(const TFileCatcher& Catcher);

  bool DockSiteGetSiteInfo(TDockPanel* Client) const;
  QString DockManagerGetCompId(QObject* Component) const;
  QObject* DockManagerGetComp(const QString& Id) const;

  QStringList FArguments;
  std::unique_ptr<THighlightersModule> FHighlightersModule;
  std::unique_ptr<TAppsModule> FAppsModule;
  bool FIsCompiling = false;
  TAppCompileRoad* FCompileRoad = nullptr;
  bool FDockingMainPanel = false;
  bool FShown = false;
  // The welcome page's browser waits for the project named on the command line.
  bool FWelcomeAfterCommandLineApp = false;
  bool FClosed = false;
  QDateTime FStartTime;
  QDateTime FEndTime;
  // The first mouse X seen over the dock site after the start; -1 until one is seen.
  int FFirstMouseXMovement = -1;
  QTimer* const VersionTimer;
  // Reads where the mouse is while the version timer runs: a window only hears of moves over
  // its widgets that track the mouse.
  QTimer* const FMouseWatch;
};

// The designer's main window, set while it exists.
extern TMainForm* MainForm;

}  // namespace Lumetra::Designer
