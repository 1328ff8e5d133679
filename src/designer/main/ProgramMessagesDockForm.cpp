/*
 * Fills the main window's messages panel with a one-column, headerless tree and offers copy and
 * save actions in the tree's context menu. Info adds plain lines under an "Information" root.
 * Error and Compiler add lines stamped with the form's clock under a "Compilation" root, which is
 * looked up by its translated caption on each call or else created. Compiler also scrolls the new
 * line to the top of the panel through the tree's SetTopItem. ResetCompilation drops that root, so
 * the next compile starts a new one. MessagesAsText flattens the tree in tree order, and both the
 * clipboard copy and the UTF-16 file save use it.
 */
#include "designer/main/ProgramMessagesDockForm.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QLocale>
#include <QMenu>
#include <QRegularExpression>
#include <QStringEncoder>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include "platform/dialogs/FileDialogs.h"
#include "platform/dialogs/MessageDialogs.h"
#include "platform/files/AtomicFile.h"
#include "shared/LocaleFormats.h"
#include "shared/StrUtils.h"
#include "shared/SysUtils.h"

namespace Lumetra::Designer {

// The destructor clears this only while it still points at the form being destroyed, so freeing
// some other instance leaves it set.
TProgramMessagesDockForm* ProgramMessagesDockForm = nullptr;

namespace {

constexpr int TreeIndent = 19;
// Eighty dashes frame the export's heading and close its end.
constexpr quint32 RuleLength = 80;
// CR LF on every platform, so an exported file has the same line ends wherever it was made.
const QString LineEnd = QStringLiteral("\r\n");

// The user's time separator: the first character after the hours in the locale's time format.
QChar TimeSeparator() {
  // Finds the first hour letter, then returns the first character after the run of hour letters. A
  // letter or a quote (the start of a literal) falls back to ':', as does a format without hours.
  // Example: "HH.mm" skips the two H's and returns '.'.
  const QString format = QLocale().timeFormat(QLocale::ShortFormat);
  const qsizetype hours = format.indexOf(QRegularExpression(QStringLiteral("[hH]")));
  if (hours >= 0) {
    for (qsizetype i = hours; i < format.size(); ++i) {
      const QChar c = format[i];
      if (c != u'h' && c != u'H') return c.isLetter() || c == u'\'' ? QChar(u':') : c;
    }
  }
  return u':';
}

// Counts ancestors: 0 for a root, 1 for a line under it; the export writes this many tabs before
// the node's text.
int Depth(const QTreeWidgetItem* Item) {
  int depth = 0;
  for (const QTreeWidgetItem* parent = Item->parent(); parent; parent = parent->parent()) ++depth;
  return depth;
}

}  // namespace

TProgramMessagesDockForm::TProgramMessagesDockForm(QWidget* Parent)
    : QWidget(Parent),
      MessagesTreeView(new TMessagesTreeView(this)),
      CopyMessagesAction(new QAction(this)),
      SaveMessagesAction(new QAction(this)),
      FClock([] { return QDateTime::currentDateTime(); }) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(MessagesTreeView);

  MessagesTreeView->setHeaderHidden(true);
  MessagesTreeView->setColumnCount(1);
  MessagesTreeView->setRootIsDecorated(false);
  MessagesTreeView->setFrameShape(QFrame::NoFrame);
  MessagesTreeView->setIndentation(TreeIndent);
  MessagesTreeView->setSelectionBehavior(QAbstractItemView::SelectRows);
  MessagesTreeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // A node expands when it is selected.
  connect(MessagesTreeView, &QTreeWidget::currentItemChanged, this, [](QTreeWidgetItem* Current) {
    if (Current) Current->setExpanded(true);
  });

  // Shared setup for both actions: the translated caption and hint, the hint reused as the tool
  // tip, and triggered wired to the given member slot.
  const auto setUpAction = [this](QAction* Action, const char* Name, const char* Caption,
                                  const char* Hint, void (TProgramMessagesDockForm::*Execute)()) {
    Action->setObjectName(QString::fromLatin1(Name));
    Action->setText(FTranslator.T(Caption));
    Action->setStatusTip(FTranslator.T(Hint));
    Action->setToolTip(Action->statusTip());
    connect(Action, &QAction::triggered, this, Execute);
  };
  setUpAction(CopyMessagesAction, "CopyMessagesAction", "Copy messages",
              "Copy the messages into the clipboard",
              &TProgramMessagesDockForm::CopyMessagesActionExecute);
  setUpAction(SaveMessagesAction, "SaveMessagesAction", "Save to file",
              "Save the messages into a file",
              &TProgramMessagesDockForm::SaveMessagesActionExecute);

  MessagesTreeView->setContextMenuPolicy(Qt::CustomContextMenu);
  // The menu is built anew at each request; the request position is in viewport coordinates, hence
  // the mapping from the viewport.
  connect(MessagesTreeView, &QWidget::customContextMenuRequested, this, [this](const QPoint& At) {
    QMenu menu(this);
    menu.addAction(CopyMessagesAction);
    menu.addAction(SaveMessagesAction);
    menu.exec(MessagesTreeView->viewport()->mapToGlobal(At));
  });
}

TProgramMessagesDockForm::~TProgramMessagesDockForm() {
  if (ProgramMessagesDockForm == this) ProgramMessagesDockForm = nullptr;
}

QString TProgramMessagesDockForm::TimeStamp(const QTime& Time) {
  const QChar separator = TimeSeparator();
  const auto field = [](int Value, int Width) {
    return QString::number(Value).rightJustified(Width, u'0');
  };
  return field(Time.hour(), 2) + separator + field(Time.minute(), 2) + separator +
         field(Time.second(), 2) + separator + field(Time.msec(), 3);
}

QTreeWidgetItem* TProgramMessagesDockForm::FindOrCreateRoot(const QString& Caption) {
  // Walks every node in tree order, not only roots, and the first match wins; without a match a
  // new root is appended after the existing ones.
  for (QTreeWidgetItemIterator it(MessagesTreeView); *it; ++it) {
    if ((*it)->text(0) == Caption) return *it;
  }
  auto* root = new QTreeWidgetItem(QStringList{Caption});
  MessagesTreeView->addTopLevelItem(root);
  return root;
}

void TProgramMessagesDockForm::ExpandWithChildren(QTreeWidgetItem* Item) {
  MessagesTreeView->expandRecursively(MessagesTreeView->indexFromItem(Item));
}

void TProgramMessagesDockForm::Info(const QString& Msg) {
  QTreeWidgetItem* root = FindOrCreateRoot(FTranslator.T("Information"));
  root->addChild(new QTreeWidgetItem(QStringList{Msg}));
  ExpandWithChildren(root);
}

QTreeWidgetItem* TProgramMessagesDockForm::AddCompilationLine(const QString& Msg) {
  QTreeWidgetItem* root = FindOrCreateRoot(FTranslator.T("Compilation"));
  // Example: a message "Linking" at 09:05:03.007 reads "09:05:03:007 :: Linking" with ':' as the
  // separator.
  const QString text = Shared::TTranslator::FormatText(QStringLiteral("%s :: %s"),
                                                       {TimeStamp(FClock().time()), Msg});
  auto* line = new QTreeWidgetItem(QStringList{text});
  root->addChild(line);
  // The line is added without expanding or scrolling; each caller decides that.
  return line;
}

void TProgramMessagesDockForm::Error(const QString& Msg) {
  // The root and all its children are expanded, but the view is not scrolled to the new line.
  ExpandWithChildren(AddCompilationLine(Msg)->parent());
}

void TProgramMessagesDockForm::Compiler(const QString& Msg) {
  QTreeWidgetItem* line = AddCompilationLine(Msg);
  QTreeWidgetItem* root = line->parent();
  // Expanded first: a line under a collapsed root has no row to scroll to.
  if (!root->isExpanded()) ExpandWithChildren(root);
  // This needs the row visible, which the expansion above ensures.
  MessagesTreeView->SetTopItem(line);
}

void TProgramMessagesDockForm::Info(const QString& Format, const QStringList& Args) {
  Info(Shared::TTranslator::FormatText(Format, Args));
}

void TProgramMessagesDockForm::Error(const QString& Format, const QStringList& Args) {
  Error(Shared::TTranslator::FormatText(Format, Args));
}

void TProgramMessagesDockForm::Compiler(const QString& Format, const QStringList& Args) {
  Compiler(Shared::TTranslator::FormatText(Format, Args));
}

void TProgramMessagesDockForm::ResetCompilation() {
  // The whole tree is collapsed, the "Information" root too, even when no "Compilation" root
  // exists.
  MessagesTreeView->collapseAll();
  const QString caption = FTranslator.T("Compilation");
  for (QTreeWidgetItemIterator it(MessagesTreeView); *it; ++it) {
    if ((*it)->text(0) == caption) {
      // Deleting the item detaches it and frees its lines. Returning at once keeps the iterator
      // from advancing over the removed nodes.
      delete *it;
      return;
    }
  }
}

QString TProgramMessagesDockForm::MessagesAsText() const {
  const QString rule = Shared::TStrUtils::RepeatString(QStringLiteral("-"), RuleLength);
  const QDateTime now = FClock();
  const QString generated = Shared::TLocaleFormats::ShortDateLongTime(now);
  // The heading is a blank line, a rule, a blank line, the title, the "Generated" line, a blank
  // line, a rule and two blank lines.
  QStringList lines{QString(),
                    rule,
                    QString(),
                    FTranslator.T("Ostrand Lumetra compilation messages"),
                    FTranslator.T("Generated: %s", {generated}),
                    QString(),
                    rule,
                    QString(),
                    QString()};
  for (QTreeWidgetItemIterator it(MessagesTreeView); *it; ++it) {
    // Roots get no tab and their lines one tab, following Depth.
    lines << QString(Depth(*it), u'\t') + (*it)->text(0);
  }
  lines << QString() << QString() << rule << QString();
  // The final LineEnd makes the last line end with CR LF as well.
  return lines.join(LineEnd) + LineEnd;
}

void TProgramMessagesDockForm::CopyMessagesActionExecute() {
  QApplication::clipboard()->setText(MessagesAsText());
}

void TProgramMessagesDockForm::SaveMessagesActionExecute() {
  Platform::TFileDialogOptions options;
  options.Title = FTranslator.T("Choose the location to the messages file");
  options.FileName = QStringLiteral("Messages");
  options.FileTypes = {{FTranslator.T("Text files"), QStringLiteral("*.txt")}};
  options.OverwritePrompt = true;
  options.OkButtonText = FTranslator.T("Save messages");
  options.DefaultExtension = QStringLiteral("txt");
  const std::optional<QString> path =
      Platform::FileDialogs().Show(Platform::TFileDialogKind::Save, options);
  if (!path) return;
  // A name without an extension gets the text files' one; the dialog asked about the name
  // without it, so a file that exists under the full name is asked about here.
  QString fileName = *path;
  // Only a name with no suffix at all gets ".txt"; a name with another extension is kept as given.
  if (QFileInfo(fileName).suffix().isEmpty()) {
    fileName += QStringLiteral(".txt");
    if (QFileInfo::exists(fileName) &&
        Platform::MessageDialogs().ShowMessage(
            FTranslator.T("The file \"%s\" already exists. Do you want to replace it?", {fileName}),
            FTranslator.T("Save messages"), Platform::TMessageKind::Confirmation,
            Platform::TMessageButton::Yes | Platform::TMessageButton::No) !=
            Platform::TMessageButton::Yes) {
      return;
    }
  }

  // The file is written as UTF-16 little-endian with a byte order mark in front.
  QStringEncoder encoder(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
  const QByteArray bytes = encoder.encode(MessagesAsText());
  QString error;
  // On failure the error text is shown and the file is not opened.
  if (!Platform::WriteFileAtomically(fileName, bytes, error)) {
    Platform::MessageDialogs().ShowMessage(
        FTranslator.T("The messages could not be saved to \"%s\": %s", {fileName, error}),
        QString(), Platform::TMessageKind::Error, Platform::TMessageButton::Ok);
    return;
  }
  // After a successful write the file is opened with the system's handler for its type.
  Shared::TSysUtils::ShellOpen(fileName);
}

void TProgramMessagesDockForm::showEvent(QShowEvent* Event) {
  QWidget::showEvent(Event);
  FormShow();
}

// Every show of the form expands all nodes, which undoes any collapse made while it was hidden.
void TProgramMessagesDockForm::FormShow() { MessagesTreeView->expandAll(); }

}  // namespace Lumetra::Designer
