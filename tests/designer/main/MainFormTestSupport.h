// What the main window's tests share: a small saved project to open.
#pragma once

#include <gtest/gtest.h>

#include <QString>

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

}  // namespace Lumetra::Designer::Tests
