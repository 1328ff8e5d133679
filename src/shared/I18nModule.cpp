/*
 * Sets up localisation for the run. The constructor loads the catalog and culture from the
 * configuration, then hooks the localizer's Qt translator into the application; the destructor
 * unhooks it only if that succeeded. Both dialogs are built on first request, share the module's
 * translator and get a show hook that keeps their windows on top.
 */
#include "shared/I18nModule.h"

#include <QCoreApplication>
#include <QDialog>
#include <QFileInfo>

#include "platform/registry/Registry.h"
#include "shared/ProgramConfig.h"
#include "shared/ProgramPaths.h"

namespace Lumetra::Shared {

TI18nModule* I18nModule = nullptr;

namespace {

const QString SetupOptionsKey = QStringLiteral("Software\\Ostrand\\Lumetra\\Options");

void StayOnTop(QDialog& Window) { Window.setWindowFlag(Qt::WindowStaysOnTopHint, true); }

}  // namespace

TI18nModule::TI18nModule() {
  DataModuleCreate();
  // Without an application object there is nothing to install into, so the flag stays false and
  // the destructor removes nothing.
  if (QCoreApplication* application = QCoreApplication::instance())
    FQtTranslatorInstalled = application->installTranslator(&Localizer->QtTranslator());
}

TI18nModule::~TI18nModule() {
  if (FQtTranslatorInstalled && QCoreApplication::instance())
    QCoreApplication::removeTranslator(&Localizer->QtTranslator());
}

TMessageDialog& TI18nModule::MessageDlg() {
  if (!FMessageDlg) {
    FMessageDlg = std::make_unique<TMessageDialog>(Translator);
    // The hook captures this; the module owns the dialog, so the dialog cannot outlive it.
    FMessageDlg->OnShow = [this](QDialog& Window) { MessageDlgShow(Window); };
  }
  return *FMessageDlg;
}

TInputQueryDialog& TI18nModule::InputDialog() {
  if (!FInputDialog) {
    FInputDialog = std::make_unique<TInputQueryDialog>(Translator);
    FInputDialog->OnShow = [this](QDialog& Window) { InputDialogShow(Window); };
  }
  return *FInputDialog;
}

QString TI18nModule::GetSetupLanguage() {
  QString language;
  if (Platform::Registry().ReadString(SetupOptionsKey, QStringLiteral("Language"), language) !=
      Platform::TRegistryStatus::Ok)
    return QString();
  return language;
}

void TI18nModule::DataModuleCreate() {
  // Only while ExecCount is 0 does the setup language overwrite the configured one; later runs
  // keep the configured language.
  if (ProgramConfig && ProgramConfig->Behaviour->ExecCount == 0) {
    const QString setupLanguage = GetSetupLanguage();
    if (!setupLanguage.isEmpty()) ProgramConfig->GUI->Language = setupLanguage;
  }
  const QString catalog = TProgramPaths::GetI18nDirPath() + QStringLiteral("Lumetra.i18n");
  if (QFileInfo(catalog).isFile()) Localizer->SetURI(catalog);
  if (ProgramConfig) Localizer->SetCurrentCulture(ProgramConfig->GUI->Language);
}

void TI18nModule::MessageDlgShow(QDialog& Window) { StayOnTop(Window); }

void TI18nModule::InputDialogShow(QDialog& Window) { StayOnTop(Window); }

}  // namespace Lumetra::Shared
