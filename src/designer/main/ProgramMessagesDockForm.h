// The designer's log: the form that fills the main window's "Messages" panel. A two-level tree
// holds a root "Information" with general lines and a root "Compilation" with the time-stamped
// lines of the latest compile; its content can be copied to the clipboard or saved as a text
// file (a context menu of the tree offers both).
#pragma once

#include <QDateTime>
#include <QStringList>
#include <QWidget>
#include <functional>

#include "designer/main/MessagesTreeView.h"
#include "shared/Translator.h"

class QAction;
class QTreeWidgetItem;

namespace Lumetra::Designer {

class TProgramMessagesDockForm : public QWidget {
  Q_OBJECT

 public:
  // What the lines' time stamps and the export's "Generated" line read the time from.
  using TClock = std::function<QDateTime()>;

  explicit TProgramMessagesDockForm(QWidget* Parent = nullptr);
  ~TProgramMessagesDockForm() override;

  // The forms with `Format` fill it with `Args` as Shared::TTranslator::FormatText does.
  // A general line, without time stamp, under "Information"; the root is expanded.
  void Info(const QString& Msg);
  void Info(const QString& Format, const QStringList& Args);
  // A time-stamped line under "Compilation"; the root is expanded.
  void Error(const QString& Msg);
  void Error(const QString& Format, const QStringList& Args);
  // A time-stamped line under "Compilation", scrolled to the top of the panel; the root is
  // expanded when it was collapsed.
  void Compiler(const QString& Msg);
  void Compiler(const QString& Format, const QStringList& Args);
  // Collapses the tree and removes the "Compilation" root with its lines.
  void ResetCompilation();

  // The export: a framed heading, then one line per node (a tab per level below the roots),
  // each line ended by CR LF.
  QString MessagesAsText() const;
  // "hh:nn:ss:zzz" of `Time`, each ":" the user's time separator.
  static QString TimeStamp(const QTime& Time);

  void SetClock(TClock Clock) { FClock = std::move(Clock); }

  TMessagesTreeView* const MessagesTreeView;
  QAction* const CopyMessagesAction;
  QAction* const SaveMessagesAction;

 public slots:
  void CopyMessagesActionExecute();
  void SaveMessagesActionExecute();

 protected:
  void showEvent(QShowEvent* Event) override;

 private:
  void FormShow();
  // The first node in tree order whose text is `Caption`, else a new root appended.
  QTreeWidgetItem* FindOrCreateRoot(const QString& Caption);
  QTreeWidgetItem* AddCompilationLine(const QString& Msg);
  void ExpandWithChildren(QTreeWidgetItem* Item);

  Shared::TTranslator FTranslator;
  TClock FClock;
};

// The designer's one messages panel, set by the main window that creates it (cleared when it
// is freed).
extern TProgramMessagesDockForm* ProgramMessagesDockForm;

}  // namespace Lumetra::Designer
