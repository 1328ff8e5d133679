#include "shared/ProjectFile.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QUuid>
#include <QXmlStreamReader>
#include <limits>
#include <optional>

#include "BuildSettings.h"
#include "shared/SysUtils.h"
#include "shared/XmlTextWriter.h"

namespace Lumetra::Shared {

namespace {

const QLatin1String KAppElement("App");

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
  static const QByteArray bom("\xEF\xBB\xBF");
  QByteArray result = Bytes;
  for (int i = 0; i < 2 && result.startsWith(bom); ++i) result.remove(0, bom.size());
  return result;
}

enum class TParseResult { Found, NotWellFormed, NoAppElement };

// Parses the whole document (so a fault anywhere makes it not well-formed) and collects the
// direct children of the `App` element: the root when it is named so, else the first child of
// the root named so. Of children sharing a name, the first counts.
TParseResult ParseDocument(const QByteArray& Bytes, TElements& Elements, QString& ErrorText) {
  QXmlStreamReader reader(WithoutByteOrderMarks(Bytes));
  reader.setNamespaceProcessing(false);
  int depth = 0;
  int appDepth = 0;  // depth of the `App` element, 0 before it is found
  bool appDone = false;
  TElementContent* current = nullptr;  // the child being collected, null for a repeated name
  bool textRunOpen = false;
  bool textRunDone = false;
  while (!reader.atEnd()) {
    switch (reader.readNext()) {
      case QXmlStreamReader::StartElement:
        ++depth;
        if (appDepth == 0 && !appDone && reader.qualifiedName() == KAppElement &&
            depth <= 2) {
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

// A signed 32-bit decimal number, the whole text and nothing else (no blanks).
std::optional<int> ParseInteger(const QString& Text) {
  qsizetype i = 0;
  bool negative = false;
  if (i < Text.size() && (Text.at(i) == QLatin1Char('-') || Text.at(i) == QLatin1Char('+'))) {
    negative = Text.at(i) == QLatin1Char('-');
    ++i;
  }
  if (i == Text.size()) return std::nullopt;
  qint64 value = 0;
  for (; i < Text.size(); ++i) {
    const char16_t c = Text.at(i).unicode();
    if (c < u'0' || c > u'9') return std::nullopt;
    value = value * 10 + (c - u'0');
    if (value > qint64(std::numeric_limits<int>::max()) + 1) return std::nullopt;
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<int>::max()) return std::nullopt;
  return int(value);
}

std::optional<bool> ParseBoolean(const QString& Text) {
  if (Text == QLatin1String("1") || Text == QLatin1String("true")) return true;
  if (Text == QLatin1String("0") || Text == QLatin1String("false")) return false;
  return std::nullopt;
}

class TValueReader {
 public:
  explicit TValueReader(const TElements& Elements) : FElements(Elements) {}

  void Text(const char* Name, QString& Value) const {
    if (const TElementContent* e = Find(Name)) Value = TrimText(e->Text);
  }
  void Integer(const char* Name, int& Value) const {
    if (const TElementContent* e = Find(Name))
      if (const std::optional<int> v = ParseInteger(e->Text)) Value = *v;
  }
  void Boolean(const char* Name, bool& Value) const {
    if (const TElementContent* e = Find(Name))
      if (const std::optional<bool> v = ParseBoolean(e->Text)) Value = *v;
  }
  void CData(const char* Name, QString& Value) const {
    if (const TElementContent* e = Find(Name))
      if (e->HasCData) Value = e->CData;
  }
  // A stored path: a text value with "\" turned into "/".
  void Path(const char* Name, QString& Value) const {
    if (const TElementContent* e = Find(Name)) Value = ToSlashes(TrimText(e->Text));
  }

  static QString ToSlashes(QString Text) { return Text.replace(QLatin1Char('\\'), QLatin1Char('/')); }

 private:
  const TElementContent* Find(const char* Name) const {
    const auto it = FElements.constFind(QString::fromLatin1(Name));
    return it == FElements.constEnd() ? nullptr : &*it;
  }

  const TElements& FElements;
};

// The first character XML 1.0 cannot carry (not even as a character reference), or -1.
qsizetype FirstNonXmlChar(const QString& Text) {
  for (qsizetype i = 0; i < Text.size(); ++i) {
    const char16_t c = Text.at(i).unicode();
    if (QChar::isHighSurrogate(c) && i + 1 < Text.size() &&
        QChar::isLowSurrogate(Text.at(i + 1).unicode())) {
      ++i;
      continue;
    }
    const bool allowed = c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
                         (c >= 0xE000 && c <= 0xFFFD);
    if (!allowed) return i;
  }
  return -1;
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

  bool Failed() const { return !FErrorText.isEmpty(); }
  const QString& ErrorText() const { return FErrorText; }

 private:
  bool Check(const char* Name, const QString& Value) {
    if (Failed()) return false;
    const qsizetype at = FirstNonXmlChar(Value);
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

QString ToBackslashes(QString Path) { return Path.replace(QLatin1Char('/'), QLatin1Char('\\')); }

QString ProjectDir(const QString& ProjectFilePath) {
  return QFileInfo(ProjectFilePath).absolutePath();
}

}  // namespace

QString TProjectFileData::NewAppID() {
  return QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
}

TProjectFileGenerator TProjectFileGenerator::FromBuildSettings() {
  namespace B = BuildSettings;
  return {QString::fromUtf8(B::MakerName),  QString::fromUtf8(B::MakerWebsite),
          QString::fromUtf8(B::MakerOrders), QString::fromUtf8(B::MakerEMail),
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
    case TParseResult::NotWellFormed: return Fail(TProjectFileError::NotWellFormed, errorText);
    case TParseResult::NoAppElement: return Fail(TProjectFileError::NoAppElement, errorText);
    case TParseResult::Found: break;
  }

  const TValueReader r(elements);
  TProjectFileData& d = Data;
  r.Text("ID", d.ID);
  r.Text("Name", d.AppName);
  QString indexHtml;
  r.Text("IndexHtml", indexHtml);
  d.IndexHtmlFilePath = ResolvePath(indexHtml, FilePath);
  r.Text("CompanyName", d.CompanyName);
  r.Text("FileDescription", d.FileDescription);
  r.Text("FileVersion", d.FileVersion);
  r.Text("InternalName", d.InternalName);
  r.Text("LegalCopyright", d.LegalCopyright);
  r.Text("LegalTrademarks", d.LegalTrademarks);
  r.Text("OriginalFileName", d.OriginalFileName);
  r.Text("ProgramID", d.ProgramID);
  r.Text("ProductVersion", d.ProductVersion);
  r.Text("Comments", d.Comments);
  r.Integer("Top", d.Top);
  r.Integer("Left", d.Left);
  r.Integer("Width", d.Width);
  r.Integer("Height", d.Height);
  r.Integer("MaxWidth", d.MaxWidth);
  r.Integer("MaxHeight", d.MaxHeight);
  r.Integer("MinWidth", d.MinWidth);
  r.Integer("MinHeight", d.MinHeight);
  r.Text("Theme", d.Theme);
  r.Integer("WindowStyle", d.WindowStyle);
  r.Integer("WindowBorder", d.WindowBorder);
  r.Integer("WindowOrder", d.WindowOrder);
  r.Integer("WindowState", d.WindowState);
  r.Integer("WindowPosition", d.WindowPosition);
  r.Boolean("ShowBrowserProgressBar", d.ShowBrowserProgressBar);
  r.Integer("InstallFormColor", d.EdgeInstallFormColor);
  r.Integer("InstallIndicatorColor", d.EdgeInstallIndicatorColor);
  r.Integer("InstallIndicatorType", d.EdgeInstallIndicatorType);
  r.Path("IcoPath", d.IcoPath);
  r.Boolean("AllowDebug", d.AllowDebug);
  r.Boolean("AllowZoom", d.AllowZoom);
  r.Boolean("AllowContextMenu", d.AllowContextMenu);
  r.Boolean("DynamicAppTitle", d.DynamicAppTitle);
  r.Text("Password", d.Password);
  r.Boolean("EdgeInstaller", d.IncludeEdgeInstaller);
  r.Boolean("OutputWin32", d.OutputWin32);
  r.Boolean("OutputWin64", d.OutputWin64);
  r.Boolean("AllowInstances", d.AllowInstances);
  r.Text("ExcludeMasks", d.ExcludeMasks);
  r.Text("SigningToolName", d.SigningToolName);
  r.CData("WebviewJavascript", d.WebviewJavascript);
  r.CData("WebviewArguments", d.WebviewArguments);

  FError = TProjectFileError::None;
  FErrorText.clear();
  return true;
}

bool TProjectFile::SaveToBytes(const TProjectFileData& Data, const QString& FilePath,
                               QByteArray& Bytes) {
  const TProjectFileData defaults;
  const TProjectFileData& d = Data;
  TXmlTextWriter xml;
  xml.Declaration();
  xml.StartElement(QStringLiteral("Lumetra"));
  xml.StartElement(KAppElement);

  TAppWriter w(xml);
  w.Text("ID", d.ID);
  if (d.AppName != defaults.AppName) w.Text("Name", d.AppName);
  w.Text("IndexHtml", ToBackslashes(ToStoredPath(d.IndexHtmlFilePath, FilePath)));
  const auto text = [&w](const char* Name, const QString& Value) {
    if (!Value.isEmpty()) w.Text(Name, Value);
  };
  const auto integer = [&w](const char* Name, int Value, int Default) {
    if (Value != Default) w.Integer(Name, Value);
  };
  const auto boolean = [&w](const char* Name, bool Value, bool Default) {
    if (Value != Default) w.Boolean(Name, Value);
  };
  text("CompanyName", d.CompanyName);
  text("FileDescription", d.FileDescription);
  text("FileVersion", d.FileVersion);
  text("InternalName", d.InternalName);
  text("LegalCopyright", d.LegalCopyright);
  text("LegalTrademarks", d.LegalTrademarks);
  text("OriginalFileName", d.OriginalFileName);
  text("ProgramID", d.ProgramID);
  text("ProductVersion", d.ProductVersion);
  text("Comments", d.Comments);
  integer("Top", d.Top, defaults.Top);
  integer("Left", d.Left, defaults.Left);
  integer("Width", d.Width, defaults.Width);
  integer("Height", d.Height, defaults.Height);
  integer("MaxWidth", d.MaxWidth, defaults.MaxWidth);
  integer("MaxHeight", d.MaxHeight, defaults.MaxHeight);
  integer("MinWidth", d.MinWidth, defaults.MinWidth);
  integer("MinHeight", d.MinHeight, defaults.MinHeight);
  if (d.Theme != defaults.Theme) w.Text("Theme", d.Theme);
  integer("WindowStyle", d.WindowStyle, defaults.WindowStyle);
  integer("WindowBorder", d.WindowBorder, defaults.WindowBorder);
  integer("WindowOrder", d.WindowOrder, defaults.WindowOrder);
  integer("WindowState", d.WindowState, defaults.WindowState);
  integer("WindowPosition", d.WindowPosition, defaults.WindowPosition);
  boolean("ShowBrowserProgressBar", d.ShowBrowserProgressBar, defaults.ShowBrowserProgressBar);
  integer("InstallFormColor", d.EdgeInstallFormColor, defaults.EdgeInstallFormColor);
  integer("InstallIndicatorColor", d.EdgeInstallIndicatorColor, defaults.EdgeInstallIndicatorColor);
  integer("InstallIndicatorType", d.EdgeInstallIndicatorType, defaults.EdgeInstallIndicatorType);
  text("IcoPath", ToBackslashes(d.IcoPath));
  boolean("AllowDebug", d.AllowDebug, defaults.AllowDebug);
  boolean("AllowZoom", d.AllowZoom, defaults.AllowZoom);
  boolean("AllowContextMenu", d.AllowContextMenu, defaults.AllowContextMenu);
  boolean("DynamicAppTitle", d.DynamicAppTitle, defaults.DynamicAppTitle);
  text("Password", d.Password);
  boolean("EdgeInstaller", d.IncludeEdgeInstaller, defaults.IncludeEdgeInstaller);
  boolean("OutputWin32", d.OutputWin32, defaults.OutputWin32);
  boolean("OutputWin64", d.OutputWin64, defaults.OutputWin64);
  boolean("AllowInstances", d.AllowInstances, defaults.AllowInstances);
  text("ExcludeMasks", d.ExcludeMasks);
  text("SigningToolName", d.SigningToolName);
  if (!d.WebviewJavascript.isEmpty()) w.CData("WebviewJavascript", d.WebviewJavascript);
  if (d.WebviewArguments != defaults.WebviewArguments)
    w.CData("WebviewArguments", d.WebviewArguments);

  const int year = FGenerator.Year != 0 ? FGenerator.Year : QDate::currentDate().year();
  xml.StartElement(QStringLiteral("Generator"));
  w.Text("Name", FGenerator.Name);
  w.Text("Website", FGenerator.Website);
  w.Text("Orders", FGenerator.Orders);
  w.Text("EMail", FGenerator.EMail);
  w.Text("Copyright", QString(FGenerator.Copyright).replace(QLatin1String("%1"),
                                                             QString::number(year)));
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
  QSaveFile file(FilePath);
  const auto failed = [this, &file, &FilePath] {
    return Fail(TProjectFileError::CannotOpen,
                QStringLiteral("Cannot write the project file \"%1\": %2")
                    .arg(QDir::toNativeSeparators(FilePath), file.errorString()));
  };
  if (!file.open(QIODevice::WriteOnly)) return failed();
  if (file.write(bytes) != bytes.size()) {
    file.cancelWriting();
    return failed();
  }
  if (!file.commit()) return failed();
  return true;
}

QString TProjectFile::ToStoredPath(const QString& FullPath, const QString& ProjectFilePath) {
  if (FullPath.isEmpty() || ProjectFilePath.isEmpty() || IsWindowsFullPath(FullPath) ||
      !FullPath.startsWith(QLatin1Char('/')))
    return FullPath;
  const QString relative = QDir(ProjectDir(ProjectFilePath)).relativeFilePath(FullPath);
  // A first step that looks like a drive ("C:x") would read back as a Windows path.
  return IsWindowsFullPath(relative) ? QStringLiteral("./") + relative : relative;
}

QString TProjectFile::ResolvePath(const QString& StoredPath, const QString& ProjectFilePath) {
  const QString path = TValueReader::ToSlashes(StoredPath);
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
