#include "shared/PersistentXml.h"

#include <QMap>
#include <QXmlStreamReader>
#include <algorithm>
#include <vector>

#include "platform/protection/UserDataProtection.h"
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
    case TPropertyKind::tkText:
    case TPropertyKind::tkProtectedText:
      return !std::get<QString*>(ref)->isEmpty();
    case TPropertyKind::tkInt64:
      return *std::get<qint64*>(ref) != 0;
    case TPropertyKind::tkObject:
      return HasContent(*std::get<TPersistent*>(ref));
    case TPropertyKind::tkInteger:
    case TPropertyKind::tkBoolean:
    case TPropertyKind::tkStrings:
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
      case TPropertyKind::tkText:
        // A character XML cannot hold would make the whole file unreadable: it is left out.
        Writer.TextElement(property.Name,
                           TXmlTextWriter::WithoutNonXmlChars(*std::get<QString*>(ref)));
        break;
      case TPropertyKind::tkProtectedText: {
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
      case TPropertyKind::tkInteger:
        Writer.TextElement(property.Name, QString::number(*std::get<qint32*>(ref)));
        break;
      case TPropertyKind::tkInt64:
        Writer.TextElement(property.Name, QString::number(*std::get<qint64*>(ref)));
        break;
      case TPropertyKind::tkBoolean:
        Writer.TextElement(property.Name,
                           *std::get<bool*>(ref) ? QStringLiteral("1") : QStringLiteral("0"));
        break;
      case TPropertyKind::tkObject:
        Writer.StartElement(property.Name);
        if (!WriteProperties(Writer, *std::get<TPersistent*>(ref), Error)) return false;
        Writer.EndElement();
        break;
      case TPropertyKind::tkStrings: {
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
            Writer.TextElement(QLatin1Char('l') + QString::number(i), TXmlTextWriter::WithoutNonXmlChars(lines[i]));
        Writer.EndElement();
        break;
      }
    }
  }
  return true;
}

// ---- reading ----

// One element of a parsed document: its name, attributes, all text inside it (also that of
// nested elements, as a DOM's text()) and its child elements. Unlike a DOM, text made only of
// spaces is kept.
struct TXmlNode {
  QString Name;
  QXmlStreamAttributes Attributes;
  QString Text;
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

// The document element, or nothing when the document is not well-formed.
std::optional<TXmlNode> Parse(const QByteArray& Document) {
  QXmlStreamReader reader(Document);
  TXmlNode root;
  bool haveRoot = false;
  // Only the innermost open element's vector grows, so the pointers to its ancestors stay valid.
  std::vector<TXmlNode*> open;
  while (!reader.atEnd()) {
    switch (reader.readNext()) {
      case QXmlStreamReader::StartElement: {
        TXmlNode* node = &root;
        if (!open.empty()) node = &open.back()->Children.emplace_back();
        haveRoot = true;
        node->Name = reader.qualifiedName().toString();
        node->Attributes = reader.attributes();
        open.push_back(node);
        break;
      }
      case QXmlStreamReader::EndElement:
        open.pop_back();
        break;
      case QXmlStreamReader::Characters:
        for (TXmlNode* node : open) node->Text += reader.text();
        break;
      default:
        break;
    }
  }
  if (reader.hasError() || !haveRoot) return std::nullopt;
  return root;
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
  bool ok = false;
  const qint64 index = digits.toLongLong(&ok, 10);
  return ok && index >= 0 && QString::number(index) == digits ? index : -1;
}

void ReadLines(const TXmlNode& Element, QStringList& Lines) {
  Lines.clear();
  bool ok = false;
  qint64 count = Element.Attribute(QStringLiteral("Count")).value_or(QString()).trimmed().toLongLong(&ok, 10);
  if (!ok || count < 0) count = 0;
  QMap<qint64, QString> present;
  for (const TXmlNode& child : Element.Children) {
    const qint64 index = LineIndex(child.Name);
    if (index >= 0 && index < count && !present.contains(index)) present.insert(index, child.Text);
  }
  const qint64 lastPresent = present.isEmpty() ? -1 : present.lastKey();
  const qint64 size =
      std::min(count, std::max(lastPresent + 1, TPersistentXml::MaxTrailingEmptyLines));
  Lines.reserve(size);
  for (qint64 i = 0; i < size; ++i) Lines.append(present.value(i));
}

QString ReadProtectedText(const QString& Text) {
  const auto decoded = QByteArray::fromBase64Encoding(
      Text.toUtf8(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
  if (decoded.decodingStatus == QByteArray::Base64DecodingStatus::Ok && !decoded.decoded.isEmpty()) {
    if (const std::optional<QByteArray> plain = Platform::UserDataProtection().Unprotect(*decoded))
      return QString::fromUtf8(*plain);
  }
  // Files of earlier versions hold the value as it is.
  return Text;
}

void ReadProperties(const TXmlNode& Element, TPersistent& Object) {
  for (const TPropertyDescriptor& property : Object.Properties()) {
    const TXmlNode* child = Element.Child(property.Name);
    const TPropertyRef ref = property.Get(Object);
    switch (property.Kind) {
      case TPropertyKind::tkText:
        *std::get<QString*>(ref) = child ? child->Text : QString();
        break;
      case TPropertyKind::tkProtectedText:
        *std::get<QString*>(ref) = child ? ReadProtectedText(child->Text) : QString();
        break;
      case TPropertyKind::tkInteger: {
        bool ok = false;
        const qint32 value = child ? child->Text.trimmed().toInt(&ok, 10) : 0;
        if (ok) *std::get<qint32*>(ref) = value;
        break;
      }
      case TPropertyKind::tkInt64: {
        if (!child) {
          *std::get<qint64*>(ref) = 0;
          break;
        }
        bool ok = false;
        const qint64 value = child->Text.trimmed().toLongLong(&ok, 10);
        if (ok) *std::get<qint64*>(ref) = value;
        break;
      }
      case TPropertyKind::tkBoolean:
        if (child)
          if (const std::optional<bool> value = ParseBoolean(child->Text))
            *std::get<bool*>(ref) = *value;
        break;
      case TPropertyKind::tkObject:
        if (child) ReadProperties(*child, *std::get<TPersistent*>(ref));
        break;
      case TPropertyKind::tkStrings:
        if (child) ReadLines(*child, *std::get<QStringList*>(ref));
        break;
    }
  }
}

}  // namespace

std::optional<QByteArray> TPersistentXml::Write(const QString& ClassName, const TPersistent& Object,
                                                QString* Error) {
  TXmlTextWriter writer;
  writer.StartElement(QStringLiteral("data"), {{QStringLiteral("PropFormat"), QStringLiteral("node")}});
  writer.StartElement(ClassName);
  if (!WriteProperties(writer, Object, Error)) return std::nullopt;
  writer.EndElement();
  writer.EndElement();
  return writer.ToBytes();
}

TPersistentXml::TReadResult TPersistentXml::Read(const QByteArray& Document,
                                                 const QString& ClassName, TPersistent& Object) {
  const std::optional<TXmlNode> root = Parse(Document);
  if (!root) return TReadResult::rrNotWellFormed;
  // The document element's own name and its PropFormat are not checked.
  const TXmlNode* element = root->Child(ClassName);
  if (!element) return TReadResult::rrNoObject;
  ReadProperties(*element, Object);
  return TReadResult::rrRead;
}

}  // namespace Lumetra::Shared
