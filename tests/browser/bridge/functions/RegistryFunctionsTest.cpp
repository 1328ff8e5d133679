// kvo.registry through the real dispatcher against the real registry store, which lies in the
// test's own application data folder.
#include "../BridgeTestBench.h"
#include "platform/registry/Registry.h"
#include "platform/registry/RegistryStore.h"

using Lumetra::Platform::Registry;
using Lumetra::Platform::TRegistryStatus;
using Lumetra::Platform::TRegistryStore;
using Lumetra::Platform::TRegistryValue;
using Lumetra::Platform::TRegistryValueType;
using Lumetra::Tests::TBridgeTest;
using Lumetra::Tests::TMode;

namespace {

// Fixture for the registry table tests. Each call sends one request with the uuid "r1" and returns
// the reply text whole, so the tests compare exact strings and no parsed JSON.
class RegistryFunctionsTest : public TBridgeTest {
 protected:
  // The reply to the request of function `Id` with the `data` object `Data`; empty when the
  // request got none.
  QString Call(int Id, const QString& Data) {
    // Clearing first means the reply returned can only belong to this request. A reply left over
    // from an earlier call would otherwise be taken for this one.
    Posted.clear();
    // Data goes in unquoted, so it must already be JSON text. For example, Id 13002 with {"key":
    // "A", "name": "n"} becomes {"id": 13002, "uuid": "r1", "data": {"key": "A", "name": "n"}}.
    Send(QStringLiteral(R"({"id": %1, "uuid": "r1", "data": %2})").arg(QString::number(Id), Data));
    // A second reply fails the test. No reply returns the empty QString, which the case tables use
    // for "no reply".
    EXPECT_LE(Posted.size(), 1u);
    return Posted.empty() ? QString() : Posted[0];
  }
  // The reply a successful call gives with `Result`, and a failed one with `Text`.
  static QString Success(const QString& Result) {
    // Result is inserted as raw JSON. Text results therefore carry their own quotes, as in
    // Success(R"("blue")"), while booleans are passed bare as "true" or "false".
    return QStringLiteral(R"({"uuid": "r1", "success": true, "result": %1})").arg(Result);
  }
  static QString Failure(const QString& Text) {
    // Text is quoted here but not escaped, so it must not hold a quote or a backslash.
    return QStringLiteral(R"({"uuid": "r1", "success": false, "result": "%1"})").arg(Text);
  }
};

// The request ids of the six registry functions, numbered from 13001 up.
constexpr int WriteValue = 13001;
constexpr int ReadValue = 13002;
constexpr int ValueExist = 13003;
constexpr int DeleteValue = 13004;
constexpr int KeyExist = 13005;
constexpr int DeleteKey = 13006;

// One row of a table test. Name labels failures through SCOPED_TRACE, Id and Data make the
// request, and Reply is the exact text expected back.
struct TCase {
  const char* Name;
  int Id;
  QString Data;
  QString Reply;  // empty: no reply
};

// The required members, in order: the first one missing answers its failure and nothing is
// read after it; an array or an object where a text is read ends the call without a reply.
TEST_F(RegistryFunctionsTest, RequiredMembersAreCheckedInOrder) {
  const QString missingKey = Failure(QStringLiteral("Missing registry key."));
  const QString missingName = Failure(QStringLiteral("Missing value name."));
  // Several rows pair a missing member with a malformed later one. In "null key, name not read"
  // the array name would end the call without a reply if it were read, so getting missingKey
  // proves reading stopped at the key. "key exists reads no name" shows that KeyExist ignores name
  // and answers false for an absent key.
  const TCase cases[] = {
      {"no members", WriteValue, "{}", missingKey},
      {"empty key and name", WriteValue, R"({"key": "", "name": ""})", missingKey},
      {"null key, name not read", WriteValue, R"({"key": null, "name": [1]})", missingKey},
      {"null name", WriteValue, R"({"key": "Software\\T", "name": null, "value": "v"})",
       missingName},
      {"key an array", WriteValue, R"({"key": ["Software"], "name": "n"})", ""},
      {"name an object", WriteValue, R"({"key": "Software\\T", "name": {}})", ""},
      {"value an array", WriteValue, R"({"key": "Software\\T", "name": "n", "value": [1]})", ""},
      {"read without name", ReadValue, R"({"key": "Software\\T"})", missingName},
      {"read without key", ReadValue, R"({"name": "n"})", missingKey},
      {"exists without name", ValueExist, R"({"key": "Software\\T", "name": ""})", missingName},
      {"delete without key", DeleteValue, R"({"key": "", "name": "n"})", missingKey},
      {"delete without name", DeleteValue, R"({"key": "Software\\T"})", missingName},
      {"key exists, empty key", KeyExist, R"({"key": ""})", missingKey},
      {"key exists reads no name", KeyExist, R"({"key": "Software\\T", "name": [1]})",
       Success("false")},
      {"delete key without key", DeleteKey, R"({"name": "n"})", missingKey},
      {"delete key, key an object", DeleteKey, R"({"key": {}})", ""},
  };
  // The rows share one store and run in the order written.
  for (const TCase& c : cases) {
    // The row's name is attached to any failure reported inside this loop.
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(Call(c.Id, c.Data), c.Reply);
  }
  // None of these calls wrote anything: the value given as an array was never written.
  EXPECT_FALSE(Registry().KeyExists(QStringLiteral("Software\\T")));
  // No row may raise a dialog, whether the call failed or got no reply.
  EXPECT_TRUE(Dialogs.Shown.empty());
}

// One app's use of its key, in order, in the designer preview and at run time alike.
TEST_F(RegistryFunctionsTest, ValuesAreWrittenReadAndDeleted) {
  // Rows build on each other, so their order matters. "parent made" passes only because the write
  // to Software\Co\App\Window created App too. "delete it again" answers false because "delete a
  // value" removed Colour, matched without regard to case.
  const TCase cases[] = {
      {"read under a missing key", ReadValue, R"({"key": "Software\\Co\\App", "name": "Colour"})",
       Success(R"("")")},
      {"exists under a missing key", ValueExist,
       R"({"key": "Software\\Co\\App", "name": "Colour"})", Success("false")},
      {"delete under a missing key", DeleteValue,
       R"({"key": "Software\\Co\\App", "name": "Colour"})", Success("false")},
      {"missing key", KeyExist, R"({"key": "Software\\Co"})", Success("false")},
      {"write creates the key and its parents", WriteValue,
       R"({"key": "Software\\Co\\App\\Window", "name": "Colour", "value": "blue"})",
       Success("true")},
      {"parent made", KeyExist, R"({"key": "Software\\Co\\App"})", Success("true")},
      {"read back", ReadValue, R"({"key": "Software\\Co\\App\\Window", "name": "Colour"})",
       Success(R"("blue")")},
      {"names without regard to case", ReadValue,
       R"({"key": "\\software\\CO\\app\\window\\", "name": "COLOUR"})", Success(R"("blue")")},
      {"missing value under an existing key", ReadValue,
       R"({"key": "Software\\Co\\App\\Window", "name": "Size"})", Success(R"("")")},
      {"value absent writes the empty text", WriteValue,
       R"({"key": "Software\\Co\\App\\Window", "name": "Empty"})", Success("true")},
      {"empty value exists", ValueExist, R"({"key": "Software\\Co\\App\\Window", "name": "Empty"})",
       Success("true")},
      {"empty value reads empty", ReadValue,
       R"({"key": "Software\\Co\\App\\Window", "name": "Empty"})", Success(R"("")")},
      {"a number as written", WriteValue,
       R"({"key": "Software\\Co\\App\\Window", "name": "Zoom", "value": 1.50})", Success("true")},
      {"the number's text", ReadValue, R"({"key": "Software\\Co\\App\\Window", "name": "Zoom"})",
       Success(R"("1.50")")},
      {"true as text", WriteValue,
       R"({"key": "Software\\Co\\App\\Window", "name": "Zoom", "value": true})", Success("true")},
      {"replaced", ReadValue, R"({"key": "Software\\Co\\App\\Window", "name": "Zoom"})",
       Success(R"("true")")},
      {"quotes, backslashes, line breaks", WriteValue,
       R"({"key": "Software\\Co\\App\\Window", "name": "Text", "value": "a\"b\\c\r\nd"})",
       Success("true")},
      {"come back escaped", ReadValue, R"({"key": "Software\\Co\\App\\Window", "name": "Text"})",
       Success(R"("a\"b\\c\r\nd")")},
      {"slash inside a key name", WriteValue,
       R"({"key": "Software\\Co\\text/html", "name": "Type", "value": "x"})", Success("true")},
      {"is one key", KeyExist, R"({"key": "Software\\Co\\text"})", Success("false")},
      {"delete a value", DeleteValue, R"({"key": "Software\\Co\\App\\Window", "name": "colour"})",
       Success("true")},
      {"deleted", ValueExist, R"({"key": "Software\\Co\\App\\Window", "name": "Colour"})",
       Success("false")},
      {"delete it again", DeleteValue, R"({"key": "Software\\Co\\App\\Window", "name": "Colour"})",
       Success("false")},
      {"invalid path cannot be created", WriteValue,
       R"({"key": "Software\\\\Co", "name": "n", "value": "v"})", Success("false")},
      {"invalid path cannot be opened", ReadValue, R"({"key": "Software\\\\Co", "name": "n"})",
       Success(R"("")")},
      {"the root key is never deleted", DeleteKey, R"({"key": "\\"})", Success("false")},
      {"delete the branch", DeleteKey, R"({"key": "Software\\Co\\App"})", Success("true")},
      {"subkey gone", KeyExist, R"({"key": "Software\\Co\\App\\Window"})", Success("false")},
      {"its values gone", ReadValue, R"({"key": "Software\\Co\\App\\Window", "name": "Text"})",
       Success(R"("")")},
      {"sibling kept", KeyExist, R"({"key": "Software\\Co\\text/html"})", Success("true")},
      {"delete a missing key", DeleteKey, R"({"key": "Software\\Co\\App"})", Success("false")},
  };
  // The whole table runs once per mode against the same stored data. That is why the next line
  // wipes Software before each pass: otherwise the second pass's first reads would find the first
  // pass's values.
  for (const TMode mode : {TMode::Designer, TMode::Runtime}) {
    SetMode(Module, mode);
    // Deleting the top key resets the tree, so "read under a missing key" really starts with
    // nothing there.
    Registry().DeleteKey(QStringLiteral("Software"));
    for (const TCase& c : cases) {
      SCOPED_TRACE(c.Name);
      EXPECT_EQ(Call(c.Id, c.Data), c.Reply);
    }
  }
  // What the functions write are string values.
  TRegistryValue value;
  // Reading the store directly, not through the bridge, shows the kind the bridge stored, not just
  // its text.
  ASSERT_EQ(Registry().ReadValue(QStringLiteral("Software\\Co\\text/html"), QStringLiteral("Type"),
                                 value),
            TRegistryStatus::Ok);
  // The row that wrote "x" to Type left a plain String, not an expandable one.
  EXPECT_EQ(value, TRegistryValue::String(QStringLiteral("x")));
  EXPECT_TRUE(Dialogs.Shown.empty());
}

// Values of other kinds: expandable strings read as stored, the others end the read without a
// reply, and a write replaces any kind with a string.
TEST_F(RegistryFunctionsTest, OnlyTextValuesAreRead) {
  // The non-text values are put straight into the store, because the bridge's own write only ever
  // makes strings.
  const QString key = QStringLiteral("Software\\Co");
  ASSERT_TRUE(Registry().WriteValue(key, QStringLiteral("Path"),
                                    TRegistryValue::ExpandString(QStringLiteral("%HOME%\\x"))));
  ASSERT_TRUE(Registry().WriteValue(key, QStringLiteral("Count"), TRegistryValue::DWord(5)));
  ASSERT_TRUE(Registry().WriteValue(key, QStringLiteral("Big"), TRegistryValue::QWord(7)));
  ASSERT_TRUE(
      Registry().WriteValue(key, QStringLiteral("Bytes"), TRegistryValue::Binary("\x01\x02")));
  ASSERT_TRUE(Registry().WriteValue(key, QStringLiteral("List"),
                                    TRegistryValue::MultiString({QStringLiteral("a")})));
  // The warnings are collected only while this object lives. It is made before the table, so all
  // four failed reads are counted below.
  Lumetra::Tests::TBridgeWarnings warnings;
  // Four rows (DWORD, QWORD, bytes, list) expect no reply. ValueExist still answers true for a
  // non-text value, and the write then turns Count from a DWORD into the string "6".
  const TCase cases[] = {
      {"expandable string, unexpanded", ReadValue, R"({"key": "Software\\Co", "name": "Path"})",
       Success(R"("%HOME%\\x")")},
      {"DWORD", ReadValue, R"({"key": "Software\\Co", "name": "Count"})", ""},
      {"QWORD", ReadValue, R"({"key": "Software\\Co", "name": "Big"})", ""},
      {"bytes", ReadValue, R"({"key": "Software\\Co", "name": "Bytes"})", ""},
      {"list of texts", ReadValue, R"({"key": "Software\\Co", "name": "List"})", ""},
      {"such a value exists", ValueExist, R"({"key": "Software\\Co", "name": "Count"})",
       Success("true")},
      {"a write replaces it", WriteValue,
       R"({"key": "Software\\Co", "name": "Count", "value": "6"})", Success("true")},
      {"with a string", ReadValue, R"({"key": "Software\\Co", "name": "Count"})",
       Success(R"("6")")},
  };
  // The rows run in order, so "with a string" reads what "a write replaces it" stored.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(Call(c.Id, c.Data), c.Reply);
  }
  // Each read without a reply is logged.
  EXPECT_EQ(warnings.Texts.size(), 4) << warnings.Texts.join('\n').toStdString();
  for (const QString& text : warnings.Texts)
    EXPECT_TRUE(text.startsWith(QStringLiteral("kvo.registry.readValue() failed, no reply: ")))
        << text.toStdString();
}

// The real store, except that it refuses every value written.
class TRefusingStore : public Lumetra::Platform::IRegistry {
 public:
  // Every member except WriteValue and LastError forwards to the real store, so keys are created,
  // checked and deleted as usual.
  TRegistryStore FStore;
  bool KeyExists(const QString& Key) override { return FStore.KeyExists(Key); }
  bool CreateKey(const QString& Key) override { return FStore.CreateKey(Key); }
  bool DeleteKey(const QString& Key) override { return FStore.DeleteKey(Key); }
  bool GetKeyNames(const QString& Key, QStringList& Names) override {
    return FStore.GetKeyNames(Key, Names);
  }
  bool ValueExists(const QString& Key, const QString& Name) override {
    return FStore.ValueExists(Key, Name);
  }
  TRegistryStatus ReadValue(const QString& Key, const QString& Name,
                            TRegistryValue& Value) override {
    return FStore.ReadValue(Key, Name, Value);
  }
  // Every value write is refused whatever its arguments. CreateKey still succeeds, so the key
  // exists before the refusal.
  bool WriteValue(const QString&, const QString&, const TRegistryValue&) override { return false; }
  bool DeleteValue(const QString& Key, const QString& Name) override {
    return FStore.DeleteValue(Key, Name);
  }
  bool GetValueNames(const QString& Key, QStringList& Names) override {
    return FStore.GetValueNames(Key, Names);
  }
  // A fixed reason lets the test find it inside the logged warning.
  QString LastError() const override { return QStringLiteral("the disk is full"); }
};

// A write refused once the key is open ends the call without a reply; the key made stays.
TEST_F(RegistryFunctionsTest, AWriteRefusedAfterTheKeyOpenedGetsNoReply) {
  // The refusing store lives on this stack frame, and the default registry is restored on the next
  // lines before it goes away.
  TRefusingStore store;
  Lumetra::Platform::SetRegistry(&store);
  // Created after the swap and before the call, so only the warning from the refused write is
  // counted.
  Lumetra::Tests::TBridgeWarnings warnings;
  // The empty QString means the write produced no reply at all, not even a failure.
  EXPECT_EQ(Call(WriteValue, R"({"key": "Software\\Co", "name": "n", "value": "v"})"), QString());
  Lumetra::Platform::SetRegistry(nullptr);
  // The key created through FStore is visible through Registry() after the reset, because both
  // read the same stored data. The value, by contrast, was never written.
  EXPECT_TRUE(Registry().KeyExists(QStringLiteral("Software\\Co")));
  EXPECT_FALSE(Registry().ValueExists(QStringLiteral("Software\\Co"), QStringLiteral("n")));
  // ASSERT stops the test here, so Texts[0] on the next line is never read from an empty list.
  ASSERT_EQ(warnings.Texts.size(), 1);
  EXPECT_TRUE(warnings.Texts[0].contains(QStringLiteral("the disk is full")))
      << warnings.Texts[0].toStdString();
}

}  // namespace
