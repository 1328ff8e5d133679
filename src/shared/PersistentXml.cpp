#include "shared/PersistentXml.h"

#include <QMap>
#include <QXmlStreamReader>
#include <algorithm>
#include <limits>
#include <vector>

#include "platform/protection/UserDataProtection.h"
#include "shared/WholeNumber.h"
#include "shared/XmlTextWriter.h"

namespace Lumetra::Shared {

namespace {

// ---- writing ----

TPropertyRef RefOf(const TPropertyDescriptor& Property, const TPersistent& Object) {
  // The accessors hand out writable references; the writer only reads through them.
  return Property.Get(const_cast<TPersistent&>(Object));
}

bool HasContent(const TPersistent& Object);

bool IsWritten(const TPropertyDescriptor& Property, const TPersistent& Object) {
  const TPropertyRef ref = RefOf(Property, Object);
  switch (Property.Kind) {
    case TPropertyKind::Text:
    case TPropertyKind::ProtectedText:
      return !std::get<QString*>(ref)->isEmpty();
    case TPropertyKind::Int64:
      return *std::get<qint64*>(ref) != 0;
    case TPropertyKind::Object:
      return HasContent(*std::get<TPersistent*>(ref));
    case TPropertyKind::Integer:
    case TPropertyKind::Boolean:
    case TPropertyKind::Strings:
      return true;
  }
  return false;
}

bool HasContent(const TPersistent& Object) {
  const TPropertyList& properties = Object.Properties();
  return std::any_of(properties.begin(), properties.end(),
                     [&](const TPropertyDescriptor& p) { return IsWritten(p, Object); });
}

bool WriteProperties(TXmlTextWriter& Writer, const TPersistent& Object, QString* Error) {
  for (const TPropertyDescriptor& property : Object.Properties()) {
    if (!IsWritten(property, Object)) continue;
    const TPropertyRef ref = RefOf(property, Object);
    switch (property.Kind) {
      case TPropertyKind::Text:
        // A character XML cannot hold would make the whole file unreadable: it is left out.
        Writer.TextElement(property.Name,
                           TXmlTextWriter::WithoutNonXmlChars(*std::get<QString*>(ref)));
        break;
      case TPropertyKind::ProtectedText: {
        const std::optional<QByteArray> blob =
            Platform::UserDataProtection().Protect(std::get<QString*>(ref)->toUtf8());
        if (!blob) {
          if (Error)
            *Error = QStringLiteral("The value of %1 cannot be protected for the current user.")
                         .arg(property.Name);
          return false;
        }
        Writer.TextElement(property.Name, QString::fromLatin1(blob->toBase64()));
        break;
      }
      case TPropertyKind::Integer:
        Writer.TextElement(property.Name, QString::number(*std::get<qint32*>(ref)));
        break;
      case TPropertyKind::Int64:
        Writer.TextElement(property.Name, QString::number(*std::get<qint64*>(ref)));
        break;
      case TPropertyKind::Boolean:
        Writer.TextElement(property.Name,
                           *std::get<bool*>(ref) ? QStringLiteral("1") : QStringLiteral("0"));
        break;
      case TPropertyKind::Object:
        Writer.StartElement(property.Name);
        if (!WriteProperties(Writer, *std::get<TPersistent*>(ref), Error)) return false;
        Writer.EndElement();
        break;
      case TPropertyKind::Strings: {
        const QStringList& lines = *std::get<QStringList*>(ref);
        const QList<QPair<QString, QString>> count = {
            {QStringLiteral("Count"), QString::number(lines.size())}};
        const bool anyLine = std::any_of(lines.begin(), lines.end(),
                                         [](const QString& line) { return !line.isEmpty(); });
        if (!anyLine) {
          Writer.EmptyElement(property.Name, count);
          break;
        }
        Writer.StartElement(property.Name, count);
        for (qsizetype i = 0; i < lines.size(); ++i)
          if (!lines[i].isEmpty())
            Writer.TextElement(QLatin1Char('l') + QString::number(i),
                               TXmlTextWriter::WithoutNonXmlChars(lines[i]));
        Writer.EndElement();
        break;
      }
    }
  }
  return true;
}

// ---- reading ----

// One element of a parsed document: its name, attributes and child elements, and where its
// text lies in the document's text.
struct TXmlNode {
  QString Name;
  QXmlStreamAttributes Attributes;
  qsizetype TextBegin = 0;
  qsizetype TextEnd = 0;
  std::vector<TXmlNode> Children;

  const TXmlNode* Child(const QString& ChildName) const {
    for (const TXmlNode& child : Children)
      if (child.Name.compare(ChildName, Qt::CaseInsensitive) == 0) return &child;
    return nullptr;
  }

  std::optional<QString> Attribute(const QString& AttributeName) const {
    for (const QXmlStreamAttribute& attribute : Attributes)
      if (attribute.qualifiedName().compare(AttributeName, Qt::CaseInsensitive) == 0)
        return attribute.value().toString();
    return std::nullopt;
  }
};

// A parsed document. Its character data is held once, in document order, so an element's text
// (all text inside it, also that of nested elements, as a DOM's text()) is the stretch of it
// between the element's start and end; copying each text into every enclosing element instead
// would take memory of the file's size times its depth. Unlike a DOM, text made only of spaces
// is kept.
struct TXmlDocument {
  QString Text;
  TXmlNode Root;

  QString TextOf(const TXmlNode& Node) const {
    return Text.mid(Node.TextBegin, Node.TextEnd - Node.TextBegin);
  }
};

using TReadResult = TPersistentXml::TReadResult;

// Parses `Document` into `Parsed`: Read, NotWellFormed, or Refused when elements nest
// deeper than MaxDepth (the tree is then never built that deep) or the text comes to more
// characters than the document has bytes, which only entities declared in the document itself
// can make it do: each use of one may stand for thousands of characters.
TReadResult Parse(const QByteArray& Document, TXmlDocument& Parsed) {
  QXmlStreamReader reader(Document);
  bool haveRoot = false;
  // Only the innermost open element's vector grows, so the pointers to its ancestors stay valid.
  std::vector<TXmlNode*> open;
  while (!reader.atEnd()) {
    switch (reader.readNext()) {
      case QXmlStreamReader::StartElement: {
        if (qint64(open.size()) >= TPersistentXml::MaxDepth) return TReadResult::Refused;
        TXmlNode* node = &Parsed.Root;
        if (!open.empty()) node = &open.back()->Children.emplace_back();
        haveRoot = true;
        node->Name = reader.qualifiedName().toString();
        node->Attributes = reader.attributes();
        node->TextBegin = Parsed.Text.size();
        open.push_back(node);
        break;
      }
      case QXmlStreamReader::EndElement:
        open.back()->TextEnd = Parsed.Text.size();
        open.pop_back();
        break;
      case QXmlStreamReader::Characters:
        if (open.empty()) break;
        if (Parsed.Text.size() + reader.text().size() > Document.size())
          return TReadResult::Refused;
        Parsed.Text += reader.text();
        break;
      default:
        break;
    }
  }
  if (reader.hasError() || !haveRoot) return TReadResult::NotWellFormed;
  return TReadResult::Read;
}

std::optional<bool> ParseBoolean(const QString& Text) {
  const QString text = Text.trimmed();
  if (text == QLatin1String("1") || text == QLatin1String("true")) return true;
  if (text == QLatin1String("0") || text == QLatin1String("false")) return false;
  return std::nullopt;
}

// The index i of a line element "l" + i (i written in plain decimal), or -1.
qint64 LineIndex(const QString& Name) {
  if (Name.size() < 2 || (Name[0] != QLatin1Char('l') && Name[0] != QLatin1Char('L'))) return -1;
  const QString digits = Name.mid(1);
  const std::optional<qint64> index =
      ReadWholeNumber(digits, 0, std::numeric_limits<qint64>::max(), {.Sign = false});
  return index && QString::number(*index) == digits ? *index : -1;
}

// The lines a list element gives: how many, and the element of each present line by index.
struct TListLines {
  qint64 Size = 0;
  QMap<qint64, const TXmlNode*> Present;
};

TListLines ListLines(const TXmlNode& Element) {
  TListLines lines;
  const qint64 count =
      ReadWholeNumber(Element.Attribute(QStringLiteral("Count")).value_or(QString()).trimmed(), 0,
                      std::numeric_limits<qint64>::max())
          .value_or(0);
  for (const TXmlNode& child : Element.Children) {
    const qint64 index = LineIndex(child.Name);
    if (index >= 0 && index < count && !lines.Present.contains(index))
      lines.Present.insert(index, &child);
  }
  const qint64 lastPresent = lines.Present.isEmpty() ? -1 : lines.Present.lastKey();
  lines.Size = std::min(count, std::max(lastPresent + 1, TPersistentXml::MaxTrailingEmptyLines));
  return lines;
}

void ReadLines(const TXmlDocument& Document, const TXmlNode& Element, QStringList& Lines) {
  const TListLines lines = ListLines(Element);
  Lines.clear();
  Lines.reserve(lines.Size);
  for (qint64 i = 0; i < lines.Size; ++i) {
    const TXmlNode* line = lines.Present.value(i);
    Lines.append(line ? Document.TextOf(*line) : QString());
  }
}

// Whether every list the object would take from `Element` stays within MaxListLines.
bool ListsFit(const TXmlNode& Element, const TPersistent& Object) {
  for (const TPropertyDescriptor& property : Object.Properties()) {
    const TXmlNode* child = Element.Child(property.Name);
    if (!child) continue;
    if (property.Kind == TPropertyKind::Strings &&
        ListLines(*child).Size > TPersistentXml::MaxListLines)
      return false;
    if (property.Kind == TPropertyKind::Object &&
        !ListsFit(*child, *std::get<TPersistent*>(RefOf(property, Object))))
      return false;
  }
  return true;
}

QString ReadProtectedText(const QString& Text) {
  const auto decoded = QByteArray::fromBase64Encoding(
      Text.toUtf8(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
  if (decoded.decodingStatus == QByteArray::Base64DecodingStatus::Ok &&
      !decoded.decoded.isEmpty()) {
    if (const std::optional<QByteArray> plain = Platform::UserDataProtection().Unprotect(*decoded))
      return QString::fromUtf8(*plain);
  }
  // Files of earlier versions hold the value as it is.
  return Text;
}

void ReadProperties(const TXmlDocument& Document, const TXmlNode& Element, TPersistent& Object) {
  for (const TPropertyDescriptor& property : Object.Properties()) {
    const TXmlNode* child = Element.Child(property.Name);
    // Only the properties that read a text copy it out of the document.
    const auto text = [&] { return child ? Document.TextOf(*child) : QString(); };
    const TPropertyRef ref = property.Get(Object);
    switch (property.Kind) {
      case TPropertyKind::Text:
        *std::get<QString*>(ref) = text();
        break;
      case TPropertyKind::ProtectedText:
        *std::get<QString*>(ref) = child ? ReadProtectedText(text()) : QString();
        break;
      case TPropertyKind::Integer: {
        if (!child) break;
        if (const std::optional<int> value = ReadInt(text().trimmed()))
          *std::get<qint32*>(ref) = *value;
        break;
      }
      case TPropertyKind::Int64: {
        if (!child) {
          *std::get<qint64*>(ref) = 0;
          break;
        }
        if (const std::optional<qint64> value =
                ReadWholeNumber(text().trimmed(), std::numeric_limits<qint64>::min(),
                                std::numeric_limits<qint64>::max()))
          *std::get<qint64*>(ref) = *value;
        break;
      }
      case TPropertyKind::Boolean:
        if (child)
          if (const std::optional<bool> value = ParseBoolean(text()))
            *std::get<bool*>(ref) = *value;
        break;
      case TPropertyKind::Object:
        if (child) ReadProperties(Document, *child, *std::get<TPersistent*>(ref));
        break;
      case TPropertyKind::Strings:
        if (child) ReadLines(Document, *child, *std::get<QStringList*>(ref));
        break;
    }
  }
}

}  // namespace

std::optional<QByteArray> TPersistentXml::Write(const QString& ClassName, const TPersistent& Object,
                                                QString* Error) {
  TXmlTextWriter writer;
  writer.StartElement(QStringLiteral("data"),
                      {{QStringLiteral("PropFormat"), QStringLiteral("node")}});
  writer.StartElement(ClassName);
  if (!WriteProperties(writer, Object, Error)) return std::nullopt;
  writer.EndElement();
  writer.EndElement();
  return writer.ToBytes();
}

TPersistentXml::TReadResult TPersistentXml::Read(const QByteArray& Document,
                                                 const QString& ClassName, TPersistent& Object,
                                                 TReadFootprint* Footprint) {
  TXmlDocument parsed;
  const TReadResult parse = Parse(Document, parsed);
  if (Footprint) Footprint->TextChars = parsed.Text.size();
  if (parse != TReadResult::Read) return parse;
  // The document element's own name and its PropFormat are not checked.
  const TXmlNode* element = parsed.Root.Child(ClassName);
  if (!element) return TReadResult::NoObject;
  if (!ListsFit(*element, Object)) return TReadResult::Refused;
  ReadProperties(parsed, *element, Object);
  return TReadResult::Read;
}

}  // namespace Lumetra::Shared
