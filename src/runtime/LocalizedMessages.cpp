/*
 * Holds the start-up texts in English and five translations, picks a table by the user's language
 * code, and shows message boxes whose buttons carry given captions. LocalizedMessageDlg builds its
 * box through a message dialog that has an empty translator. It renames the buttons in a fixed
 * kind order and runs the box modally under a watcher that tells dismissal apart from an answer.
 * It then maps the pressed button back to a modal result through the same order.
 */
#include "runtime/LocalizedMessages.h"

#include <QAbstractButton>
#include <QEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QMessageBox>
#include <QPointer>
#include <stdexcept>

#include "shared/Translator.h"

namespace Lumetra::Runtime {

using Shared::TModalResult;
using Shared::TMsgDlgBtn;

namespace {

// The kinds of button in the order a message box lays them out.
constexpr TMsgDlgBtn ButtonKindOrder[] = {
    TMsgDlgBtn::Yes,     TMsgDlgBtn::No,       TMsgDlgBtn::OK,     TMsgDlgBtn::Cancel,
    TMsgDlgBtn::Abort,   TMsgDlgBtn::Retry,    TMsgDlgBtn::Ignore, TMsgDlgBtn::All,
    TMsgDlgBtn::NoToAll, TMsgDlgBtn::YesToAll, TMsgDlgBtn::Help,   TMsgDlgBtn::Close,
};

// Maps a button kind to the modal result of the same name; None, which names no button, falls out
// of the switch and gives Cancel, the result a dismissed box reports.
TModalResult ModalResultOf(TMsgDlgBtn Button) {
  switch (Button) {
    case TMsgDlgBtn::Yes:
      return Shared::TModalResult::Yes;
    case TMsgDlgBtn::No:
      return Shared::TModalResult::No;
    case TMsgDlgBtn::OK:
      return Shared::TModalResult::Ok;
    case TMsgDlgBtn::Cancel:
      return Shared::TModalResult::Cancel;
    case TMsgDlgBtn::Abort:
      return Shared::TModalResult::Abort;
    case TMsgDlgBtn::Retry:
      return Shared::TModalResult::Retry;
    case TMsgDlgBtn::Ignore:
      return Shared::TModalResult::Ignore;
    case TMsgDlgBtn::All:
      return Shared::TModalResult::All;
    case TMsgDlgBtn::NoToAll:
      return Shared::TModalResult::NoToAll;
    case TMsgDlgBtn::YesToAll:
      return Shared::TModalResult::YesToAll;
    case TMsgDlgBtn::Help:
      return Shared::TModalResult::Help;
    case TMsgDlgBtn::Close:
      return Shared::TModalResult::Close;
    case TMsgDlgBtn::None:
      break;
  }
  return Shared::TModalResult::Cancel;
}

// The message box of the start-up: the box of the localized dialogs, run the same way. The
// start-up has no translation catalog, so the standard captions stay English.
class TStartUpMessageDialog : public Shared::TMessageDialog {
 public:
  TStartUpMessageDialog() : TMessageDialog(FTranslator) {}
  using TLocalizedDialog::Run;

 private:
  Shared::TTranslator FTranslator;
};

// Notes whether the box was dismissed (Esc or its close box) rather than answered: a box with
// one button would otherwise take that button for the answer.
class TDismissWatcher : public QObject {
 public:
  // Set when the box closes with no button clicked or gets a plain Esc; read only after Run has
  // returned.
  bool Dismissed = false;

 protected:
  // Only message box events are looked at; events of any other watched object pass on untouched.
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    auto* box = qobject_cast<QMessageBox*>(Watched);
    if (!box) return false;
    // Closing after a button was pressed is the box ending its run; before, the user closed it.
    if (Event->type() == QEvent::Close) {
      if (!box->clickedButton()) Dismissed = true;
    } else if (Event->type() == QEvent::KeyPress &&
               static_cast<QKeyEvent*>(Event)->key() == Qt::Key_Escape &&
               static_cast<QKeyEvent*>(Event)->modifiers() == Qt::NoModifier) {
      // A plain Esc is handled here and the box rejected, so the box's own Esc handling, which
      // would press its escape button and look like an answer, never runs.
      Dismissed = true;
      box->reject();
      // Returning true consumes the key press.
      return true;
    }
    return QObject::eventFilter(Watched, Event);
  }
};

}  // namespace

// The texts are UTF-8, as this file is.
const TMessageTable DefaultMessages = {{
    "en",
    "Error",
    "Confirm",
    "Accept",
    "Cancel",
    "This is not a valid Windows application.",
    "The Microsoft WebView2 runtime is required to run this application. This application cannot "
    "continue and will be closed now.",
    "The Microsoft WebView2 runtime is required to run this application. Do you want to install it "
    "now?",
    "This application cannot continue and will be closed now.",
    "You cancel the installation of Microsoft WebView2 runtime, This application cannot continue "
    "and will be closed now.",
}};

// Each table keeps the entry order of TLocalizedMessageIndex; entry 0 is what GetLocalizedMessage
// compares with the user's language code.
const std::array<TMessageTable, TranslatedMessageTableCount> TranslatedMessages = {{
    // es
    TMessageTable{{
        "es",
        "Error",
        "Confirmar",
        "Aceptar",
        "Cancelar",
        "Esta no es una aplicación de Windows válida.",
        "El Microsoft WebView2 runtime es necesario para esta aplicación. Esta aplicación no puede "
        "continuar y se cerrará ahora.",
        "El Microsoft WebView2 runtime es necesario para esta aplicación. ¿Quiere instalarlo "
        "ahora?",
        "Esta aplicación no puede continuar y se cerrará ahora.",
        "Ha cancelado la instalación de Microsoft WebView2 runtime. Esta aplicación no puede "
        "continuar y se cerrará ahora.",
    }},
    // it
    TMessageTable{{
        "it",
        "Errore",
        "Confermare",
        "Accettare",
        "Annulla",
        "Questa non è un'applicazione Windows valida.",
        "Il runtime di Microsoft WebView2 è necessario per eseguire questa applicazione. Questa "
        "applicazione non può continuare e verrà chiusa ora.",
        "Il runtime di Microsoft WebView2 è necessario per eseguire questa applicazione. Vuoi "
        "installarlo ora?",
        "Questa applicazione non può continuare e verrà chiusa ora.",
        "Annulla l'installazione del runtime di Microsoft WebView2, questa applicazione non può "
        "continuare e verrà chiusa ora.",
    }},
    // de
    TMessageTable{{
        "de",
        "Error",
        "Bestätigen",
        "Akzeptieren",
        "Stornieren",
        "Dies ist keine gültige Windows-Anwendung.",
        "Die Microsoft WebView2-Laufzeit ist erforderlich, um diese Anwendung auszuführen. Diese "
        "Anwendung kann nicht fortgesetzt werden und wird jetzt geschlossen.",
        "Die Microsoft WebView2-Laufzeit ist erforderlich, um diese Anwendung auszuführen. Möchten "
        "Sie es jetzt installieren?",
        "Diese Anwendung kann nicht fortgesetzt werden und wird jetzt geschlossen.",
        "Sie brechen die Installation der Microsoft WebView2-Laufzeit ab. Diese Anwendung kann "
        "nicht fortgesetzt werden und wird jetzt geschlossen.",
    }},
    // fr
    TMessageTable{{
        "fr",
        "Erreur",
        "Confirmer",
        "J'accepte",
        "Annuler",
        "Ce n'est pas une application Windows valide.",
        "Le runtime Microsoft WebView2 est requis pour exécuter cette application. Cette "
        "application ne peut pas continuer et sera fermée maintenant.",
        "Le runtime Microsoft WebView2 est requis pour exécuter cette application. Voulez-vous "
        "l'installer maintenant?",
        "Cette application ne peut pas continuer et sera fermée maintenant.",
        "Vous annulez l'installation du runtime Microsoft WebView2. Cette application ne peut pas "
        "continuer et sera fermée maintenant.",
    }},
    // zh
    TMessageTable{{
        "zh",
        "错误",
        "确认",
        "接受",
        "取消",
        "这不是有效的Windows应用程序。",
        "运行此应用程序需要Microsoft WebView2运行时。 该应用程序无法继续，将立即关闭。",
        "运行此应用程序需要Microsoft WebView2运行时。 您要立即安装吗？",
        "此应用程序无法继续，将立即关闭。",
        "您取消了Microsoft WebView2运行时的安装，此应用程序无法继续，将立即关闭。",
    }},
}};

QString GetUserLanguageCode() {
  // A default-constructed QLocale is the application's default locale.
  const QLocale locale;
  // The "C" locale of a process without language settings speaks English.
  if (locale.language() == QLocale::C) return QStringLiteral("en");
  // The two-letter code where the language has one, otherwise its three-letter code.
  return QLocale::languageToCode(locale.language());
}

// For example, a German locale gives "de", which equals entry 0 of the fourth table, so index 5
// returns that table's text; a Portuguese locale gives "pt", which matches no table, so the
// English text is returned.
QString GetLocalizedMessage(int MessageIndex) {
  if (MessageIndex < 0 || MessageIndex >= MessageCount)
    throw std::out_of_range("MessageIndex is out of range!");
  const QString code = GetUserLanguageCode();
  // The comparison is exact, so a language known only by a three-letter code never matches a
  // table.
  for (const TMessageTable& table : TranslatedMessages)
    if (code == QString::fromUtf8(table[0])) return QString::fromUtf8(table[MessageIndex]);
  return QString::fromUtf8(DefaultMessages[MessageIndex]);
}

TModalResult LocalizedMessageDlg(const QString& Msg, Shared::TMsgDlgType DlgType,
                                 Shared::TMsgDlgButtons Buttons, const QStringList& ButtonCaptions,
                                 const QString& Caption) {
  TStartUpMessageDialog dialog;
  // On this path ButtonCaptions is not passed on, so the buttons keep their standard texts.
  if (!Shared::TLocalizedDialog::CanShowWindows())
    return ModalResultOf(dialog.Execute(Msg, DlgType, Buttons, TMsgDlgBtn::None, Caption));

  const std::unique_ptr<QMessageBox> box =
      dialog.CreateDialog(Msg, DlgType, Buttons, TMsgDlgBtn::None, Caption);
  box->setWindowTitle(Caption);
  // The buttons in the order of their kinds whatever the desktop's own button order.
  box->setStyleSheet(QStringLiteral("QDialogButtonBox { button-layout: 0; }"));
  // nextCaption advances only when a kind is found in the box. For example, with Buttons Yes and
  // Cancel and captions {"Accept", "Cancel"}, Yes takes "Accept", No and OK are absent and
  // skipped, and Cancel takes "Cancel".
  qsizetype nextCaption = 0;
  for (TMsgDlgBtn kind : ButtonKindOrder) {
    // Once the captions run out, the remaining buttons keep their standard captions.
    if (nextCaption >= ButtonCaptions.size()) break;
    if (QAbstractButton* button = Shared::TMessageDialog::FindButton(*box, kind))
      button->setText(ButtonCaptions[nextCaption++]);
  }
  // The watcher is installed before the run so that it sees the Close and Esc events; it lives on
  // the stack until after the run.
  TDismissWatcher watcher;
  box->installEventFilter(&watcher);
  dialog.Run(*box);
  // The dismissal check comes first because the box may report a clicked button even when the user
  // closed it.
  if (watcher.Dismissed) return Shared::TModalResult::Cancel;
  QAbstractButton* pressed = box->clickedButton();
  // pressed is null when no button was clicked, and then no kind matches; a pressed button of no
  // listed kind also falls through to Cancel.
  for (TMsgDlgBtn kind : ButtonKindOrder)
    if (pressed && pressed == Shared::TMessageDialog::FindButton(*box, kind))
      return ModalResultOf(kind);
  return Shared::TModalResult::Cancel;
}

}  // namespace Lumetra::Runtime
