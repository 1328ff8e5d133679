#include "shared/ProjectFile.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QUuid>
#include <QXmlStreamReader>
#include <optional>
#include <variant>

#include "BuildSettings.h"
#include "platform/files/AtomicFile.h"
#include "shared/ByteOrderMark.h"
#include "shared/SysUtils.h"
#include "shared/WholeNumber.h"
#include "shared/XmlTextWriter.h"

namespace Lumetra::Shared {

namespace {

const QLatin1String AppElementName("App");

// What a reader keeps of one direct child of `App`.
struct TElementContent {
  // The first run of character data directly inside the element (text, entity references and
  // CDATA sections with nothing else between them); empty when there is none.
  QString Text;
  bool HasCData = false;
  // The text of the first CDATA section directly inside the element.
  QString CData;
};

using TElements = QHash<QString, TElementContent>;

// The bytes with the leading byte-order mark removed, and a second one right after it too.
QByteArray WithoutByteOrderMarks(const QByteArray& Bytes) {
  return WithoutUtf8ByteOrderMark(WithoutUtf8ByteOrderMark(Bytes)).toByteArray();
}

enum class TParseResult { Found, NotWellFormed, NoAppElement };

// Parses the whole document (so a fault anywhere makes it not well-formed) and collects the
// direct children of the `App` element: the root when it is named so, else the first child of
// the root named so. Of children sharing a name, the first counts. The text collected is never
// more characters than the document has bytes: only entities declared in the document itself
// could make it so (each use of one may stand for thousands of characters), and such a
// document is taken for not well-formed.
TParseResult ParseDocument(const QByteArray& Bytes, TElements& Elements, QString& ErrorText) {
  QXmlStreamReader reader(WithoutByteOrderMarks(Bytes));
  reader.setNamespaceProcessing(false);
  int depth = 0;
  int appDepth = 0;  // depth of the `App` element, 0 before it is found
  bool appDone = false;
  TElementContent* current = nullptr;  // the child being collected, null for a repeated name
  bool textRunOpen = false;
  bool textRunDone = false;
  qsizetype held = 0;  // characters collected
  while (!reader.atEnd()) {
    switch (reader.readNext()) {
      case QXmlStreamReader::StartElement:
        ++depth;
        if (appDepth == 0 && !appDone && reader.qualifiedName() == AppElementName && depth <= 2) {
          appDepth = depth;
        } else if (appDepth != 0 && depth == appDepth + 1) {
          const QString name = reader.qualifiedName().toString();
          current = Elements.contains(name) ? nullptr : &Elements[name];
          textRunOpen = textRunDone = false;
        } else if (depth == appDepth + 2) {
          textRunDone = textRunDone || textRunOpen;
        }
        break;
      case QXmlStreamReader::EndElement:
        if (appDepth != 0 && depth == appDepth + 1) current = nullptr;
        if (depth == appDepth) {
          appDepth = 0;
          appDone = true;
        }
        --depth;
        break;
      case QXmlStreamReader::Characters:
      case QXmlStreamReader::EntityReference:
        if (current == nullptr || depth != appDepth + 1) break;
        held += reader.text().size();
        if (held > Bytes.size()) {
          ErrorText = QStringLiteral(
              "The project file is not well-formed XML: its own entities stand for more text "
              "than the file holds");
          return TParseResult::NotWellFormed;
        }
        if (reader.isCDATA() && !current->HasCData) {
          current->HasCData = true;
          current->CData = reader.text().toString();
        }
        if (!textRunDone) {
          current->Text += reader.text();
          textRunOpen = true;
        }
        break;
      case QXmlStreamReader::Comment:
      case QXmlStreamReader::ProcessingInstruction:
        if (current != nullptr && depth == appDepth + 1) textRunDone = textRunDone || textRunOpen;
        break;
      default:
        break;
    }
  }
  if (reader.hasError()) {
    ErrorText = QStringLiteral("The project file is not well-formed XML: %1 (line %2, column %3)")
                    .arg(reader.errorString())
                    .arg(reader.lineNumber())
                    .arg(reader.columnNumber());
    return TParseResult::NotWellFormed;
  }
  if (!appDone) {
    ErrorText = QStringLiteral("Missing \"App\" node in the app project file");
    return TParseResult::NoAppElement;
  }
  return TParseResult::Found;
}

// Leading and trailing blanks and control characters (everything up to U+0020) removed.
QString TrimText(const QString& Text) {
  qsizetype first = 0;
  qsizetype last = Text.size();
  while (first < last && Text.at(first).unicode() <= 0x20) ++first;
  while (last > first && Text.at(last - 1).unicode() <= 0x20) --last;
  return Text.mid(first, last - first);
}

std::optional<bool> ParseBoolean(const QString& Text) {
  if (Text == QLatin1String("1") || Text == QLatin1String("true")) return true;
  if (Text == QLatin1String("0") || Text == QLatin1String("false")) return false;
  return std::nullopt;
}

QString ToSlashes(QString Path) { return Path.replace(QLatin1Char('\\'), QLatin1Char('/')); }
QString ToBackslashes(QString Path) { return Path.replace(QLatin1Char('/'), QLatin1Char('\\')); }

enum class TMemberKind {
  Text,       // trimmed on reading
  Path,       // a text with "\" in the file and "/" in memory
  Integer,    // signed 32-bit decimal
  Boolean,    // "1"/"0" written; "1", "true", "0", "false" read
  CData,      // a CDATA section, untrimmed
  StartPage,  // `IndexHtml`: relative to the project file's folder in the file, full in memory
};

using TTextMember = QString TProjectFileData::*;
using TIntegerMember = int TProjectFileData::*;
using TBooleanMember = bool TProjectFileData::*;

struct TElement {
  const char* Name;
  TMemberKind Kind;
  std::variant<TTextMember, TIntegerMember, TBooleanMember> Member;
  bool AlwaysWritten = false;  // else written only when the value differs from its default
};

using D = TProjectFileData;

// The elements of `App` in the order they are written.
const TElement ElementTable[] = {
    {"ID", TMemberKind::Text, &D::ID, true},
    {"Name", TMemberKind::Text, &D::AppName},
    {"IndexHtml", TMemberKind::StartPage, &D::IndexHtmlFilePath, true},
    {"CompanyName", TMemberKind::Text, &D::CompanyName},
    {"FileDescription", TMemberKind::Text, &D::FileDescription},
    {"FileVersion", TMemberKind::Text, &D::FileVersion},
    {"InternalName", TMemberKind::Text, &D::InternalName},
    {"LegalCopyright", TMemberKind::Text, &D::LegalCopyright},
    {"LegalTrademarks", TMemberKind::Text, &D::LegalTrademarks},
    {"OriginalFileName", TMemberKind::Text, &D::OriginalFileName},
    {"ProgramID", TMemberKind::Text, &D::ProgramID},
    {"ProductVersion", TMemberKind::Text, &D::ProductVersion},
    {"Comments", TMemberKind::Text, &D::Comments},
    {"Top", TMemberKind::Integer, &D::Top},
    {"Left", TMemberKind::Integer, &D::Left},
    {"Width", TMemberKind::Integer, &D::Width},
    {"Height", TMemberKind::Integer, &D::Height},
    {"MaxWidth", TMemberKind::Integer, &D::MaxWidth},
    {"MaxHeight", TMemberKind::Integer, &D::MaxHeight},
    {"MinWidth", TMemberKind::Integer, &D::MinWidth},
    {"MinHeight", TMemberKind::Integer, &D::MinHeight},
    {"Theme", TMemberKind::Text, &D::Theme},
    {"WindowStyle", TMemberKind::Integer, &D::WindowStyle},
    {"WindowBorder", TMemberKind::Integer, &D::WindowBorder},
    {"WindowOrder", TMemberKind::Integer, &D::WindowOrder},
    {"WindowState", TMemberKind::Integer, &D::WindowState},
    {"WindowPosition", TMemberKind::Integer, &D::WindowPosition},
    {"ShowBrowserProgressBar", TMemberKind::Boolean, &D::ShowBrowserProgressBar},
    {"InstallFormColor", TMemberKind::Integer, &D::EdgeInstallFormColor},
    {"InstallIndicatorColor", TMemberKind::Integer, &D::EdgeInstallIndicatorColor},
    {"InstallIndicatorType", TMemberKind::Integer, &D::EdgeInstallIndicatorType},
    {"IcoPath", TMemberKind::Path, &D::IcoPath},
    {"AllowDebug", TMemberKind::Boolean, &D::AllowDebug},
    {"AllowZoom", TMemberKind::Boolean, &D::AllowZoom},
    {"AllowContextMenu", TMemberKind::Boolean, &D::AllowContextMenu},
    {"DynamicAppTitle", TMemberKind::Boolean, &D::DynamicAppTitle},
    {"Password", TMemberKind::Text, &D::Password},
    {"EdgeInstaller", TMemberKind::Boolean, &D::IncludeEdgeInstaller},
    {"OutputWin32", TMemberKind::Boolean, &D::OutputWin32},
    {"OutputWin64", TMemberKind::Boolean, &D::OutputWin64},
    {"AllowInstances", TMemberKind::Boolean, &D::AllowInstances},
    {"ExcludeMasks", TMemberKind::Text, &D::ExcludeMasks},
    {"SigningToolName", TMemberKind::Text, &D::SigningToolName},
    {"WebviewJavascript", TMemberKind::CData, &D::WebviewJavascript},
    {"WebviewArguments", TMemberKind::CData, &D::WebviewArguments},
};

// Takes one value from its element into Data; a value the element cannot give is left as it is.
void ReadElement(const TElement& Element, const TElementContent& Content, const QString& FilePath,
                 TProjectFileData& Data) {
  switch (Element.Kind) {
    case TMemberKind::Text:
      Data.*std::get<TTextMember>(Element.Member) = TrimText(Content.Text);
      break;
    case TMemberKind::Path:
      Data.*std::get<TTextMember>(Element.Member) = ToSlashes(TrimText(Content.Text));
      break;
    case TMemberKind::StartPage:
      Data.*std::get<TTextMember>(Element.Member) =
          TProjectFile::ResolvePath(TrimText(Content.Text), FilePath);
      break;
    case TMemberKind::Integer:
      // A signed 32-bit decimal number, the whole text and nothing else (no blanks).
      if (const std::optional<int> v = ReadInt(Content.Text))
        Data.*std::get<TIntegerMember>(Element.Member) = *v;
      break;
    case TMemberKind::Boolean:
      if (const std::optional<bool> v = ParseBoolean(Content.Text))
        Data.*std::get<TBooleanMember>(Element.Member) = *v;
      break;
    case TMemberKind::CData:
      if (Content.HasCData) Data.*std::get<TTextMember>(Element.Member) = Content.CData;
      break;
  }
}

// Builds the `App` element, refusing a value that the file cannot hold.
class TAppWriter {
 public:
  explicit TAppWriter(TXmlTextWriter& Writer) : FWriter(Writer) {}

  void Text(const char* Name, const QString& Value) {
    if (Check(Name, Value)) FWriter.TextElement(QString::fromLatin1(Name), Value);
  }
  void Integer(const char* Name, int Value) { Text(Name, QString::number(Value)); }
  void Boolean(const char* Name, bool Value) {
    Text(Name, Value ? QStringLiteral("1") : QStringLiteral("0"));
  }
  void CData(const char* Name, const QString& Value) {
    if (!Check(Name, Value)) return;
    if (!FWriter.CDataElement(QString::fromLatin1(Name), Value))
      Refuse(QStringLiteral("The value of \"%1\" contains \"]]>\", which cannot be held in a "
                            "CDATA section.")
                 .arg(QLatin1String(Name)));
  }

  // One element of the table, under its condition.
  void Write(const TElement& Element, const TProjectFileData& Data, const QString& FilePath) {
    static const TProjectFileData defaults;
    const auto differs = [&](auto Member) { return Data.*Member != defaults.*Member; };
    if (!Element.AlwaysWritten && !std::visit(differs, Element.Member)) return;
    const char* name = Element.Name;
    switch (Element.Kind) {
      case TMemberKind::Text:
        Text(name, Data.*std::get<TTextMember>(Element.Member));
        break;
      case TMemberKind::Path:
        Text(name, ToBackslashes(Data.*std::get<TTextMember>(Element.Member)));
        break;
      case TMemberKind::StartPage:
        Text(name, ToBackslashes(TProjectFile::ToStoredPath(
                       Data.*std::get<TTextMember>(Element.Member), FilePath)));
        break;
      case TMemberKind::Integer:
        Integer(name, Data.*std::get<TIntegerMember>(Element.Member));
        break;
      case TMemberKind::Boolean:
        Boolean(name, Data.*std::get<TBooleanMember>(Element.Member));
        break;
      case TMemberKind::CData:
        CData(name, Data.*std::get<TTextMember>(Element.Member));
        break;
    }
  }

  bool Failed() const { return !FErrorText.isEmpty(); }
  const QString& ErrorText() const { return FErrorText; }

 private:
  bool Check(const char* Name, const QString& Value) {
    if (Failed()) return false;
    const qsizetype at = TXmlTextWriter::FirstNonXmlChar(Value);
    if (at < 0) return true;
    Refuse(QStringLiteral("The value of \"%1\" contains the character U+%2 at position %3, "
                          "which an XML file cannot hold.")
               .arg(QLatin1String(Name))
               .arg(uint(Value.at(at).unicode()), 4, 16, QLatin1Char('0'))
               .arg(at + 1));
    return false;
  }
  void Refuse(const QString& Text) {
    if (!Failed()) FErrorText = Text;
  }

  TXmlTextWriter& FWriter;
  QString FErrorText;
};

QString ProjectDir(const QString& ProjectFilePath) {
  return QFileInfo(ProjectFilePath).absolutePath();
}

}  // namespace

QString TProjectFileData::NewAppID() {
  return QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
}

TProjectFileGenerator TProjectFileGenerator::FromBuildSettings() {
  namespace B = BuildSettings;
  return {QString::fromUtf8(B::MakerName),      QString::fromUtf8(B::MakerWebsite),
          QString::fromUtf8(B::MakerOrders),    QString::fromUtf8(B::MakerEMail),
          QString::fromUtf8(B::MakerCopyright), 0};
}

TProjectFile::TProjectFile() : FGenerator(TProjectFileGenerator::FromBuildSettings()) {}

bool TProjectFile::Fail(TProjectFileError Error, const QString& Text) {
  FError = Error;
  FErrorText = Text;
  return false;
}

bool TProjectFile::LoadFromFile(const QString& FilePath, TProjectFileData& Data) {
  QFile file(FilePath);
  if (!file.open(QIODevice::ReadOnly))
    return Fail(TProjectFileError::CannotOpen,
                QStringLiteral("Cannot open the project file \"%1\": %2")
                    .arg(QDir::toNativeSeparators(FilePath), file.errorString()));
  const QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError)
    return Fail(TProjectFileError::CannotOpen,
                QStringLiteral("Cannot read the project file \"%1\": %2")
                    .arg(QDir::toNativeSeparators(FilePath), file.errorString()));
  return LoadFromBytes(bytes, FilePath, Data);
}

bool TProjectFile::LoadFromBytes(const QByteArray& Bytes, const QString& FilePath,
                                 TProjectFileData& Data) {
  TElements elements;
  QString errorText;
  switch (ParseDocument(Bytes, elements, errorText)) {
    case TParseResult::NotWellFormed:
      return Fail(TProjectFileError::NotWellFormed, errorText);
    case TParseResult::NoAppElement:
      return Fail(TProjectFileError::NoAppElement, errorText);
    case TParseResult::Found:
      break;
  }

  for (const TElement& element : ElementTable) {
    const auto it = elements.constFind(QString::fromLatin1(element.Name));
    if (it != elements.constEnd())
      ReadElement(element, *it, FilePath, Data);
    else if (element.Kind == TMemberKind::StartPage)
      ReadElement(element, TElementContent(), FilePath, Data);  // the folder itself
  }

  FError = TProjectFileError::None;
  FErrorText.clear();
  return true;
}

bool TProjectFile::SaveToBytes(const TProjectFileData& Data, const QString& FilePath,
                               QByteArray& Bytes) {
  TXmlTextWriter xml;
  xml.Declaration();
  xml.StartElement(QStringLiteral("Lumetra"));
  xml.StartElement(AppElementName);

  TAppWriter w(xml);
  for (const TElement& element : ElementTable) w.Write(element, Data, FilePath);

  const int year = FGenerator.Year != 0 ? FGenerator.Year : QDate::currentDate().year();
  xml.StartElement(QStringLiteral("Generator"));
  w.Text("Name", FGenerator.Name);
  w.Text("Website", FGenerator.Website);
  w.Text("Orders", FGenerator.Orders);
  w.Text("EMail", FGenerator.EMail);
  w.Text("Copyright",
         QString(FGenerator.Copyright).replace(QLatin1String("%1"), QString::number(year)));
  xml.EndElement();

  if (w.Failed()) return Fail(TProjectFileError::InvalidValue, w.ErrorText());
  xml.EndElement();
  xml.EndElement();
  Bytes = xml.ToBytes();
  FError = TProjectFileError::None;
  FErrorText.clear();
  return true;
}

bool TProjectFile::SaveToFile(const TProjectFileData& Data, const QString& FilePath) {
  QByteArray bytes;
  if (!SaveToBytes(Data, FilePath, bytes)) return false;
  QString error;
  if (!Platform::WriteFileAtomically(FilePath, bytes, error))
    return Fail(TProjectFileError::CannotOpen,
                QStringLiteral("Cannot write the project file \"%1\": %2")
                    .arg(QDir::toNativeSeparators(FilePath), error));
  return true;
}

QString TProjectFile::FileNameOf(const QString& BaseName) {
  return BaseName + QLatin1Char('.') + QLatin1String(Extension);
}

bool TProjectFile::IsProjectFileName(const QString& Path) {
  return Path.endsWith(FileNameOf(QString()), Qt::CaseSensitive);
}

QString TProjectFile::ToStoredPath(const QString& FullPath, const QString& ProjectFilePath) {
  if (FullPath.isEmpty() || ProjectFilePath.isEmpty() || IsWindowsFullPath(FullPath) ||
      !FullPath.startsWith(QLatin1Char('/')))
    return FullPath;
  QString relative = QDir(ProjectDir(ProjectFilePath)).relativeFilePath(FullPath);
  // A trailing "/" is kept as it is, as the reader keeps it: the app folder of a start page
  // ending in "/" is that path itself, without it the folder above. The project's own folder
  // is "./" or ".".
  const bool folder = FullPath.endsWith(QLatin1Char('/'));
  if (folder && !relative.endsWith(QLatin1Char('/'))) relative += QLatin1Char('/');
  // The toolkit ends a path of ".." steps alone with "/" of its own.
  if (!folder && relative.endsWith(QLatin1Char('/'))) relative.chop(1);
  // The reader trims blanks and control characters off the stored text: a first step that
  // begins with one is kept behind "./", a last step that ends with one is followed by "/.".
  if (!relative.isEmpty() && relative.back().unicode() <= 0x20) relative += QStringLiteral("/.");
  // A first step that looks like a drive ("C:x") would read back as a Windows path.
  if (IsWindowsFullPath(relative) || (!relative.isEmpty() && relative.front().unicode() <= 0x20))
    return QStringLiteral("./") + relative;
  return relative;
}

QString TProjectFile::ResolvePath(const QString& StoredPath, const QString& ProjectFilePath) {
  const QString path = ToSlashes(StoredPath);
  if (IsWindowsFullPath(path)) return path;
  return TSysUtils::ExpandFileNameRelBaseDir(path, ProjectDir(ProjectFilePath));
}

QString TProjectFile::ResolveIcoPath(const QString& IcoPath, const QString& ProjectFilePath) {
  return IcoPath.isEmpty() ? QString() : ResolvePath(IcoPath, ProjectFilePath);
}

bool TProjectFile::IsWindowsFullPath(const QString& Path) {
  const auto separator = [](QChar c) { return c == QLatin1Char('/') || c == QLatin1Char('\\'); };
  if (Path.size() >= 2 && separator(Path.at(0)) && separator(Path.at(1))) return true;
  return Path.size() >= 2 && Path.at(1) == QLatin1Char(':') && Path.at(0).unicode() < 0x80 &&
         Path.at(0).isLetter();
}

}  // namespace Lumetra::Shared
