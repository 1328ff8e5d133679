#include "designer/main/MainForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <exception>
#include <optional>
#include <utility>

#include "BuildSettings.h"
#include "ai/tools/AITools.h"
#include "designer/ai/ProgramAIChatConvDockForm.h"
#include "designer/ai/ProgramAICodGenDockForm.h"
#include "designer/docking/DockPanel.h"
#include "designer/docking/DockSite.h"
#include "designer/editor/HighlightersModule.h"
#include "designer/help/ProgramAboutDockForm.h"
#include "designer/help/ProgramHelpDockForm.h"
#include "designer/help/ProgramWebBrowserDockForm.h"
#include "designer/help/ProgramWelcomeDockForm.h"
#include "designer/main/AppCompileRoad.h"
#include "designer/main/DesignerTestHook.h"
#include "designer/main/FileCatcher.h"
#include "designer/main/MainActionsManager.h"
#include "designer/main/ProgramMessagesDockForm.h"
#include "designer/main/ProgramOptionsDockForm.h"
#include "designer/project/AppMainDockForm.h"
#include "designer/project/AppModule.h"
#include "designer/project/AppOptionsDockForm.h"
#include "designer/project/AppsModule.h"
#include "designer/release/NewVersionInfoForm.h"
#include "designer/release/ProgramServerUtils.h"
#include "designer/widgets/FormPosition.h"
#include "platform/dialogs/MessageDialogs.h"
#include "platform/instance/AppInstances.h"
#include "platform/styles/StyleManager.h"
#include "shared/MessageDialog.h"
#include "shared/MessageError.h"
#include "shared/ProgramConfig.h"
#include "shared/ProgramPaths.h"
#include "shared/ProjectFile.h"
#include "shared/Translator.h"

namespace Lumetra::Designer {

TMainForm* MainForm = nullptr;

namespace {

const QString LayoutFileName = QStringLiteral("ProgramLayout.xml");
// The window's texts are translated before its members exist: the translator is the file's own
// (constant, so it is ready before any code runs).
constexpr Shared::TTranslator Translator;

// The looks the configuration chooses between.
const QString LightStyleName = QStringLiteral("Windows");
const QString DarkStyleName = QStringLiteral("Windows10 SlateGray");
constexpr int VersionTimerInterval = 3000;
constexpr int MouseWatchInterval = 50;

}  // namespace

TMainForm::TMainForm(const QStringList& Arguments, QWidget* Parent)
    : QMainWindow(Parent),
      DockSite(new TDockSite(this)),
      ProgramWelcomeDockPanel(
          NewPanel("ProgramWelcomeDockPanel", Translator.T("Welcome Page"), 33, true)),
      ProgramHelpDockPanel(
          NewPanel("ProgramHelpDockPanel", Translator.T("Program Help"), 27, true)),
      ProgramAboutDockPanel(
          NewPanel("ProgramAboutDockPanel", Translator.T("About Ostrand Lumetra"), 45, true)),
      ProgramOptionsDockPanel(
          NewPanel("ProgramOptionsDockPanel", Translator.T("Program Options"), 36, true)),
      ProgramWebBrowserDockPanel(
          NewPanel("ProgramWebBrowserDockPanel", Translator.T("Web Browser"), 41, true)),
      ProgramMessagesDockPanel(
          NewPanel("ProgramMessagesDockPanel", Translator.T("Messages"), 24, false)),
      ProgramAICodGenDockPanel(NewPanel("ProgramAICodGenDockPanel",
                                        Translator.T("AI tool - Code generation"), 64, false)),
      ProgramAIChatConvDockPanel(NewPanel("ProgramAIChatConvDockPanel",
                                          Translator.T("AI tool - Chat conversation"), 64, false)),
      MainActionsManager(new TMainActionsManager(*this)),
      FArguments(Arguments),
      FStartTime(QDateTime::currentDateTime()),
      VersionTimer(new QTimer(this)),
      FMouseWatch(new QTimer(this)) {
  MainForm = this;
  setObjectName(QStringLiteral("MainForm"));
  RestoreWindowPosition();

  SetUpCompileAppAction();

  DockSite->setObjectName(QStringLiteral("DockSite"));
  setCentralWidget(DockSite);
  DockSite->OnGetSiteInfo = [this](TDockPanel* Client) { return DockSiteGetSiteInfo(Client); };
  DockSite->OnAttachFloatingSite = [this] { return FDockingMainPanel; };
  DockSite->OnGetCompId = [this](QObject* Component) { return DockManagerGetCompId(Component); };
  DockSite->OnGetComp = [this](const QString& Id) { return DockManagerGetComp(Id); };
  for (TDockPanel* panel : ProgramPanels()) DockSite->AddPanel(panel);
  SetDesignLayout();
  ApplyProgramStyle();
  VersionTimer->setObjectName(QStringLiteral("VersionTimer"));
  VersionTimer->setInterval(VersionTimerInterval);
  connect(VersionTimer, &QTimer::timeout, this, &TMainForm::VersionTimerTimer);
  FMouseWatch->setInterval(MouseWatchInterval);
  connect(FMouseWatch, &QTimer::timeout, this, [this] {
    const QPoint point = DockSite->mapFromGlobal(QCursor::pos());
    if (DockSite->rect().contains(point)) DockSiteMouseMove(point.x());
  });

  FHighlightersModule = std::make_unique<THighlightersModule>();
  ProgramMessagesDockForm = new TProgramMessagesDockForm(ProgramMessagesDockPanel->Content());
  ProgramMessagesDockForm->setVisible(true);
  ProgramMessagesDockForm->Info(Translator.T("Program starts at %s"),
                                {TAppCompileRoad::TimeText(FStartTime.time())});
  setWindowTitle(Translator.T("Ostrand Lumetra %s",
                              {QString::fromUtf8(Shared::BuildSettings::ProductVersion)}));
  UpdateActions();
}

TMainForm::~TMainForm() {
  // The apps' panels live in the dock site: the apps go first.
  FAppsModule.reset();
  AppsModule = nullptr;
  ProgramMessagesDockForm = nullptr;
  ProgramHelpDockForm = nullptr;
  ProgramAboutDockForm = nullptr;
  ProgramWelcomeDockForm = nullptr;
  ProgramWebBrowserDockForm = nullptr;
  ProgramAICodGenDockForm = nullptr;
  ProgramAIChatConvDockForm = nullptr;
  // A window that never closed (a test's) still leaves no AI tool object behind.
  Ai::FreeAITools();
  if (MainForm == this) MainForm = nullptr;
}

TDockPanel* TMainForm::NewPanel(const char* Name, const QString& Caption, int ImageIndex,
                                bool Document) {
  auto* panel = new TDockPanel(QString::fromLatin1(Name), this);
  panel->SetCaption(Caption);
  panel->SetImageIndex(ImageIndex);
  panel->SetClientKind(Document ? TDockClientKind::Document : TDockClientKind::Tool);
  TDockPanelButtons buttons = TDockPanelButton::Maximize | TDockPanelButton::Close;
  if (!Document) buttons |= TDockPanelButton::Pin;
  panel->SetButtons(buttons);
  return panel;
}

QList<TDockPanel*> TMainForm::ProgramPanels() const {
  return {ProgramWelcomeDockPanel,  ProgramHelpDockPanel,       ProgramAboutDockPanel,
          ProgramOptionsDockPanel,  ProgramWebBrowserDockPanel, ProgramMessagesDockPanel,
          ProgramAICodGenDockPanel, ProgramAIChatConvDockPanel};
}

QString TMainForm::ProgramLayoutFilePath() {
  return Shared::TProgramPaths::GetUserConfigDir() + LayoutFileName;
}

// The documents as tabs above the messages, the two AI panels hidden on the right.
void TMainForm::SetDesignLayout() {
  auto panel = [](const TDockPanel* Panel, bool Visible, int Size = 0, bool AutoHide = false) {
    return TDockZone::OfPanel(Panel->objectName(), Visible, Size, AutoHide);
  };
  TDockZone documents =
      TDockZone::Of(TDockZoneKind::Tabs,
                    {panel(ProgramHelpDockPanel, false), panel(ProgramAboutDockPanel, false),
                     panel(ProgramWebBrowserDockPanel, false),
                     panel(ProgramOptionsDockPanel, false), panel(ProgramWelcomeDockPanel, true)},
                    815);
  documents.ActiveTab = 4;
  documents.IsSpace = true;
  const TDockZone left = TDockZone::Of(
      TDockZoneKind::Vertical, {documents, panel(ProgramMessagesDockPanel, true, 161, true)}, 1415);
  DockSite->SetDesignLayout({TDockZone::Of(
      TDockZoneKind::Horizontal, {left, panel(ProgramAIChatConvDockPanel, false, 535, true),
                                  panel(ProgramAICodGenDockPanel, false, 535, true)})});
  DockSite->ApplyDesignLayout();
}

// --- First show ---

void TMainForm::showEvent(QShowEvent* Event) {
  QMainWindow::showEvent(Event);
  if (FShown) return;
  FShown = true;
  FormShow();
}

void TMainForm::FormShow() {
  // The AI docks use the tool objects from their creation on.
  if (Shared::ProgramConfig) Ai::CreateAITools(*Shared::ProgramConfig);
  CreateDockForms();
  FAppsModule = std::make_unique<TAppsModule>(DockSite);
  AppsModule = FAppsModule.get();
  // The app commands act on the current app, which follows the panel the user works in.
  MainActionsManager->WatchShownParts(*FAppsModule);
  FAppsModule->OnManageSigningTools = [this] { ShowSigningToolsOptions(); };
  connect(DockSite, &TDockSite::PanelFloated, this, [this] { UpdateActions(); });
  // Files dropped on the window are taken from now on.
  setAcceptDrops(true);
  FEndTime = QDateTime::currentDateTime();
  ProgramMessagesDockForm->Info(Translator.T("Program started. Elapsed time: %s"),
                                {TAppCompileRoad::ElapsedText(FStartTime.msecsTo(FEndTime))});
  DockSite->ApplyDesignLayout();
  LoadProgramLayout();
  ApplyWelcomePageRule();
  ShowRandomGreeting();
  HookDockEvents();
  UpdateRecentFilesToolbarItems();
  UpdateActions();
  TDesignerTestHook::Start(this);
  // A project named first on the command line opens once the window is on screen; that run
  // makes no release check.
  if (HasCommandLineApp()) {
    QTimer::singleShot(1, this, &TMainForm::OpenCommandLineApp);
    return;
  }
  if (Shared::ProgramConfig && Shared::ProgramConfig->Behaviour->CheckForNewReleasesAtStart)
    StartVersionTimer();
}

void TMainForm::CreateDockForms() {
  ProgramHelpDockForm = new TProgramHelpDockForm(ProgramHelpDockPanel->Content());
  ProgramAboutDockForm = new TProgramAboutDockForm(ProgramAboutDockPanel->Content());
  new TProgramOptionsDockForm(ProgramOptionsDockPanel->Content());
  ProgramWelcomeDockForm = new TProgramWelcomeDockForm(ProgramWelcomeDockPanel->Content());
  ProgramWebBrowserDockForm = new TProgramWebBrowserDockForm(ProgramWebBrowserDockPanel->Content());
  ProgramAICodGenDockForm = new TProgramAICodGenDockForm(ProgramAICodGenDockPanel->Content());
  ProgramAIChatConvDockForm = new TProgramAIChatConvDockForm(ProgramAIChatConvDockPanel->Content());
  for (QWidget* form : std::initializer_list<QWidget*>{
           ProgramHelpDockForm, ProgramAboutDockForm, ProgramOptionsDockForm,
           ProgramWelcomeDockForm, ProgramWebBrowserDockForm, ProgramAICodGenDockForm,
           ProgramAIChatConvDockForm})
    form->setVisible(true);
  // Entering a program panel leaves no app current; the help and the messages serve the app
  // the user was at.
  for (TDockPanel* panel : ProgramPanels()) {
    if (panel == ProgramHelpDockPanel || panel == ProgramMessagesDockPanel) continue;
    panel->OnEnter = [] {
      if (AppsModule) AppsModule->SetCurrentApp(nullptr);
    };
  }
}

void TMainForm::LoadProgramLayout() {
  const QString path = ProgramLayoutFilePath();
  if (!QFileInfo::exists(path)) return;
  QString error;
  QString stateProblem;
  if (!DockSite->LoadFromFile(path, error, &stateProblem))
    ProgramMessagesDockForm->Info(
        Translator.T("The layout file %s could not be read (%s); the program "
                     "starts with its own layout."),
        {path, error});
  else if (!stateProblem.isEmpty())
    ProgramMessagesDockForm->Info(
        Translator.T("The window state in the layout file %s could not be used "
                     "(%s); the panels are placed as its zones say."),
        {path, stateProblem});
}

void TMainForm::ApplyWelcomePageRule() {
  const bool configured =
      Shared::ProgramConfig && Shared::ProgramConfig->Behaviour->ShowWelcomePage;
  if (!configured && !ProgramWelcomeDockPanel->IsShowing()) return;
  ProgramWelcomeDockPanel->ShowPanel();
  ProgramWelcomeDockForm->BrowserForm()->SetStartPageURL(
      Shared::TProgramPaths::GetWelcomeIndexHtml());
  // A project named on the command line has its preview made first: the welcome page follows
  // once the project is open, and only when it still shows (the project's panel is put in
  // front of it).
  if (HasCommandLineApp()) {
    FWelcomeAfterCommandLineApp = true;
    return;
  }
  ProgramWelcomeDockForm->BrowserForm()->InitializeBrowser();
}

// The program panels but the web browser tell the window while they are dragged, so that
// their floating windows stay the window's.
void TMainForm::HookDockEvents() {
  for (TDockPanel* panel : ProgramPanels()) {
    if (panel == ProgramWebBrowserDockPanel) continue;
    panel->OnStartDock = [this] { FDockingMainPanel = true; };
    panel->OnEndDock = [this] { FDockingMainPanel = false; };
  }
}

bool TMainForm::HasCommandLineApp() const {
  return !FArguments.isEmpty() && Shared::TProjectFile::IsProjectFileName(FArguments.first());
}

void TMainForm::OpenCommandLineApp() {
  OpenArgumentApp(FArguments.first());
  if (std::exchange(FWelcomeAfterCommandLineApp, false) && ProgramWelcomeDockForm)
    ProgramWelcomeDockForm->InitializeBrowserWhenShown();
}

void TMainForm::JvAppInstancesCmdLineReceived(const QStringList& Arguments) {
  setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
  raise();
  activateWindow();
  if (!Arguments.isEmpty()) OpenArgumentApp(Arguments.first());
}

void TMainForm::OpenArgumentApp(const QString& Argument) {
  RunAppCommand([&Argument] { AppsModule->OpenApp(Argument); });
  UpdateActions();
  TDesignerTestHook::StateChanged();
}

bool TMainForm::RunAppCommand(const std::function<void()>& Command) {
  if (!AppsModule) return true;
  try {
    Command();
    return true;
  } catch (const TAppFileError& Error) {
    AppsModule->ShowError(Error.Message());
  }
  return false;
}

// --- Docking ---

bool TMainForm::DockSiteGetSiteInfo(TDockPanel* Client) const {
  if (ProgramPanels().contains(Client)) return true;
  if (AppsModule && AppsModule->IsAppDockPanel(Client)) return true;
  // An app's panel is docked while the app is being made, before the list holds it: a panel
  // of no site and with no name.
  return Client && !Client->parentWidget() && Client->objectName().isEmpty();
}

QString TMainForm::DockManagerGetCompId(QObject* Component) const {
  auto* panel = qobject_cast<TDockPanel*>(Component);
  return panel && ProgramPanels().contains(panel) ? panel->objectName() : QString();
}

QObject* TMainForm::DockManagerGetComp(const QString& Id) const {
  for (TDockPanel* panel : ProgramPanels())
    if (!Id.isEmpty() && panel->objectName() == Id) return panel;
  return nullptr;
}

// --- The apps ---

void TMainForm::ShowSigningToolsOptions() {
  ProgramOptionsDockPanel->Activate();
  if (!ProgramOptionsDockForm) return;
  ProgramOptionsDockForm->TreeView->setCurrentItem(
      ProgramOptionsDockForm->NodeAt(TProgramOptionsDockForm::SigningToolsPosition));
  ProgramOptionsDockForm->TreeView->setFocus();
  ProgramOptionsDockForm->SetOptionTab();
  UpdateActions();
}

void TMainForm::UpdateActions() { MainActionsManager->UpdateActions(); }

void TMainForm::UpdateRecentFilesToolbarItems() {
  MainActionsManager->UpdateRecentFilesToolbarItems();
}

// --- The compile ---

void TMainForm::SetUpCompileAppAction() {
  FCompileRoad = new TAppCompileRoad(this, FIsCompiling);
  FCompileRoad->OnShowMessages = [this] { ProgramMessagesDockPanel->ShowPanel(); };
  FCompileRoad->OnCompilingChanged = [this] { UpdateActions(); };
}

void TMainForm::CompileAppActionUpdate() { UpdateActions(); }

void TMainForm::CompileAppActionExecute() {
  CompileAppActionUpdate();
  if (!MainActionsManager->CompileAppAction->isEnabled()) return;
  TAppModule* app = AppsModule->CurrentApp();
  if (app->FilePath().isEmpty()) {
    bool saved = false;
    if (!RunAppCommand([app, &saved] { saved = app->Save(); }) || !saved) return;
  }
  CompileCurrentApp();
}

bool TMainForm::CompileCurrentApp() {
  TAppModule* app = AppsModule ? AppsModule->CurrentApp() : nullptr;
  if (!app) return false;
  // An error that stops the compile (a project file that cannot be read, an archive that
  // cannot be written) is shown once the compile has let go of everything.
  try {
    return FCompileRoad->CompileCurrentApp(*app);
  } catch (const Shared::TMessageError& Error) {
    AppsModule->ShowError(Error.Message());
  } catch (const std::exception& Error) {
    AppsModule->ShowError(QString::fromUtf8(Error.what()));
  }
  return false;
}

// --- The program options ---

void TMainForm::UpdateProgramOptionsAfterSave() {
  ReloadWelcomePage();
  OfferRestartForStyle();
}

// The welcome page anew: in its browser when that exists, else as its start page, with the
// browser then created.
void TMainForm::ReloadWelcomePage() {
  if (ProgramWelcomeDockForm) ProgramWelcomeDockForm->GoHomeActionExecute();
}

// --- Close ---

void TMainForm::closeEvent(QCloseEvent* Event) {
  if (!FormCloseQuery()) {
    Event->ignore();
    return;
  }
  FormClose();
  Event->accept();
}

bool TMainForm::FormCloseQuery() {
  // The compile still writes into the messages and uses the apps that closing frees: the
  // window stays, and the compile's dialog comes forward, where it can be cancelled.
  if (FIsCompiling) {
    FCompileRoad->BringProgressForward();
    return false;
  }
  // A running AI request keeps the window open, without a word.
  if (Ai::AIToolsRunning()) return false;
  // A project that could not be written keeps the window open, with its app.
  bool canClose = true;
  const bool ranThrough = RunAppCommand([&canClose] { canClose = AppsModule->CloseAll(); });
  return ranThrough && canClose;
}

void TMainForm::FormClose() {
  if (FClosed) return;
  FClosed = true;
  SaveWindowPosition();
  VersionTimer->stop();
  FMouseWatch->stop();
  // These panels start hidden in every run; the welcome page and the messages come back as
  // the user left them.
  for (TDockPanel* panel :
       {ProgramHelpDockPanel, ProgramAboutDockPanel, ProgramOptionsDockPanel,
        ProgramWebBrowserDockPanel, ProgramAICodGenDockPanel, ProgramAIChatConvDockPanel})
    panel->ClosePanel();
  QString error;
  if (!DockSite->SaveToFile(ProgramLayoutFilePath(), error))
    qWarning("The layout could not be saved to %s: %s", qPrintable(ProgramLayoutFilePath()),
             qPrintable(error));
  TDesignerTestHook::Stop();
  Ai::FreeAITools();
}

// --- Start-up ---

void TMainForm::ApplyProgramStyle() {
  const bool dark = Shared::ProgramConfig && Shared::ProgramConfig->GUI->DarkTheme;
  // The dark look keeps every panel in the window.
  DockSite->SetUndockLocked(dark);
  Platform::TStyleManager::TrySetStyle(dark ? DarkStyleName : LightStyleName, true);
}

void TMainForm::RestoreWindowPosition() {
  if (!Shared::ProgramConfig || Shared::ProgramConfig->MainForm->Position->Width == 0) {
    PlaceForm(*this, DesignedPosition, DesignedClientSize);
    return;
  }
  RestoreFormPosition(*this, *Shared::ProgramConfig->MainForm->Position);
}

void TMainForm::SaveWindowPosition() {
  if (Shared::ProgramConfig) StoreFormPosition(*this, *Shared::ProgramConfig->MainForm->Position);
}

void TMainForm::ShowRandomGreeting() {
  static const char* const Greetings[] = {"Welcome to Ostrand Lumetra!",
                                          "Enjoy your development session!",
                                          "Thanks for creating with Ostrand!"};
  const int chosen = static_cast<int>(QRandomGenerator::global()->bounded(3));
  ProgramMessagesDockForm->Info(Translator.T(Greetings[chosen]));
}

void TMainForm::StartVersionTimer() {
  FFirstMouseXMovement = -1;
  VersionTimer->start();
  FMouseWatch->start();
}

void TMainForm::DockSiteMouseMove(int X) {
  if (FFirstMouseXMovement == -1 || FFirstMouseXMovement == X) {
    FFirstMouseXMovement = X;
    return;
  }
  // A sideways move: the user is at work, and this run asks the server nothing.
  VersionTimer->stop();
  FMouseWatch->stop();
}

void TMainForm::VersionTimerTimer() {
  VersionTimer->stop();
  FMouseWatch->stop();
  if (!ProgramMessagesDockForm) return;
  TProgramServerUtils::CheckAtStart(
      this,
      [](const QString& Line) {
        if (ProgramMessagesDockForm) ProgramMessagesDockForm->Info(Line);
      },
      [this] { ShowNewReleaseDialog(this); });
}

// --- The look ---

void TMainForm::OfferRestartForStyle() {
  if (!ProgramOptionsDockForm) return;
  const QString active = Platform::TStyleManager::ActiveStyleName();
  const bool changed =
      (active == LightStyleName && ProgramOptionsDockForm->DarkThemeRadioButton->isChecked()) ||
      (active == DarkStyleName && ProgramOptionsDockForm->LightThemeRadioButton->isChecked());
  if (!changed) return;
  if (Platform::MessageDialogs().ShowMessage(
          Translator.T("The interface option theme require to restart the program, do you want "
                       "to restart now?"),
          Platform::ProgramTitle(), Platform::TMessageKind::Confirmation,
          Platform::TMessageButton::Yes | Platform::TMessageButton::No) !=
      Platform::TMessageButton::Yes)
    return;
  if (!close()) return;
  // The new designer starts once this one has written its files and given up the instance.
  if (JvAppInstances) JvAppInstances->StartAfterRelease(QCoreApplication::applicationFilePath());
}

// --- Dropped files ---

namespace {

// Takes a drag or a drop that brings files of this machine, as a copy (the source keeps its
// files); none when it brings no such files.
std::optional<TFileCatcher> TakeFiles(QDropEvent& Event) {
  if (!Event.mimeData() || !(Event.possibleActions() & Qt::CopyAction)) return std::nullopt;
  TFileCatcher catcher(*Event.mimeData(), Event.position().toPoint());
  if (catcher.FileCount() == 0) return std::nullopt;
  Event.setDropAction(Qt::CopyAction);
  Event.accept();
  return catcher;
}

}  // namespace

// Any drag of files is taken; which of them the window opens is told once they are dropped.
void TMainForm::dragEnterEvent(QDragEnterEvent* Event) { TakeFiles(*Event); }

void TMainForm::dropEvent(QDropEvent* Event) {
  QMainWindow::dropEvent(Event);
  std::optional<TFileCatcher> catcher = TakeFiles(*Event);
  if (!catcher) return;
  // The drop ends here; its files are opened once the source has been answered, so that a box
  // shown meanwhile does not keep the source waiting.
  QTimer::singleShot(0, this, [this, files = std::move(*catcher)] { DropFiles(files); });
}

void TMainForm::DropFiles(const TFileCatcher& Catcher) {
  QStringList files;
  for (int i = 0; i < Catcher.FileCount() && files.size() < MaxDroppedApps; ++i) {
    if (Shared::TProjectFile::IsProjectFileName(Catcher.GetFile(i))) files << Catcher.GetFile(i);
  }
  if (files.isEmpty()) {
    // The second line names the ending as the program knows it, untranslated.
    Platform::MessageDialogs().ShowMessage(
        Translator.T("You drop here unsupported files!") + QStringLiteral("\n\n") +
            QStringLiteral("We can handle \"%1\" files")
                .arg(Shared::TProjectFile::FileNameOf(QString())),
        Shared::TMessageDialog(Translator).Title(Shared::TMsgDlgType::Information),
        Platform::TMessageKind::Information, Platform::TMessageButton::Ok);
    return;
  }
  // A project that cannot be opened shows its error, and the files after it stay unopened.
  RunAppCommand([&files] {
    for (const QString& file : files) AppsModule->OpenApp(file);
  });
  UpdateActions();
  TDesignerTestHook::StateChanged();
}

}  // namespace Lumetra::Designer

// The meta-object code of this header is compiled with this file.
#include "moc_MainForm.cpp"
