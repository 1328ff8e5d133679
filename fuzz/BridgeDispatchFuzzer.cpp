// The bridge's dispatcher: a hostile message of the app's own page, handed over as the browser
// hands it, to a module in runtime mode (the runtime host's, with its fake window) and to one
// in the designer's preview (with the preview's window host), each served by fakes only
// (BridgeFuzzBench.h), after the same text from another origin and from a frame, which must
// not be served. Each request is answered at most once, for its own uuid, with a reply
// that reads as JSON; a handler that returns has answered; the preview runs no runtime-only
// function; no file beside the served folder changes.
//
// Input: the message's JSON text (UTF-8).
#include <QDirIterator>
#include <QRegularExpression>
#include <QSet>

#include "BridgeFuzzBench.h"
#include "SourceSeeds.h"
#include "shared/FileMask.h"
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

// The bytes writeTextFile writes for `Contents`: the UTF-8 byte order mark, then each line
// (ended by CR LF, CR or LF; a last line end adds no line) followed by CR LF.
QByteArray PlainTextFile(const QString& Contents) {
  QByteArray bytes("\xEF\xBB\xBF");
  QString line;
  for (qsizetype i = 0; i < Contents.size(); ++i) {
    if (Contents[i] != u'\r' && Contents[i] != u'\n') {
      line += Contents[i];
      continue;
    }
    if (Contents[i] == u'\r' && i + 1 < Contents.size() && Contents[i + 1] == u'\n') ++i;
    bytes += line.toUtf8() + "\r\n";
    line.clear();
  }
  if (!line.isEmpty()) bytes += line.toUtf8() + "\r\n";
  return bytes;
}

// What the file and folder functions that answered did to the served folder, and what they
// answered, against a plain look at the folder.
void CheckFileEffects(const Fuzz::TBridgeFuzzBench::TOutcome& Outcome) {
  if (Outcome.Replies.empty()) return;
  const std::optional<Shared::TJsonValue> reply = Shared::TJsonValue::Parse(Outcome.Replies[0]);
  if (!reply->Member(u"success")->BooleanValue()) return;
  const Shared::TJsonValue& result = *reply->Member(u"result");
  const Browser::TBridgeRequest& request = *Outcome.Request;
  const auto text = [&request](QStringView Name) {
    return request.MemberText(Name).value_or(QString());
  };
  const auto resolved = [&Outcome](QString Path) {
    return Outcome.Folder + QLatin1Char('/') + Path.replace(QLatin1Char('\\'), QLatin1Char('/'));
  };
  using Id = Browser::TBridgeFunctionId;
  switch (Id(request.FunctionId())) {
    case Id::FilesWriteTextFile: {
      QFile file(resolved(text(u"filePath")));
      Fuzz::Check(
          file.open(QIODevice::ReadOnly) && file.readAll() == PlainTextFile(text(u"contents")),
          "a text file written holds other bytes than its contents' lines");
      break;
    }
    case Id::FilesFileExists:
      Fuzz::Check(result.BooleanValue() == QFileInfo(resolved(text(u"filePath"))).isFile(),
                  "fileExists answered otherwise than the folder holds");
      break;
    case Id::FoldersDirExists:
    case Id::FoldersCreateDir:
      Fuzz::Check(result.BooleanValue() == QFileInfo(resolved(text(u"dirPath"))).isDir(),
                  "dirExists or createDir answered otherwise than the folder holds");
      break;
    case Id::FilesDeleteFile:
      if (result.BooleanValue())
        Fuzz::Check(!QFileInfo::exists(resolved(text(u"filePath"))),
                    "deleteFile answered true and the file is still there");
      break;
    case Id::FoldersListFiles: {
      QString root = resolved(text(u"dirPath"));
      if (!root.endsWith(QLatin1Char('/'))) root += QLatin1Char('/');
      const Shared::TFileMask mask(text(u"fileMask"));
      const bool allDirs = text(u"allDirs").toLower() == QLatin1String("true");
      QSet<QString> expected;
      QDirIterator files(root, QDir::Files | QDir::Hidden | QDir::System,
                         allDirs ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
      while (files.hasNext()) {
        files.next();
        if (mask.Matches(files.fileName()))
          expected.insert(root + QDir(root).relativeFilePath(files.filePath()));
      }
      QSet<QString> listed;
      for (const Shared::TJsonValue& path : result.Elements()) listed.insert(path.Text());
      Fuzz::Check(result.IsArray() && qsizetype(result.Elements().size()) == expected.size() &&
                      listed == expected,
                  "listFiles listed other files than the folder holds");
      break;
    }
    default:
      break;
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
    bench.Dispatch(
        mode, {text}, PrepareFolder,
        [](Browser::TBrowserExternalModule&, const Fuzz::TBridgeFuzzBench::TOutcome& Outcome) {
          CheckFileEffects(Outcome);
        });
  return 0;
}
