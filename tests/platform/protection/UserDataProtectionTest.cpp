/*
 * Checks TUserDataProtection, which seals byte strings with a key kept in a file and opens them
 * again. Each test builds a protector on a key-file path, round-trips data through Protect and
 * Unprotect, then inspects the blob, the key file and the permission bits of the file and its
 * folder. It also checks what happens with a foreign key, damaged blobs, a missing key file and a
 * damaged key file.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <QFile>
#include <QFileInfo>

#include "platform/protection/UserDataProtection.h"
#include "support/TestSupport.h"

using Lumetra::Platform::TUserDataProtection;
using Lumetra::Tests::NewTempDir;
using Lumetra::Tests::ReadFileBytes;
using Lumetra::Tests::WriteFileBytes;

namespace {

// Keeps the permission bits, including setuid, setgid and sticky, and drops the file-type bits of
// st_mode, so a private file compares equal to 0600.
mode_t ModeOf(const QString& Path) {
  struct stat info {};
  EXPECT_EQ(::stat(QFile::encodeName(Path).constData(), &info), 0);
  return info.st_mode & 07777;
}

TEST(UserDataProtection, RoundTripUnderAKeyFileMadeForItsOwnerOnly) {
  // The test never creates the two folders appended here, so the folder mode checked below belongs
  // to folders the protector made itself.
  const QString folder = NewTempDir(QStringLiteral("keys")) + QStringLiteral("deeper/still/");
  TUserDataProtection protection(folder + QStringLiteral("user.key"));
  for (const QByteArray& data :
       {QByteArray("sk-proj-0123456789"), QByteArray(), QByteArray(5000, '\0')}) {
    const std::optional<QByteArray> blob = protection.Protect(data);
    ASSERT_TRUE(blob);
    EXPECT_TRUE(blob->startsWith(QByteArray("LUDP\x01", 5)));
    // Each blob is a 5-byte header, 12 bytes, the data and 16 more bytes: the 18-byte text gives
    // 51, empty data 33, and the 5000 zero bytes 5033.
    EXPECT_EQ(blob->size(), 5 + 12 + data.size() + 16);
    // This check is skipped for empty data, because every byte array contains the empty array.
    if (!data.isEmpty()) {
      EXPECT_FALSE(blob->contains(data));
    }
    EXPECT_EQ(protection.Unprotect(*blob), data);
  }
  EXPECT_EQ(ModeOf(folder + QStringLiteral("user.key")), 0600u);
  EXPECT_EQ(ModeOf(folder), 0700u);
  // The key file holds exactly 32 bytes.
  EXPECT_EQ(ReadFileBytes(folder + QStringLiteral("user.key")).size(), 32);
  // A fresh nonce every time.
  EXPECT_NE(protection.Protect("same"), protection.Protect("same"));
}

TEST(UserDataProtection, RefusesForeignDamagedAndShortForms) {
  const QString folder = NewTempDir(QStringLiteral("keys"));
  TUserDataProtection mine(folder + QStringLiteral("mine.key"));
  TUserDataProtection other(folder + QStringLiteral("other.key"));
  // Six bytes of text make a 39-byte blob, so index 0 and 4 hit the header, 6 the 12 bytes after
  // it, 20 the sealed text and 38 the last byte.
  const QByteArray blob = mine.Protect("secret").value();
  // This makes the other key file exist first, so the refusal below comes from a different key
  // rather than a missing one.
  ASSERT_TRUE(other.Protect("x"));
  EXPECT_FALSE(other.Unprotect(blob));
  for (int i : {0, 4, 6, 20, static_cast<int>(blob.size()) - 1}) {
    QByteArray damaged = blob;
    damaged[i] = static_cast<char>(damaged[i] ^ 0x01);
    EXPECT_FALSE(mine.Unprotect(damaged)) << i;
  }
  EXPECT_FALSE(mine.Unprotect(blob.left(blob.size() - 1)));
  // Twenty bytes is below the 33 that even empty data needs.
  EXPECT_FALSE(mine.Unprotect(blob.left(20)));
  EXPECT_FALSE(mine.Unprotect("sk-plain"));
}

TEST(UserDataProtection, OpeningNeverMakesAKeyAndADamagedKeyIsKept) {
  const QString folder = NewTempDir(QStringLiteral("keys"));
  TUserDataProtection absent(folder + QStringLiteral("absent.key"));
  // A well-formed header with 40 bytes still fails when no key exists, and the failed read leaves
  // no key file behind.
  EXPECT_FALSE(absent.Unprotect(QByteArray("LUDP\x01", 5) + QByteArray(40, 'x')));
  EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("absent.key")));

  WriteFileBytes(folder + QStringLiteral("short.key"), "too short");
  TUserDataProtection damaged(folder + QStringLiteral("short.key"));
  // A 9-byte key file is not the 32 bytes expected, so Protect refuses and the file is left as it
  // was instead of being replaced by a new key.
  EXPECT_FALSE(damaged.Protect("secret"));
  EXPECT_EQ(ReadFileBytes(folder + QStringLiteral("short.key")), QByteArray("too short"));
}

TEST(UserDataProtection, DefaultKeyFileLiesInTheUsersConfigurationFolder) {
  EXPECT_EQ(
      TUserDataProtection::DefaultKeyFilePath(),
      qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/Ostrand/Lumetra/UserData.key"));
  // A default-constructed protector uses DefaultKeyFilePath, and a second default instance opens
  // the blob, so the key persists in that file.
  TUserDataProtection protection;
  const QByteArray blob = protection.Protect("secret").value();
  EXPECT_EQ(ModeOf(TUserDataProtection::DefaultKeyFilePath()), 0600u);
  EXPECT_EQ(TUserDataProtection().Unprotect(blob), QByteArray("secret"));
}

}  // namespace
