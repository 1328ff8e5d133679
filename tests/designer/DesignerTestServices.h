// Stand-ins for the services the designer's forms use, put in place for a test's lifetime: file
// dialogs and the localized message boxes, both answering from a script, and the localisation
// module with a catalog of the test's own. (Message boxes and a
// shell that record are the platform tests' own: platform/dialogs/RecordingMessageDialogs.h,
// platform/shell/RecordingShell.h.)
#pragma once

#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <deque>
#include <optional>
#include <vector>

#include "platform/dialogs/FileDialogs.h"
#include "shared/I18nModule.h"
#include "shared/LocalizedDialog.h"
#include "shared/Localizer.h"
#include "shared/MessageDialog.h"
#include "support/ShownText.h"
#include "support/TestSupport.h"

namespace Lumetra::Designer::Tests {

// Answers every dialog with `Answer` (none: cancelled) and records what was asked.
class TScriptedFileDialogs : public Platform::IFileDialogs {
 public:
  TScriptedFileDialogs() { Platform::SetFileDialogs(this); }
  ~TScriptedFileDialogs() override { Platform::SetFileDialogs(nullptr); }

  std::optional<QString> Answer;
  std::vector<Platform::TFileDialogOptions> Asked;
  // Answers given before Answer, one per dialog, first to last.
  std::deque<std::optional<QString>> Answers;
  std::vector<Platform::TFileDialogKind> AskedKinds;

  std::optional<QString> Show(Platform::TFileDialogKind Kind,
                              const Platform::TFileDialogOptions& Options) override {
    Asked.push_back(Options);
    AskedKinds.push_back(Kind);
    if (!Answers.empty()) {
      const bool given = Answers.front().has_value();
      const QString path = Answers.front().value_or(QString());
      Answers.pop_front();
      if (!given) return std::nullopt;
      return path;
    }
    return Answer;
  }

  // The files an open dialog with several files to choose gives; none: one file, as Show
  // answers.
  std::optional<QStringList> OpenFilesAnswer;

  QStringList ShowOpenFiles(const Platform::TFileDialogOptions& Options) override {
    if (!OpenFilesAnswer) return IFileDialogs::ShowOpenFiles(Options);
    Asked.push_back(Options);
    AskedKinds.push_back(Platform::TFileDialogKind::Open);
    return *OpenFilesAnswer;
  }
};

// Answers the localized message boxes (the localisation module's MessageDlg) from a script,
// one answer per box, first to last; with the script used up every box is closed without a
// button. Records each box's text, its buttons and its default button.
class TScriptedMessageDlg {
 public:
  struct TAsked {
    QString Text;
    Shared::TMsgDlgButtons Buttons;
    Shared::TMsgDlgBtn DefaultButton = Shared::TMsgDlgBtn::None;
    QMessageBox::Icon Icon = QMessageBox::NoIcon;
    // How the box's label takes its text, and what it reads.
    Qt::TextFormat Format = Qt::AutoText;
    QString Read;
  };

  TScriptedMessageDlg() {
    Shared::TLocalizedDialog::SetRunner([this](QDialog& Window) { Run(Window); });
  }
  ~TScriptedMessageDlg() { Shared::TLocalizedDialog::SetRunner({}); }

  std::deque<Shared::TMsgDlgBtn> Answers;
  std::vector<TAsked> Asked;

 private:
  void Run(QDialog& Window) {
    auto* box = qobject_cast<QMessageBox*>(&Window);
    if (!box) {
      Window.reject();
      return;
    }
    TAsked asked;
    asked.Text = box->text();
    asked.Icon = box->icon();
    if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
      asked.Format = label->textFormat();
      asked.Read = Lumetra::Tests::ShownText(*label);
    }
    for (int bit = 0x1; bit <= 0x800; bit <<= 1) {
      const auto button = static_cast<Shared::TMsgDlgBtn>(bit);
      QAbstractButton* shown = Shared::TMessageDialog::FindButton(*box, button);
      if (!shown) continue;
      asked.Buttons |= button;
      if (shown == static_cast<QAbstractButton*>(box->defaultButton()))
        asked.DefaultButton = button;
    }
    Asked.push_back(asked);
    if (Answers.empty()) {
      Window.reject();
      return;
    }
    const Shared::TMsgDlgBtn answer = Answers.front();
    Answers.pop_front();
    if (QAbstractButton* button = Shared::TMessageDialog::FindButton(*box, answer))
      button->click();
    else
      Window.reject();
  }
};

// The localisation module, reading `Catalog` (the catalog file's text) in the language
// `Culture`; none again at the end.
class TTranslatedTexts {
 public:
  TTranslatedTexts(const QByteArray& Catalog, const QString& Culture) {
    const QString path = Lumetra::Tests::NewTempDir() + QStringLiteral("Lumetra.i18n");
    Lumetra::Tests::WriteFileBytes(path, Catalog);
    Shared::I18nModule = new Shared::TI18nModule();
    Shared::I18nModule->Localizer->SetURI(path);
    EXPECT_TRUE(Shared::I18nModule->Localizer->SetCurrentCulture(Culture)) << Culture.toStdString();
  }
  ~TTranslatedTexts() {
    delete Shared::I18nModule;
    Shared::I18nModule = nullptr;
  }
  TTranslatedTexts(const TTranslatedTexts&) = delete;
  TTranslatedTexts& operator=(const TTranslatedTexts&) = delete;
};

}  // namespace Lumetra::Designer::Tests
