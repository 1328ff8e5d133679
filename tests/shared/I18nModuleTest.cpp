/*
 * Tests the localisation module: how it picks its language at start from the configuration or from
 * the language the installation left in the registry, where it finds its catalog, and the
 * translated message box and input prompt it builds. Each test gets a fresh program folder holding
 * a small catalog, and builds the global ProgramConfig and I18nModule through StartModule, ending
 * them module first. Modal runs are replaced through TLocalizedDialog::SetRunner, so the dialogs
 * can be inspected and answered without a person. The last tests run the module inside the program
 * lifetimes and inside a separate console program.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>
#include <optional>

#include "platform/registry/Registry.h"
#include "shared/I18nModule.h"
#include "shared/ProgramConfig.h"
#include "shared/ProgramLifetime.h"
#include "shared/ProgramPaths.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"

using namespace Lumetra::Shared;
using Lumetra::Platform::Registry;
using Lumetra::Tests::NewTempDir;
using Lumetra::Tests::ReadFileBytes;
using Lumetra::Tests::RunProgram;
using Lumetra::Tests::WriteFileBytes;

namespace {

// The key the installation writes its language under; the cases delete its parent key first, so no
// value carries over from one case to the next.
const QString OptionsKey = QStringLiteral("Software\\Ostrand\\Lumetra\\Options");

// One section per culture, with "English = translation" lines. Spanish covers every button caption
// and dialog title the tests check, while German has only "Success.", so any other German text
// comes back in English.
const QByteArray TestCatalog =
    "[es-ES]\n"
    "Yes = Sí\nNo = No\nOK = Aceptar\nCancel = Cancelar\nAbort = Anular\nRetry = Reintentar\n"
    "Ignore = Omitir\nAll = Todo\nNo to All = No a todo\nYes to All = Sí a todo\nHelp = Ayuda\n"
    "Close = Cerrar\nConfirmation = Confirmación\nError = Error (es)\nInformation = Información\n"
    "Warning = Advertencia\nSuccess. = Éxito.\n"
    "[de-DE]\n"
    "Success. = Erfolgreich.\n";

// A program folder with the test catalog (or without one), and the program's configuration.
class I18nModuleTest : public ::testing::Test {
 protected:
  // A new folder per test keeps the catalog and the configuration file of one test away from every
  // other test.
  void SetUp() override {
    FProgramDir = NewTempDir(QStringLiteral("program"));
    TProgramPaths::SetProgramDirPath(FProgramDir);
    // The catalog goes under I18n/ in the program folder, which is the path the URI checks expect.
    WriteFileBytes(FProgramDir + QStringLiteral("I18n/Lumetra.i18n"), TestCatalog);
  }
  void TearDown() override {
    // Ends the run before the program folder path is cleared, so the configuration is written
    // while that path still points at this test's folder.
    EndModule();
    TProgramPaths::SetProgramDirPath(QString());
  }

  // Starts a run: the configuration as the file holds it (with `ExecCount` and `Language` when
  // given, as an earlier run left them), then the module.
  void StartModule(std::optional<qint64> ExecCount = std::nullopt,
                   std::optional<QString> Language = std::nullopt) {
    // Ending any earlier run first makes a second StartModule act like a program exit and a new
    // start: the configuration is written, then read again.
    EndModule();
    // The configuration must exist before the module is built, because the module reads
    // GUI.Language and may set it (the first run with an installation language stores es-ES in
    // it).
    ProgramConfig = new TProgramConfig();
    // The overrides are set after the file is read, so they replace what the file held.
    if (ExecCount) ProgramConfig->Behaviour->ExecCount = *ExecCount;
    if (Language) ProgramConfig->GUI->Language = *Language;
    I18nModule = new TI18nModule();
  }
  void EndModule() {
    // The module goes before the configuration, the reverse of creation; both pointers are nulled
    // so a second EndModule, as in TearDown after a test that already ended the run, deletes
    // nothing twice.
    delete I18nModule;
    I18nModule = nullptr;
    delete ProgramConfig;  // writes the configuration
    ProgramConfig = nullptr;
  }

  QString FProgramDir;
};

// The registry counts only on the first run (ExecCount 0) and only when it has a non-empty value.
// Example: ExecCount 0, registry es-ES, configured en-US gives es-ES; the same with ExecCount 1
// and de-DE configured keeps de-DE.
TEST_F(I18nModuleTest, StartsInTheConfiguredOrTheInstallationLanguage) {
  struct TCase {
    const char* Name;
    qint64 ExecCount;
    // An empty QString, by contrast, writes the value with empty text.
    std::optional<QString> SetupLanguage;  // nullopt: no registry key at all
    QString Configured;
    QString Language;  // GUI.Language after the start
    QString Culture;
    QString Success;  // "Success." translated
  };
  const TCase cases[] = {
      {"first run with the installation's language", 0, QStringLiteral("es-ES"),
       QStringLiteral("en-US"), QStringLiteral("es-ES"), QStringLiteral("es-ES"),
       QStringLiteral("Éxito.")},
      {"a later run ignores the registry", 1, QStringLiteral("es-ES"), QStringLiteral("de-DE"),
       QStringLiteral("de-DE"), QStringLiteral("de-DE"), QStringLiteral("Erfolgreich.")},
      {"first run without the key", 0, std::nullopt, QStringLiteral("de-DE"),
       QStringLiteral("de-DE"), QStringLiteral("de-DE"), QStringLiteral("Erfolgreich.")},
      {"first run with an empty value", 0, QString(), QStringLiteral("de-DE"),
       QStringLiteral("de-DE"), QStringLiteral("de-DE"), QStringLiteral("Erfolgreich.")},
      {"an unknown installation language", 0, QStringLiteral("xx-YY"), QStringLiteral("de-DE"),
       QStringLiteral("xx-YY"), QString(), QStringLiteral("Success.")},
      {"the default language", 0, std::nullopt, QStringLiteral("en-US"), QStringLiteral("en-US"),
       QStringLiteral("en-US"), QStringLiteral("Success.")},
  };
  // The unknown xx-YY is still stored in the configuration, but the culture stays empty and
  // "Success." stays English.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Deletes the whole parent key, so a case without SetupLanguage really has no key.
    Registry().DeleteKey(QStringLiteral("Software\\Ostrand"));
    if (c.SetupLanguage) {
      ASSERT_TRUE(Registry().WriteString(OptionsKey, QStringLiteral("Language"), *c.SetupLanguage));
    }
    StartModule(c.ExecCount, c.Configured);
    EXPECT_EQ(ProgramConfig->GUI->Language, c.Language);
    EXPECT_EQ(I18nModule->Localizer->CurrentCulture(), c.Culture);
    // The catalog path is the same in every case, the unknown language included, as long as the
    // file exists.
    EXPECT_EQ(I18nModule->Localizer->URI(), FProgramDir + QStringLiteral("I18n/Lumetra.i18n"));
    EXPECT_EQ(TTranslator().GetText(QStringLiteral("Success.")), c.Success);
    // A text the catalog does not hold comes back unchanged.
    EXPECT_EQ(TTranslator().GetText(QStringLiteral("Failed.")), QStringLiteral("Failed."));
  }
}

// Three starts in one folder: the first takes es-ES from the registry and writes it to the
// configuration file; the second changes the language; the third keeps that choice though the
// registry still says es-ES.
TEST_F(I18nModuleTest, ConfigurationKeepsTheInstallationLanguageAndLaterRunsIgnoreTheRegistry) {
  ASSERT_TRUE(
      Registry().WriteString(OptionsKey, QStringLiteral("Language"), QStringLiteral("es-ES")));
  StartModule();  // the first run
  EXPECT_EQ(I18nModule->Localizer->CurrentCulture(), QStringLiteral("es-ES"));
  EndModule();
  EXPECT_TRUE(
      ReadFileBytes(TProgramConfig::GetConfigFilePath()).contains("<Language>es-ES</Language>"));

  // The user picks another language in the options; the registry still says Spanish.
  StartModule();
  // ExecCount 1 shows the first run was counted and written, so from here on the registry is
  // ignored.
  EXPECT_EQ(ProgramConfig->Behaviour->ExecCount, 1);
  ProgramConfig->GUI->Language = QStringLiteral("de-DE");
  EndModule();
  StartModule();
  EXPECT_EQ(I18nModule->Localizer->CurrentCulture(), QStringLiteral("de-DE"));
}

// Without the catalog the URI is empty and every text stays English, button captions included,
// even with es-ES configured.
TEST_F(I18nModuleTest, MissingCatalogLeavesEveryTextEnglish) {
  QFile::remove(FProgramDir + QStringLiteral("I18n/Lumetra.i18n"));
  StartModule(0, QStringLiteral("es-ES"));
  EXPECT_TRUE(I18nModule->Localizer->URI().isEmpty());
  EXPECT_EQ(TTranslator().GetText(QStringLiteral("Success.")), QStringLiteral("Success."));
  EXPECT_EQ(I18nModule->MessageDlg().ButtonCaption(TMsgDlgBtn::Yes), QStringLiteral("Yes"));
}

// Absent key, key without the value and a DWORD value all give empty text, and reading does not
// create the key. Only a string value counts, and key and value names match whatever their case.
TEST_F(I18nModuleTest, SetupLanguageIsReadWithoutCreatingTheKey) {
  EXPECT_TRUE(TI18nModule::GetSetupLanguage().isEmpty());
  EXPECT_FALSE(Registry().KeyExists(QStringLiteral("Software\\Ostrand")));
  ASSERT_TRUE(Registry().CreateKey(OptionsKey));
  EXPECT_TRUE(TI18nModule::GetSetupLanguage().isEmpty());
  ASSERT_TRUE(Registry().WriteValue(OptionsKey, QStringLiteral("Language"),
                                    Lumetra::Platform::TRegistryValue::DWord(3)));
  EXPECT_TRUE(TI18nModule::GetSetupLanguage().isEmpty());
  ASSERT_TRUE(Registry().WriteString(QStringLiteral("software\\OSTRAND\\lumetra\\options"),
                                     QStringLiteral("language"), QStringLiteral("fr-FR")));
  EXPECT_EQ(TI18nModule::GetSetupLanguage(), QStringLiteral("fr-FR"));
}

// CreateDialog builds the box without showing it, so captions, default button, text and icon can
// be checked directly.
TEST_F(I18nModuleTest, MessageBoxHasTranslatedButtonsAndTitles) {
  StartModule(1, QStringLiteral("es-ES"));
  TMessageDialog& dialog = I18nModule->MessageDlg();
  const TMsgDlgButtons all = TMsgDlgBtn::Yes | TMsgDlgBtn::No | TMsgDlgBtn::OK |
                             TMsgDlgBtn::Cancel | TMsgDlgBtn::Abort | TMsgDlgBtn::Retry |
                             TMsgDlgBtn::Ignore | TMsgDlgBtn::All | TMsgDlgBtn::NoToAll |
                             TMsgDlgBtn::YesToAll | TMsgDlgBtn::Help | TMsgDlgBtn::Close;
  const std::unique_ptr<QMessageBox> box = dialog.CreateDialog(
      QStringLiteral("Text"), TMsgDlgType::Warning, all, TMsgDlgBtn::No, QString());
  const std::pair<TMsgDlgBtn, const char*> buttons[] = {
      {TMsgDlgBtn::Yes, "Sí"},
      {TMsgDlgBtn::No, "No"},
      {TMsgDlgBtn::OK, "Aceptar"},
      {TMsgDlgBtn::Cancel, "Cancelar"},
      {TMsgDlgBtn::Abort, "Anular"},
      {TMsgDlgBtn::Retry, "Reintentar"},
      {TMsgDlgBtn::Ignore, "Omitir"},
      {TMsgDlgBtn::All, "Todo"},
      {TMsgDlgBtn::NoToAll, "No a todo"},
      {TMsgDlgBtn::YesToAll, "Sí a todo"},
      {TMsgDlgBtn::Help, "Ayuda"},
      {TMsgDlgBtn::Close, "Cerrar"},
  };
  // Twelve flags give twelve buttons, each found again through FindButton.
  EXPECT_EQ(box->buttons().size(), 12);
  for (const auto& [button, caption] : buttons) {
    QAbstractButton* found = TMessageDialog::FindButton(*box, button);
    ASSERT_NE(found, nullptr) << caption;
    EXPECT_EQ(found->text(), QString::fromUtf8(caption));
  }
  // The default button is the one passed as the default, here No.
  EXPECT_EQ(static_cast<QAbstractButton*>(box->defaultButton()),
            TMessageDialog::FindButton(*box, TMsgDlgBtn::No));
  EXPECT_EQ(box->text(), QStringLiteral("Text"));
  EXPECT_EQ(box->icon(), QMessageBox::Warning);

  // With no caption given (an empty QString) the title is the translated name of the dialog type.
  const std::pair<TMsgDlgType, const char*> titles[] = {
      {TMsgDlgType::Warning, "Advertencia"},
      {TMsgDlgType::Error, "Error (es)"},
      {TMsgDlgType::Information, "Información"},
      {TMsgDlgType::Confirmation, "Confirmación"}};
  for (const auto& [kind, title] : titles) {
    const auto titled =
        dialog.CreateDialog(QStringLiteral("t"), kind, TMsgDlgBtn::OK, TMsgDlgBtn::None, QString());
    EXPECT_EQ(titled->windowTitle(), QString::fromUtf8(title));
  }
  // A caption of its own is kept as given; no buttons means OK; a custom box has no icon.
  const auto custom = dialog.CreateDialog(QStringLiteral("t"), TMsgDlgType::Custom, {},
                                          TMsgDlgBtn::None, QStringLiteral("Fatal error"));
  EXPECT_EQ(custom->windowTitle(), QStringLiteral("Fatal error"));
  EXPECT_EQ(custom->icon(), QMessageBox::NoIcon);
  ASSERT_EQ(custom->buttons().size(), 1);
  // The single fallback button is OK and is translated like the others.
  EXPECT_EQ(custom->buttons().first()->text(), QStringLiteral("Aceptar"));
}

// The modal run replaced: it sees the shown window, then presses a button or closes.
struct TScriptedRun {
  // Replaces the modal run of every localized dialog for as long as this object lives; the
  // destructor removes it again, so later dialogs run as usual.
  TScriptedRun(std::function<void(QDialog&)> Action) {
    TLocalizedDialog::SetRunner(std::move(Action));
  }
  ~TScriptedRun() { TLocalizedDialog::SetRunner({}); }
};

// For each of three buttons the runner checks the shown box (stays on top, parented to the active
// window, Warning title), clicks the button, and Execute must return that button.
TEST_F(I18nModuleTest, MessageBoxIsShownOnTopOfTheActiveWindowAndAnswersThePressedButton) {
  StartModule(1, QStringLiteral("es-ES"));
  QWidget active;
  active.show();
  QApplication::setActiveWindow(&active);

  for (const TMsgDlgBtn pressed : {TMsgDlgBtn::NoToAll, TMsgDlgBtn::All, TMsgDlgBtn::Cancel}) {
    // Reset each pass; runs equal to 1 afterwards shows Execute ran the runner exactly once.
    int runs = 0;
    // Each pass installs a new runner; the previous one was removed when its object went out of
    // scope at the end of the pass before.
    TScriptedRun run([&](QDialog& Window) {
      ++runs;
      auto& box = dynamic_cast<QMessageBox&>(Window);
      EXPECT_TRUE(box.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
      EXPECT_EQ(box.parentWidget(), &active);
      EXPECT_EQ(box.windowTitle(), QStringLiteral("Advertencia"));
      box.show();
      EXPECT_TRUE(box.isVisible());
      TMessageDialog::FindButton(box, pressed)->click();
    });
    const TMsgDlgBtn answer =
        I18nModule->MessageDlg().Execute(QStringLiteral("Modified. Save?"), TMsgDlgType::Warning,
                                         TMsgDlgBtn::Yes | TMsgDlgBtn::No | TMsgDlgBtn::Cancel |
                                             TMsgDlgBtn::All | TMsgDlgBtn::NoToAll,
                                         TMsgDlgBtn::Cancel);
    EXPECT_EQ(answer, pressed);
    EXPECT_EQ(runs, 1);
  }

  // Closed without pressing a button.
  TScriptedRun escape([](QDialog& Window) { Window.reject(); });
  // Closed without a button the answer is None, though OK was the only button offered.
  EXPECT_EQ(I18nModule->MessageDlg().Execute(QStringLiteral("t"), TMsgDlgType::Information,
                                             TMsgDlgBtn::OK, TMsgDlgBtn::None),
            TMsgDlgBtn::None);
}

TEST_F(I18nModuleTest, InputPromptHasTranslatedButtonsAndStaysOnTop) {
  StartModule(1, QStringLiteral("es-ES"));
  TInputQueryDialog& prompt = I18nModule->InputDialog();
  const auto dialog = prompt.CreateDialog(QStringLiteral("New app"), QStringLiteral("Name:"),
                                          QStringLiteral("App1"));
  EXPECT_EQ(dialog->okButtonText(), QStringLiteral("Aceptar"));
  EXPECT_EQ(dialog->cancelButtonText(), QStringLiteral("Cancelar"));
  EXPECT_EQ(dialog->labelText(), QStringLiteral("Name:"));
  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("New app"));
  EXPECT_EQ(dialog->textValue(), QStringLiteral("App1"));

  QString value = QStringLiteral("App1");
  {
    TScriptedRun run([](QDialog& Window) {
      EXPECT_TRUE(Window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
      auto& input = dynamic_cast<QInputDialog&>(Window);
      EXPECT_EQ(input.textValue(), QStringLiteral("App1"));
      input.setTextValue(QStringLiteral("Second app"));
      input.accept();
    });
    // Execute returns true on accept and writes the edited text back into value.
    EXPECT_TRUE(prompt.Execute(QStringLiteral("New app"), QStringLiteral("Name:"), value));
    EXPECT_EQ(value, QStringLiteral("Second app"));
  }
  {
    TScriptedRun run([](QDialog& Window) {
      dynamic_cast<QInputDialog&>(Window).setTextValue(QStringLiteral("dropped"));
      Window.reject();
    });
    // On reject it returns false and value keeps its earlier text, although the field was changed
    // to "dropped".
    EXPECT_FALSE(prompt.Execute(QStringLiteral("New app"), QStringLiteral("Name:"), value));
    EXPECT_EQ(value, QStringLiteral("Second app"));
  }
}

TEST_F(I18nModuleTest, LivesRightAfterTheConfigurationInTheProgramsThatCarryIt) {
  ASSERT_TRUE(
      Registry().WriteString(OptionsKey, QStringLiteral("Language"), QStringLiteral("es-ES")));
  // Both program kinds carry exactly two steps, configuration then module. Run builds them, calls
  // the body, returns its code (5 here), and afterwards both globals are null again.
  for (const TProgramKind kind : {TProgramKind::Designer, TProgramKind::CommandLineCompiler}) {
    QStringList names;
    for (const auto& step : TProgramLifetime::StepsOf(kind)) names << step.Name;
    EXPECT_EQ(names, QStringList({"program configuration", "localisation module"}));
    const int code = TProgramLifetime(kind).Run([] {
      EXPECT_NE(I18nModule, nullptr);
      return I18nModule ? 5 : 0;
    });
    EXPECT_EQ(code, 5);
    EXPECT_EQ(I18nModule, nullptr);
    EXPECT_EQ(ProgramConfig, nullptr);
  }
  // The first run's language was stored before the configuration was written.
  EXPECT_TRUE(
      ReadFileBytes(TProgramConfig::GetConfigFilePath()).contains("<Language>es-ES</Language>"));
  // These two program kinds have no module, so the body sees a null pointer and returns 0.
  for (const TProgramKind kind : {TProgramKind::RuntimeHost, TProgramKind::IconChanger})
    EXPECT_EQ(TProgramLifetime(kind).Run([] { return I18nModule ? 1 : 0; }), 0);
}

// A console program (a core application, no widgets, no display) carries the module: texts are
// translated and its message box goes to standard error instead of waiting for a person.
TEST_F(I18nModuleTest, ConsoleProgramCarriesTheModuleWithoutADisplay) {
  // The registry value written here is what the separate program reads as its installation
  // language.
  ASSERT_TRUE(
      Registry().WriteString(OptionsKey, QStringLiteral("Language"), QStringLiteral("es-ES")));
  // Runs the fixture program with this test's program folder and the word "translate" as its
  // arguments.
  const auto run =
      RunProgram(QStringLiteral(LUMETRA_I18N_FIXTURE), {FProgramDir, QStringLiteral("translate")});
  ASSERT_TRUE(run.Finished);
  // On a non-zero code, standard error is printed to show why.
  EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
  EXPECT_EQ(run.Out, QStringLiteral("Éxito.\nanswer 4\n"));
  // The message box writes its translated Confirmation title followed by the message text to
  // standard error, one line, instead of waiting for a button.
  EXPECT_EQ(run.Err, QStringLiteral("Confirmación: Continue?\n"));
}

}  // namespace
