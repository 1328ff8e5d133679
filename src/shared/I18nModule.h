// The localisation module of the designer and the command-line compiler: it owns the
// localizer (the translation catalog and the current culture) that every translator uses, and
// the localized message box and input prompt. One instance, I18nModule, lives for the whole run
// (made and freed by the program's lifetime, see ProgramLifetime.h, right after the
// configuration, which it reads).
//
// The dialogs are made on their first use and make their windows only when shown, so a
// console program (a core application without widgets) carries the module without a display.
#pragma once

#include <QString>
#include <memory>

#include "shared/InputQueryDialog.h"
#include "shared/Localizer.h"
#include "shared/MessageDialog.h"
#include "shared/Translator.h"

class QDialog;

namespace Lumetra::Shared {

class TI18nModule {
 public:
  // Runs DataModuleCreate and, when an application object exists, installs the localizer's Qt
  // translator on it.
  TI18nModule();
  ~TI18nModule();
  TI18nModule(const TI18nModule&) = delete;
  TI18nModule& operator=(const TI18nModule&) = delete;

  const std::unique_ptr<TLocalizer> Localizer = std::make_unique<TLocalizer>();
  // Translates the captions of both dialogs.
  const TTranslator Translator{Localizer.get()};

  TMessageDialog& MessageDlg();
  TInputQueryDialog& InputDialog();

  // The installation's language: the text value "Language" of the current user's registry key
  // "Software\Ostrand\Lumetra\Options", read without creating the key; empty when the key or
  // the value is missing.
  static QString GetSetupLanguage();

  // On a first run (no orderly run ended yet) the installation's language, when there is one,
  // becomes the configured language; the catalog is loaded when its file exists; the
  // configured language becomes the current culture when it is a known one. Without a program
  // configuration only the catalog is loaded.
  void DataModuleCreate();
  // Shown dialogs stay on top of the other windows.
  void MessageDlgShow(QDialog& Window);
  void InputDialogShow(QDialog& Window);

 private:
  std::unique_ptr<TMessageDialog> FMessageDlg;
  std::unique_ptr<TInputQueryDialog> FInputDialog;
  bool FQtTranslatorInstalled = false;
};

// The localisation module of the running program; null outside its lifetime and in programs
// that carry none.
extern TI18nModule* I18nModule;

}  // namespace Lumetra::Shared
