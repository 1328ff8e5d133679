/*
 * Exercises TRegistryStore, a registry of keys, subkeys and typed values kept as one JSON file,
 * together with the process-wide Registry and SetRegistry pair. Tests create a store on a fresh
 * path, often write through one instance and read through another, and inspect both the API
 * results and the raw file. They cover case-insensitive names that keep their first spelling, the
 * empty name as default value, path spellings, the JSON layout, how damaged and newer files are
 * treated, and several processes writing at once. Misses return a status or false, and LastError
 * carries the reason for real failures.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QStringList>
#include <memory>
#include <utility>
#include <vector>

#include "platform/registry/Registry.h"
#include "platform/registry/RegistryStore.h"
#include "support/TestSupport.h"

using namespace Lumetra::Platform;
using Lumetra::Tests::NewTempDir;
using Lumetra::Tests::ReadFileBytes;
using Lumetra::Tests::WriteFileBytes;

namespace {

// Converts a UTF-8 literal into a QString; the names beyond ASCII used below depend on this.
QString S(const char* text) { return QString::fromUtf8(text); }

// A store file in a fresh folder of the test's own.
QString NewStorePath() { return NewTempDir(S("registry")) + S("store/HKEY_CURRENT_USER.json"); }

// Lists regular files in the store's folder, sorted by name, so a kept-aside copy named
// HKEY_CURRENT_USER.json.damaged- followed by a suffix sorts between the store and its .lock file.
QStringList FilesBeside(const QString& storePath) {
  return QDir(QFileInfo(storePath).absolutePath()).entryList(QDir::Files, QDir::Name);
}

}  // namespace

TEST(RegistryStore, NamesIgnoreCaseAndKeepTheirSpelling) {
  const QString file = NewStorePath();
  TRegistryStore store(file);
  const QString options = S("Software\\Ostrand\\Lumetra\\Options");
  // Writing a value creates every missing key on its path, which is why the parent keys checked
  // below exist.
  ASSERT_TRUE(store.WriteString(options, S("Language"), S("es-ES")));

  QString text;
  // Each part of the path and the value name is matched regardless of case.
  EXPECT_EQ(store.ReadString(S("SOFTWARE\\ostrand\\LUMETRA\\options"), S("LANGUAGE"), text),
            TRegistryStatus::Ok);
  EXPECT_EQ(text, S("es-ES"));
  EXPECT_TRUE(store.KeyExists(S("software\\OSTRAND\\lumetra")));
  EXPECT_TRUE(store.ValueExists(S("software\\ostrand\\lumetra\\OPTIONS"), S("language")));

  // Writing under another spelling replaces the value and keeps the first spellings.
  ASSERT_TRUE(store.WriteString(options.toUpper(), S("LANGUAGE"), S("de-DE")));
  ASSERT_TRUE(store.CreateKey(S("software\\ostrand\\lumetra\\Recent")));
  QStringList names;
  ASSERT_TRUE(store.GetValueNames(S("software\\ostrand\\lumetra\\options"), names));
  // The value keeps the spelling of its first write, although it was just rewritten as LANGUAGE.
  EXPECT_EQ(names, QStringList{S("Language")});
  ASSERT_TRUE(store.GetKeyNames(S("software\\ostrand\\lumetra"), names));
  EXPECT_EQ(names, (QStringList{S("Options"), S("Recent")}));
  // An empty path names the root, whose only subkey is Software.
  ASSERT_TRUE(store.GetKeyNames(S(""), names));
  EXPECT_EQ(names, QStringList{S("Software")});
  EXPECT_EQ(store.ReadString(S("Software\\Ostrand\\Lumetra\\Options"), S("Language"), text),
            TRegistryStatus::Ok);
  EXPECT_EQ(text, S("de-DE"));

  // Names are compared beyond ASCII as well.
  ASSERT_TRUE(store.WriteString(S("Software\\Ärger"), S("Größe"), S("1")));
  // Ä matches ä and ö matches Ö, but Arger does not match Ärger: case is ignored, accents are not.
  EXPECT_TRUE(store.ValueExists(S("software\\ärger"), S("GRÖßE")));
  EXPECT_TRUE(store.KeyExists(S("SOFTWARE\\ÄRGER")));
  EXPECT_FALSE(store.KeyExists(S("Software\\Arger")));

  // The raw file holds the first spelling of the key and never the upper-case one written later.
  const QByteArray bytes = ReadFileBytes(file);
  EXPECT_TRUE(bytes.contains("\"Ostrand\"")) << bytes.constData();
  EXPECT_FALSE(bytes.contains("OSTRAND")) << bytes.constData();
}

TEST(RegistryStore, TypedValuesRoundTrip) {
  QByteArray allBytes;
  // All 256 byte values are used, so the binary case covers zero and high bytes.
  for (int b = 0; b < 256; ++b) allBytes.append(static_cast<char>(b));
  // 9007199254740993 is 2^53 + 1, which a double cannot hold exactly, so that case fails if a
  // QWORD passes through a floating-point number on its way to the file and back.
  const struct {
    const char* name;
    TRegistryValue value;
  } cases[] = {
      {"text", TRegistryValue::String(S("Grüße \"quoted\" back\\slash\ttab\r\nline"))},
      {"text with nul", TRegistryValue::String(QString(QChar(0)) + S("after nul") + QChar(1))},
      {"empty text", TRegistryValue::String(QString())},
      {"expand", TRegistryValue::ExpandString(S("%USERPROFILE%\\Documents"))},
      {"dword zero", TRegistryValue::DWord(0)},
      {"dword max", TRegistryValue::DWord(0xFFFFFFFFu)},
      {"qword max", TRegistryValue::QWord(0xFFFFFFFFFFFFFFFFull)},
      {"qword above double precision", TRegistryValue::QWord(9007199254740993ull)},
      {"binary", TRegistryValue::Binary(allBytes)},
      {"empty binary", TRegistryValue::Binary(QByteArray())},
      {"multi", TRegistryValue::MultiString({S("one"), S(""), S("drei ü")})},
      {"empty multi", TRegistryValue::MultiString({})},
  };
  const QString file = NewStorePath();
  {
    // The writer lives in its own scope and is gone before the reader is made, so every value the
    // reader returns came through the file.
    TRegistryStore writer(file);
    for (const auto& c : cases)
      ASSERT_TRUE(writer.WriteValue(S("Software\\Types"), S(c.name), c.value)) << c.name;
  }
  TRegistryStore reader(file);
  for (const auto& c : cases) {
    TRegistryValue value;
    ASSERT_EQ(reader.ReadValue(S("Software\\Types"), S(c.name), value), TRegistryStatus::Ok)
        << c.name;
    // The kind is compared on its own as well as inside the whole value.
    EXPECT_EQ(value.Type(), c.value.Type()) << c.name;
    EXPECT_EQ(value, c.value) << c.name;
  }

  // Texts come back as stored (never expanded); other kinds are not texts.
  QString text;
  EXPECT_EQ(reader.ReadString(S("Software\\Types"), S("expand"), text), TRegistryStatus::Ok);
  EXPECT_EQ(text, S("%USERPROFILE%\\Documents"));
  // A DWORD read as text gives WrongType, and the out-parameter is cleared rather than left
  // holding the previous text.
  EXPECT_EQ(reader.ReadString(S("Software\\Types"), S("dword max"), text),
            TRegistryStatus::WrongType);
  EXPECT_TRUE(text.isEmpty());

  // A string write replaces a value of any kind.
  ASSERT_TRUE(reader.WriteString(S("Software\\Types"), S("DWORD MAX"), S("now text")));
  TRegistryValue value;
  ASSERT_EQ(reader.ReadValue(S("Software\\Types"), S("dword max"), value), TRegistryStatus::Ok);
  EXPECT_EQ(value, TRegistryValue::String(S("now text")));
}

TEST(RegistryStore, DefaultValueIsTheEmptyName) {
  TRegistryStore store(NewStorePath());
  // A leading backslash is accepted and means the same as no backslash.
  const QString key = S("\\Software\\Classes\\OstrandLumetraApp\\shell\\open\\command");
  ASSERT_TRUE(store.CreateKey(key));
  // Creating a key gives it no default value.
  EXPECT_FALSE(store.ValueExists(key, QString()));
  // The text is pre-filled so the check below proves a missed read clears it.
  QString text = S("stale");
  EXPECT_EQ(store.ReadString(key, QString(), text), TRegistryStatus::ValueNotFound);
  EXPECT_TRUE(text.isEmpty());

  const QString command = S("\"/opt/My Programs/Lumetra/Lumetra.exe\" \"%1\"");
  ASSERT_TRUE(store.WriteString(key, QString(), command));
  ASSERT_TRUE(store.WriteString(key, S("Named"), S("other")));
  EXPECT_TRUE(store.ValueExists(key, QString()));
  EXPECT_EQ(store.ReadString(key, QString(), text), TRegistryStatus::Ok);
  EXPECT_EQ(text, command);
  QStringList names;
  ASSERT_TRUE(store.GetValueNames(key, names));
  // The default value is listed as the empty name, ahead of Named.
  EXPECT_EQ(names, (QStringList{QString(), S("Named")}));

  EXPECT_TRUE(store.DeleteValue(key, QString()));
  EXPECT_FALSE(store.ValueExists(key, QString()));
  // Deleting the default leaves the other values, and the lower-case lookup shows value names
  // ignore case.
  EXPECT_TRUE(store.ValueExists(key, S("named")));
}

TEST(RegistryStore, DeleteKeyRemovesTheWholeBranch) {
  const QString file = NewStorePath();
  TRegistryStore store(file);
  ASSERT_TRUE(store.WriteString(S("Software\\Classes\\.kvo"), QString(), S("OstrandLumetraApp")));
  ASSERT_TRUE(store.WriteString(S("Software\\Classes\\OstrandLumetraApp"), QString(), S("app")));
  ASSERT_TRUE(store.WriteString(S("Software\\Classes\\OstrandLumetraApp\\DefaultIcon"), QString(),
                                S("icon")));
  ASSERT_TRUE(store.WriteString(S("Software\\Classes\\OstrandLumetraApp\\shell\\open\\command"),
                                QString(), S("cmd")));

  // Lower case and a leading backslash name the same key; the call removes it and every key under
  // it, while its sibling .kvo stays.
  EXPECT_TRUE(store.DeleteKey(S("\\software\\classes\\ostrandlumetraapp")));
  for (const char* gone :
       {"Software\\Classes\\OstrandLumetraApp", "Software\\Classes\\OstrandLumetraApp\\DefaultIcon",
        "Software\\Classes\\OstrandLumetraApp\\shell",
        "Software\\Classes\\OstrandLumetraApp\\shell\\open\\command"})
    EXPECT_FALSE(store.KeyExists(S(gone))) << gone;
  EXPECT_TRUE(store.KeyExists(S("Software\\Classes\\.kvo")));
  // Deleting what is already gone returns false, both for the key and for a former subkey.
  EXPECT_FALSE(store.DeleteKey(S("Software\\Classes\\OstrandLumetraApp")));
  EXPECT_FALSE(store.DeleteKey(S("Software\\Classes\\OstrandLumetraApp\\DefaultIcon")));

  // A new key of the deleted name starts empty.
  ASSERT_TRUE(store.CreateKey(S("Software\\Classes\\OstrandLumetraApp")));
  QStringList names;
  ASSERT_TRUE(store.GetKeyNames(S("Software\\Classes\\OstrandLumetraApp"), names));
  EXPECT_TRUE(names.isEmpty());

  // The root key is never deleted, whatever its spelling.
  for (const char* root : {"", "\\", "\\\\"}) {
    // Each of the three spellings fails and leaves a reason in LastError, and the rest of the
    // registry survives.
    EXPECT_FALSE(store.DeleteKey(S(root))) << root;
    EXPECT_FALSE(store.LastError().isEmpty()) << root;
  }
  EXPECT_TRUE(store.KeyExists(S("Software\\Classes\\.kvo")));
}

TEST(RegistryStore, ReadsNeverCreateKeys) {
  const QString file = NewStorePath();
  TRegistryStore store(file);
  const QString key = S("Software\\Ostrand\\Lumetra\\Options");
  // Each out-parameter starts stale so the checks show that misses reset them: text empty, value
  // back to a default TRegistryValue, names empty.
  QString text = S("stale");
  TRegistryValue value = TRegistryValue::DWord(7);
  QStringList names{S("stale")};
  EXPECT_EQ(store.ReadString(key, S("Language"), text), TRegistryStatus::KeyNotFound);
  EXPECT_TRUE(text.isEmpty());
  EXPECT_EQ(store.ReadValue(key, S("Language"), value), TRegistryStatus::KeyNotFound);
  EXPECT_EQ(value, TRegistryValue());
  EXPECT_FALSE(store.ValueExists(key, S("Language")));
  EXPECT_FALSE(store.DeleteValue(key, S("Language")));
  EXPECT_FALSE(store.GetKeyNames(key, names));
  EXPECT_TRUE(names.isEmpty());
  EXPECT_FALSE(store.GetValueNames(key, names));
  EXPECT_FALSE(store.KeyExists(key));
  // A missing key is not an error, so LastError stays empty.
  EXPECT_TRUE(store.LastError().isEmpty()) << qPrintable(store.LastError());
  // A missing store is an empty registry, and looking at it leaves no trace.
  EXPECT_FALSE(QFileInfo::exists(QFileInfo(file).absolutePath()));

  // Creating a parent key does not create the child, so the read is still KeyNotFound; once the
  // key itself exists, the same read becomes ValueNotFound.
  ASSERT_TRUE(store.CreateKey(S("Software\\Ostrand")));
  EXPECT_EQ(store.ReadString(key, S("Language"), text), TRegistryStatus::KeyNotFound);
  EXPECT_FALSE(store.KeyExists(S("Software\\Ostrand\\Lumetra")));
  ASSERT_TRUE(store.CreateKey(key));
  EXPECT_EQ(store.ReadString(key, S("Language"), text), TRegistryStatus::ValueNotFound);
  // Deleting a value that is not there returns false even though its key exists.
  EXPECT_FALSE(store.DeleteValue(key, S("Language")));
}

TEST(RegistryStore, KeyPathSpellings) {
  TRegistryStore store(NewStorePath());
  ASSERT_TRUE(store.WriteString(S("\\Software\\Classes\\.kvo"), QString(), S("OstrandLumetraApp")));
  // A leading backslash, a trailing backslash and any mix of case all reach the same key.
  for (const char* same : {"Software\\Classes\\.kvo", "\\Software\\Classes\\.kvo",
                           "software\\classes\\.KVO\\", "\\SOFTWARE\\Classes\\.kvo\\"}) {
    QString text;
    EXPECT_EQ(store.ReadString(S(same), QString(), text), TRegistryStatus::Ok) << same;
    EXPECT_EQ(text, S("OstrandLumetraApp")) << same;
  }
  QStringList names;
  // A lone backslash names the root, as the empty path does.
  ASSERT_TRUE(store.GetKeyNames(S("\\"), names));
  EXPECT_EQ(names, QStringList{S("Software")});

  // A slash is an ordinary character of a key name.
  ASSERT_TRUE(store.CreateKey(S("Software\\a/b")));
  // Software\a/b is a single key, and no key named a is made.
  EXPECT_FALSE(store.KeyExists(S("Software\\a")));

  // A doubled backslash at the start, middle or end is invalid: reads return Failed with a reason,
  // while existence checks, creates and writes return false and make nothing.
  for (const char* invalid : {"Software\\\\Classes", "\\\\Software", "Software\\Classes\\\\"}) {
    QString text;
    EXPECT_EQ(store.ReadString(S(invalid), QString(), text), TRegistryStatus::Failed) << invalid;
    EXPECT_FALSE(store.LastError().isEmpty()) << invalid;
    EXPECT_FALSE(store.KeyExists(S(invalid))) << invalid;
    EXPECT_FALSE(store.CreateKey(S(invalid))) << invalid;
    EXPECT_FALSE(store.WriteString(S(invalid), S("x"), S("y"))) << invalid;
  }
  ASSERT_TRUE(store.GetKeyNames(S("Software"), names));
  // Only the two keys made above are listed. a/b comes before Classes although it was made later,
  // and although C precedes a in code-unit order, so listing order is neither creation order nor a
  // case-sensitive sort.
  EXPECT_EQ(names, (QStringList{S("a/b"), S("Classes")}));
}

TEST(RegistryStore, FileLayoutAndPersistence) {
  const QString file = NewStorePath();
  {
    // Scoped so this instance is destroyed before another one reads the file.
    TRegistryStore store(file);
    ASSERT_TRUE(store.WriteString(S("Software\\Classes\\.kvo"), QString(), S("OstrandLumetraApp")));
    ASSERT_TRUE(store.WriteValue(S("Software\\App"), S("Count"), TRegistryValue::DWord(42)));
    ASSERT_TRUE(store.WriteValue(S("Software\\App"), S("Big"), TRegistryValue::QWord(1ull << 63)));
    ASSERT_TRUE(store.WriteValue(S("Software\\App"), S("Blob"),
                                 TRegistryValue::Binary(QByteArray("\x00\xff\x10", 3))));
    ASSERT_TRUE(store.WriteValue(S("Software\\App"), S("List"),
                                 TRegistryValue::MultiString({S("a"), S("b")})));
    ASSERT_TRUE(
        store.WriteValue(S("Software\\App"), S("Path"), TRegistryValue::ExpandString(S("%HOME%"))));
  }

  // Another instance, as another program would, sees every value.
  TRegistryStore other(file);
  TRegistryValue value;
  // A lower-case path and name still match.
  ASSERT_EQ(other.ReadValue(S("software\\app"), S("big"), value), TRegistryStatus::Ok);
  EXPECT_EQ(value, TRegistryValue::QWord(1ull << 63));

  // The file is one JSON object with format and version at the top, then root, where each key is
  // an object with optional keys and values maps.
  const QJsonObject top = QJsonDocument::fromJson(ReadFileBytes(file)).object();
  EXPECT_EQ(top.value(S("format")).toString(), S("lumetra-registry"));
  EXPECT_EQ(top.value(S("version")).toInt(), 1);
  const QJsonObject software =
      top.value(S("root")).toObject().value(S("keys")).toObject().value(S("Software")).toObject();
  const QJsonObject kvo = software.value(S("keys"))
                              .toObject()
                              .value(S("Classes"))
                              .toObject()
                              .value(S("keys"))
                              .toObject()
                              .value(S(".kvo"))
                              .toObject();
  EXPECT_EQ(kvo.value(S("values")).toObject().value(QString()).toObject(),
            (QJsonObject{{S("type"), S("REG_SZ")}, {S("data"), S("OstrandLumetraApp")}}));
  // A key with no subkeys writes no keys member.
  EXPECT_FALSE(kvo.contains(S("keys")));
  const QJsonObject app =
      software.value(S("keys")).toObject().value(S("App")).toObject().value(S("values")).toObject();
  // A DWORD is written as a JSON number.
  EXPECT_EQ(app.value(S("Count")).toObject(),
            (QJsonObject{{S("type"), S("REG_DWORD")}, {S("data"), 42}}));
  // 1 << 63 is 9223372036854775808, beyond what a double holds exactly, so a QWORD is written as
  // decimal text.
  EXPECT_EQ(app.value(S("Big")).toObject(),
            (QJsonObject{{S("type"), S("REG_QWORD")}, {S("data"), S("9223372036854775808")}}));
  // Binary data is written as lower-case hex, two digits per byte: 00, ff, 10.
  EXPECT_EQ(app.value(S("Blob")).toObject(),
            (QJsonObject{{S("type"), S("REG_BINARY")}, {S("data"), S("00ff10")}}));
  EXPECT_EQ(app.value(S("List")).toObject(),
            (QJsonObject{{S("type"), S("REG_MULTI_SZ")}, {S("data"), QJsonArray{S("a"), S("b")}}}));
  EXPECT_EQ(app.value(S("Path")).toObject(),
            (QJsonObject{{S("type"), S("REG_EXPAND_SZ")}, {S("data"), S("%HOME%")}}));

  // Only the store and its lock file remain; both are the user's own.
  EXPECT_EQ(FilesBeside(file),
            (QStringList{S("HKEY_CURRENT_USER.json"), S("HKEY_CURRENT_USER.json.lock")}));
  // 0x0077 masks Qt's group and other permission flags, so neither the file nor its folder may
  // grant anything beyond the owner.
  EXPECT_EQ(QFile::permissions(file) & 0x0077, QFileDevice::Permissions());
  EXPECT_EQ(QFile::permissions(QFileInfo(file).absolutePath()) & 0x0077,
            QFileDevice::Permissions());

  // A store edited by hand in the same layout reads back.
  WriteFileBytes(file, R"({"format": "lumetra-registry", "version": 1, "root": {"keys":
      {"Software": {"values": {"Hand": {"type": "REG_BINARY", "data": "ABcd"}}}}}})");
  // The instance made before the rewrite reads the new contents, and the upper-case hex ABcd
  // decodes to the bytes ab and cd.
  ASSERT_EQ(other.ReadValue(S("Software"), S("hand"), value), TRegistryStatus::Ok);
  EXPECT_EQ(value, TRegistryValue::Binary(QByteArray("\xab\xcd", 2)));
}

TEST(RegistryStore, DamagedFileIsKeptAsideAtTheNextChange) {
  // Each text is unreadable in its own way: cut-off JSON, a top-level array, another format, no
  // version, a negative DWORD, the unknown type REG_NONE, odd-length hex, two subkeys that differ
  // only in case, a key name holding a backslash, and bytes that are not JSON.
  const char* damaged[] = {
      "{\"format\": \"lumetra-registry\", \"version\": 1, \"root\": {\"keys\": {",
      "[1, 2, 3]",
      "{\"format\": \"something else\", \"version\": 1}",
      "{\"format\": \"lumetra-registry\", \"root\": {}}",
      "{\"format\": \"lumetra-registry\", \"version\": 1, \"root\": {\"values\": "
      "{\"x\": {\"type\": \"REG_DWORD\", \"data\": -1}}}}",
      "{\"format\": \"lumetra-registry\", \"version\": 1, \"root\": {\"values\": "
      "{\"x\": {\"type\": \"REG_NONE\", \"data\": \"\"}}}}",
      "{\"format\": \"lumetra-registry\", \"version\": 1, \"root\": {\"values\": "
      "{\"x\": {\"type\": \"REG_BINARY\", \"data\": \"abc\"}}}}",
      "{\"format\": \"lumetra-registry\", \"version\": 1, \"root\": {\"keys\": "
      "{\"Software\": {}, \"SOFTWARE\": {}}}}",
      "{\"format\": \"lumetra-registry\", \"version\": 1, \"root\": {\"keys\": "
      "{\"a\\\\b\": {}}}}",
      "\xff\xfe garbage",
  };
  for (const char* contents : damaged) {
    SCOPED_TRACE(contents);
    // Each case gets a fresh folder, so the file count below sees only this case.
    const QString file = NewStorePath();
    const QByteArray bytes(contents);
    WriteFileBytes(file, bytes);
    TRegistryStore store(file);

    // While it is in place, reads fail and leave it untouched.
    QString text;
    // A damaged file is not read as an empty registry: reads fail with a reason that mentions
    // damage, and Software is not reported as existing.
    EXPECT_EQ(store.ReadString(S("Software"), S("x"), text), TRegistryStatus::Failed);
    EXPECT_TRUE(store.LastError().contains(S("damaged"))) << qPrintable(store.LastError());
    EXPECT_FALSE(store.KeyExists(S("Software")));
    // Reading neither rewrites nor moves the file.
    EXPECT_EQ(ReadFileBytes(file), bytes);

    // The next change keeps it under a clear name and starts a new store.
    ASSERT_TRUE(store.WriteString(S("Software\\New"), S("x"), S("fresh")));
    const QStringList files = FilesBeside(file);
    // Three files are left: the store, the kept copy and the lock, and by name the copy sorts
    // second.
    ASSERT_EQ(files.size(), 3) << qPrintable(files.join(S(", ")));
    const QString copy = QFileInfo(file).absolutePath() + QLatin1Char('/') + files.at(1);
    EXPECT_TRUE(files.at(1).startsWith(S("HKEY_CURRENT_USER.json.damaged-"))) << qPrintable(copy);
    EXPECT_EQ(ReadFileBytes(copy), bytes);
    // The reason left by this change names the copy's path.
    EXPECT_TRUE(store.LastError().contains(copy)) << qPrintable(store.LastError());
    QStringList names;
    ASSERT_TRUE(store.GetKeyNames(S("Software"), names));
    EXPECT_EQ(names, QStringList{S("New")});
    // The successful listing empties LastError again.
    EXPECT_TRUE(store.LastError().isEmpty());
  }
}

TEST(RegistryStore, OtherUnreadableFiles) {
  // A file of a later version is left alone: nothing reads it, nothing replaces it.
  const QString newer = NewStorePath();
  const QByteArray later("{\"format\": \"lumetra-registry\", \"version\": 2, \"root\": {}}");
  WriteFileBytes(newer, later);
  TRegistryStore store(newer);
  // Unlike a damaged file, version 2 is neither read nor moved aside: even the root is reported
  // missing, and the write fails with a reason that names the version.
  EXPECT_FALSE(store.KeyExists(QString()));
  EXPECT_FALSE(store.WriteString(S("Software"), S("x"), S("y")));
  EXPECT_TRUE(store.LastError().contains(S("version 2"))) << qPrintable(store.LastError());
  EXPECT_EQ(ReadFileBytes(newer), later);
  // No damaged copy is made.
  EXPECT_EQ(FilesBeside(newer).size(), 2);  // the store and its lock file

  // A file of no bytes holds nothing to keep: it is an empty registry.
  const QString empty = NewStorePath();
  WriteFileBytes(empty, QByteArray());
  TRegistryStore fresh(empty);
  // Here the root exists, unlike with the newer file, and the write succeeds without keeping the
  // empty file aside.
  EXPECT_TRUE(fresh.KeyExists(QString()));
  ASSERT_TRUE(fresh.WriteString(S("Software"), S("x"), S("y")));
  EXPECT_EQ(FilesBeside(empty).size(), 2);
  EXPECT_TRUE(fresh.LastError().isEmpty());
}

namespace {

// A store file whose Software\Bench key holds the given subkeys (name, JSON body), in the file
// order given, as a page that writes one key per record leaves it.
QByteArray StoreOfSiblings(const std::vector<std::pair<QString, QByteArray>>& Keys) {
  // Names are pasted in unescaped, so they must need no JSON escaping. Keys a and b give
  // "a":{},"b":{}, and the seven closing braces match the seven objects the prefix opens.
  QByteArray keys;
  for (const auto& [name, body] : Keys)
    keys += (keys.isEmpty() ? "\"" : ",\"") + name.toUtf8() + "\":" + body;
  return R"({"format":"lumetra-registry","version":1,"root":{"keys":{"Software":{"keys":)"
         R"({"Bench":{"keys":{)" +
         keys + "}}}}}}}";
}

QByteArray DWordKey(int Number) {
  // The body holds one REG_DWORD value named N, so 19000 gives data 19000.
  return R"({"values":{"N":{"type":"REG_DWORD","data":)" + QByteArray::number(Number) + "}}}";
}

}  // namespace

TEST(RegistryStore, ManySiblingKeysDecodeWithTheCaseRulesKept) {
  // Spellings vary in case and go beyond ASCII; no two fold to the same name.
  constexpr int KeyCount = 20000;
  std::vector<std::pair<QString, QByteArray>> keys;
  // i % 3 picks the spelling, and every thousandth key gets a value N equal to i. So 0 is KEY0,
  // 19000 is key19000 with N of 19000, 19997 is Äpfel-19997 and 19999 is key19999.
  for (int i = 0; i < KeyCount; ++i)
    keys.emplace_back((i % 3 == 0   ? S("KEY")
                       : i % 3 == 1 ? S("key")
                                    : S("Äpfel-")) +
                          QString::number(i),
                      i % 1000 == 0 ? DWordKey(i) : QByteArray("{}"));
  const QString file = NewStorePath();
  WriteFileBytes(file, StoreOfSiblings(keys));
  TRegistryStore store(file);
  QStringList names;
  // The path is matched ignoring case.
  ASSERT_TRUE(store.GetKeyNames(S("software\\BENCH"), names)) << qPrintable(store.LastError());
  ASSERT_EQ(names.size(), KeyCount);
  QStringList spelled;
  for (const auto& key : keys) spelled.append(key.first);
  // Comparing as sets checks only the spellings, not their order.
  EXPECT_EQ(QSet<QString>(names.begin(), names.end()),
            QSet<QString>(spelled.begin(), spelled.end()));
  // Each lookup spells the stored name in another case (key0 for KEY0, KEY19999 for key19999,
  // ÄPFEL-19997 for Äpfel-19997), while Apfel-19997 matches nothing.
  EXPECT_TRUE(store.KeyExists(S("Software\\Bench\\key0")));
  EXPECT_TRUE(store.KeyExists(S("Software\\Bench\\KEY19999")));
  EXPECT_TRUE(store.KeyExists(S("Software\\Bench\\ÄPFEL-19997")));
  EXPECT_FALSE(store.KeyExists(S("Software\\Bench\\Apfel-19997")));
  TRegistryValue value;
  // key19000 is a thousandth key, so it holds N, and the name n matches it ignoring case.
  ASSERT_EQ(store.ReadValue(S("Software\\Bench\\key19000"), S("n"), value), TRegistryStatus::Ok);
  EXPECT_EQ(value, TRegistryValue::DWord(19000));

  // Two siblings whose names differ only in case, however far apart, make the file damaged, as
  // they always have; the same name twice is one key, the later one in the file.
  struct TCase {
    const char* Name;
    std::pair<QString, QByteArray> Added;
    bool Damaged;
  };
  // kEY7 clashes with key7 because 7 % 3 is 1, äPFEL-2 with Äpfel-2, and Key19999 with the very
  // last key. key1 repeats key1 exactly, now with N of 2 instead of an empty body.
  const TCase cases[] = {
      {"case variant of an early key, added last", {S("kEY7"), "{}"}, true},
      {"case variant beyond ASCII", {S("äPFEL-2"), "{}"}, true},
      {"case variant of the key just before", {S("Key19999"), "{}"}, true},
      {"the same name again", {S("key1"), DWordKey(2)}, false},
  };
  for (const TCase& testCase : cases) {
    SCOPED_TRACE(testCase.Name);
    // Each case appends one key after all 20000 and writes its own file.
    std::vector<std::pair<QString, QByteArray>> hostile = keys;
    hostile.push_back(testCase.Added);
    const QString path = NewStorePath();
    WriteFileBytes(path, StoreOfSiblings(hostile));
    TRegistryStore hostileStore(path);
    // names is reused here, and its contents are not checked when the listing fails.
    const bool listed = hostileStore.GetKeyNames(S("Software\\Bench"), names);
    EXPECT_EQ(listed, !testCase.Damaged);
    if (testCase.Damaged) {
      EXPECT_TRUE(hostileStore.LastError().contains(S("two subkeys named")))
          << qPrintable(hostileStore.LastError());
      continue;
    }
    // The repeated name still counts as one key.
    EXPECT_EQ(names.size(), KeyCount);
    // KEY1 reaches key1 and finds the later body's value, 2.
    ASSERT_EQ(hostileStore.ReadValue(S("Software\\Bench\\KEY1"), S("N"), value),
              TRegistryStatus::Ok);
    EXPECT_EQ(value, TRegistryValue::DWord(2));
  }
}

TEST(RegistryStore, DefaultStoreLivesInTheApplicationDataFolder) {
  const QString expected =
      qEnvironmentVariable("XDG_CONFIG_HOME") + S("/lumetra-registry/HKEY_CURRENT_USER.json");
  // With nothing set, Registry uses the store at DefaultFilePath, so this write lands in that
  // file.
  EXPECT_EQ(TRegistryStore::DefaultFilePath(), expected);
  ASSERT_TRUE(
      Registry().WriteString(S("Software\\Ostrand\\Lumetra\\Options"), S("Language"), S("es-ES")));
  EXPECT_TRUE(ReadFileBytes(expected).contains("es-ES"));

  TRegistryStore replacement(NewStorePath());
  // SetRegistry points Registry at the empty replacement, and passing nullptr brings back the
  // default store with its earlier write.
  SetRegistry(&replacement);
  EXPECT_FALSE(Registry().KeyExists(S("Software")));
  SetRegistry(nullptr);
  EXPECT_TRUE(Registry().KeyExists(S("Software\\Ostrand")));
}

TEST(RegistryStore, ConcurrentProcessesLoseNoChange) {
  // The helper program's path comes from the LUMETRA_REGISTRY_WRITER_FIXTURE build definition.
  const QString program = S(LUMETRA_REGISTRY_WRITER_FIXTURE);
  const QString dir = NewTempDir(S("concurrent"));
  const QString file = dir + S("store/HKEY_CURRENT_USER.json");
  // The go and stop paths are handed to the helper processes. go is written only after every
  // process has started, and stop only after every writer has finished.
  const QString go = dir + S("go");
  const QString stop = dir + S("stop");
  const QString key = S("Software\\Shared");
  // Four writers with 250 writes each should leave 1000 values under the key.
  constexpr int WriterCount = 4;
  constexpr int WritesPerWriter = 250;

  std::vector<std::unique_ptr<QProcess>> writers;
  for (int w = 0; w < WriterCount; ++w) {
    auto& process = writers.emplace_back(std::make_unique<QProcess>());
    // Helper processes write their errors to the test's own stderr.
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start(program,
                   {S("write"), file, key, S("P%1").arg(w), QString::number(WritesPerWriter), go});
    ASSERT_TRUE(process->waitForStarted()) << qPrintable(process->errorString());
  }
  QProcess reader;
  reader.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  reader.start(program, {S("read"), file, key, go, stop});
  ASSERT_TRUE(reader.waitForStarted()) << qPrintable(reader.errorString());

  WriteFileBytes(go, QByteArray());
  for (auto& process : writers) {
    // Each writer gets up to four minutes.
    ASSERT_TRUE(process->waitForFinished(240000));
    EXPECT_EQ(process->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process->exitCode(), 0);
  }
  WriteFileBytes(stop, QByteArray());
  ASSERT_TRUE(reader.waitForFinished(60000));
  EXPECT_EQ(reader.exitCode(), 0) << "a reader saw an unreadable store";

  // A fresh instance reads the store once every process has ended.
  TRegistryStore store(file);
  QStringList names;
  ASSERT_TRUE(store.GetValueNames(key, names));
  EXPECT_EQ(names.size(), WriterCount * WritesPerWriter);
  ASSERT_TRUE(store.GetKeyNames(key, names));
  // The only direct subkeys are one per writer, P0 to P3.
  EXPECT_EQ(names.size(), WriterCount);
  for (int w = 0; w < WriterCount; ++w) {
    const QString prefix = S("P%1").arg(w);
    for (int n = 0; n < WritesPerWriter; ++n) {
      QString text;
      ASSERT_EQ(store.ReadString(key, prefix + S("-%1").arg(n), text), TRegistryStatus::Ok)
          << qPrintable(prefix) << " " << n;
      // Value P<w>-<n> holds the text P<w>:<n>, so P2-17 holds P2:17.
      EXPECT_EQ(text, prefix + S(":%1").arg(n));
      // For every tenth write, a subkey P<w>\K<n> is also checked for N equal to n, such as
      // Software\Shared\P1\K30 with N of 30.
      if (n % 10 == 0) {
        TRegistryValue value;
        EXPECT_EQ(store.ReadValue(key + S("\\%1\\K%2").arg(prefix).arg(n), S("N"), value),
                  TRegistryStatus::Ok);
        EXPECT_EQ(value, TRegistryValue::DWord(n));
      }
    }
  }
  // Apart from the store and its lock, no other files are left beside the store.
  EXPECT_EQ(FilesBeside(file),
            (QStringList{S("HKEY_CURRENT_USER.json"), S("HKEY_CURRENT_USER.json.lock")}));
}
