// The bridge's dispatcher: a hostile message of the app's own page, handed over as the browser
// hands it, to a module in runtime mode (the runtime host's, with its fake window) and to one
// in the designer's preview (with the preview's window host), each served by fakes only
// (BridgeFuzzBench.h). Each request is answered at most once, for its own uuid, with a reply
// that reads as JSON; a handler that returns has answered; the preview runs no runtime-only
// function; no file beside the served folder changes.
//
// Input: the message's JSON text (UTF-8).
#include <QRegularExpression>

#include "BridgeFuzzBench.h"
#include "SourceSeeds.h"
#include "shared/StrUtils.h"

using namespace Lumetra;

namespace {

using Shared::TStrUtils;

// A value the seeds give a member of `data`, by its name.
QString SampleValue(const QString& Member) {
  static const QHash<QString, QString> samples = {
      {QStringLiteral("filePath"), QStringLiteral("notes/a.txt")},
      {QStringLiteral("dirPath"), QStringLiteral("notes")},
      {QStringLiteral("fileMask"), QStringLiteral("*.txt")},
      {QStringLiteral("allDirs"), QStringLiteral("true")},
      {QStringLiteral("contents"), QStringLiteral("aGVsbG8=")},
      {QStringLiteral("items"),
       QStringLiteral(
           "[{\"caption\":\"&File\",\"id\":\"1\",\"items\":[{\"caption\":\"-\","
           "\"id\":\"2\"},{\"caption\":\"Open\",\"id\":\"007\",\"enabled\":\"false\"}]}]")},
      {QStringLiteral("id"), QStringLiteral("7")},
      {QStringLiteral("key"), QStringLiteral("Software\\Fuzz")},
      {QStringLiteral("name"), QStringLiteral("Value")},
      {QStringLiteral("value"), QStringLiteral("text")},
      {QStringLiteral("url"), QStringLiteral("https://example.com/")},
      {QStringLiteral("command"), QStringLiteral("echo hi")},
      {QStringLiteral("sourceFile"), QStringLiteral("/data/list.json")},
      {QStringLiteral("targetFile"), QStringLiteral("list.json")},
      {QStringLiteral("fileTypes"), QStringLiteral("Text|*.txt;All|*.*")},
      {QStringLiteral("state"), QStringLiteral("maximized")},
      {QStringLiteral("border"), QStringLiteral("dialog")},
      {QStringLiteral("zoom"), QStringLiteral("1.5")},
  };
  return samples.value(Member, QStringLiteral("1"));
}

void WriteSeeds(const QDir& Folder) {
  // One request per function of the table, every member given.
  for (const Browser::TBridgeFunction& function : Browser::TBridgeFunctions::All()) {
    QStringList members;
    for (const QString& member : Browser::TBridgeFunctions::MemberNames(function))
      members << TStrUtils::StringToJsonString(member) + QStringLiteral(": ") +
                     TStrUtils::StringToJsonString(SampleValue(member));
    const QString request = QStringLiteral("{\"id\": %1, \"uuid\": \"u-%1\", \"data\": {%2}}")
                                .arg(function.IdNumber())
                                .arg(members.join(QStringLiteral(", ")));
    Fuzz::WriteSeed(Folder, QStringLiteral("function-%1").arg(function.IdNumber()),
                    request.toUtf8());
  }
  // The requests the bridge's tests send.
  Fuzz::CopyQuotedSeeds(Folder, QStringLiteral("tests/browser/bridge"), QStringLiteral("*.cpp"),
                        QRegularExpression(QStringLiteral(R"re(R"\((\{"id".*?)\)")re")));
}

// What each fresh folder holds before the message comes, for the file and folder functions.
void PrepareFolder(const QString& Folder) {
  QDir(Folder).mkpath(QStringLiteral("notes/deep"));
  for (const char* name : {"notes/a.txt", "notes/deep/b.kvo"}) {
    QFile file(Folder + QLatin1Char('/') + QLatin1String(name));
    Fuzz::Check(file.open(QIODevice::WriteOnly) && file.write("x\r\n") == 3,
                "cannot prepare the served folder");
  }
}

}  // namespace

LUMETRA_FUZZ_WIDGET_SEEDS(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > 64 * 1024) return 0;
  const QString text = QString::fromUtf8(Fuzz::Bytes(Data, Size));
  if (!Fuzz::TBridgeFuzzBench::StaysInFolder(text)) return 0;
  static Fuzz::TBridgeFuzzBench bench;
  for (const auto mode :
       {Fuzz::TBridgeFuzzBench::TMode::Runtime, Fuzz::TBridgeFuzzBench::TMode::Designer})
    bench.Dispatch(mode, text, PrepareFolder);
  return 0;
}
