// Archives laid out like a compiled app's, for the tests: stored entries under the traditional
// encryption with the archive password.
#pragma once

#include <gtest/gtest.h>
#include <zip.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <utility>
#include <vector>

#include "shared/Calculations.h"
#include "support/TestSupport.h"

namespace Lumetra::Tests {

using TEntries = std::vector<std::pair<QString, QByteArray>>;

// The bytes of an archive holding `Entries`, encrypted under `Password`.
inline QByteArray MakeArchive(const TEntries& Entries,
                              const QString& Password = Shared::GetArchivePassword()) {
  const QString path = NewTempDir(QStringLiteral("zip")) + QStringLiteral("app.zip");
  const QByteArray password = Password.toUtf8();
  int error = 0;
  zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  EXPECT_NE(archive, nullptr) << error;
  if (!archive) return {};
  for (const auto& [name, content] : Entries) {
    zip_source_t* source =
        zip_source_buffer(archive, content.constData(), zip_uint64_t(content.size()), 0);
    const zip_int64_t index =
        zip_file_add(archive, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
    EXPECT_GE(index, 0) << zip_strerror(archive);
    EXPECT_EQ(zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_STORE, 0), 0);
    EXPECT_EQ(zip_file_set_encryption(archive, zip_uint64_t(index), ZIP_EM_TRAD_PKWARE,
                                      password.constData()),
              0);
  }
  EXPECT_EQ(zip_close(archive), 0) << zip_strerror(archive);
  return ReadFileBytes(path);
}

}  // namespace Lumetra::Tests
