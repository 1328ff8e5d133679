// What the main window's tests share: a small saved project to open, and the lines the
// messages panel shows.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <QTreeWidgetItemIterator>

#include "designer/main/ProgramMessagesDockForm.h"
#include "shared/ProjectFile.h"

namespace Lumetra::Designer::Tests {

// A project file `Name`.kvo in `Folder` whose start page is beside it.
inline QString WriteProject(const QString& Folder, const QString& Name) {
  Shared::TProjectFileData data;
  data.ID = Shared::TProjectFileData::NewAppID();
  data.AppName = Name;
  data.IndexHtmlFilePath = Folder + "index.html";
  const QString path = Folder + Name + ".kvo";
  Shared::TProjectFile codec;
  EXPECT_TRUE(codec.SaveToFile(data, path)) << codec.ErrorText().toStdString();
  return path;
}

// The messages panel's lines as shown (their groups' titles left out); none without the panel.
inline QStringList MessageLines() {
  QStringList lines;
  if (!ProgramMessagesDockForm) return lines;
  for (QTreeWidgetItemIterator it(ProgramMessagesDockForm->MessagesTreeView); *it; ++it)
    if ((*it)->childCount() == 0) lines << (*it)->text(0);
  return lines;
}

}  // namespace Lumetra::Designer::Tests
