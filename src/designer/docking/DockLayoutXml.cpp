/*
 * Writes a dock site's layout file as XML and reads one back. WriteZone writes the zone tree depth
 * first, and TZoneReader reads it back the same way, checking each zone's kind, numbers, flags and
 * children and keeping the text of the first problem it finds. ReadDockLayoutXml walks DockLayout,
 * Sites and Site, takes the first Zone as the root and passes each State element to ReadState.
 * ReadState keeps the record only when its Base64 decodes and its SHA-256 digest matches. Elements
 * the reader does not know are skipped, and the caller's File is replaced only when the whole read
 * succeeds.
 */
#include "designer/docking/DockLayoutXml.h"

#include <QCryptographicHash>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <array>
#include <optional>
#include <utility>

namespace Lumetra::Designer {

namespace {

// The reader requires exact matches for both values, so a file with any other version is refused
// whole.
const QString Format = QStringLiteral("lumetra-dock-layout");
const QString Version = QStringLiteral("1");
// Deeper trees than any arrangement a window can hold are damaged files.
constexpr int MaxDepth = 32;

// One table serves both directions, so a kind added here is both written and read.
constexpr std::array<std::pair<TDockZoneKind, const char*>, 4> KindNames{{
    {TDockZoneKind::Horizontal, "horizontal"},
    {TDockZoneKind::Vertical, "vertical"},
    {TDockZoneKind::Tabs, "tabs"},
    {TDockZoneKind::Panel, "panel"},
}};

// Returns an empty string for a kind that is not listed.
QString KindName(TDockZoneKind Kind) {
  for (const auto& [kind, name] : KindNames)
    if (kind == Kind) return QString::fromLatin1(name);
  return {};
}

// The match is case-sensitive, so kind="Panel" is an unknown kind.
std::optional<TDockZoneKind> KindOfName(QStringView Name) {
  for (const auto& [kind, name] : KindNames)
    if (Name == QLatin1String(name)) return kind;
  return std::nullopt;
}

QString BoolText(bool Value) { return Value ? QStringLiteral("true") : QStringLiteral("false"); }

// Each attribute is written only for the kinds that read it, and space only when it is true; the
// reader falls back to the same defaults when an attribute is absent.
void WriteZone(QXmlStreamWriter& Xml, const TDockZone& Zone) {
  Xml.writeStartElement(QStringLiteral("Zone"));
  Xml.writeAttribute(QStringLiteral("kind"), KindName(Zone.Kind));
  Xml.writeAttribute(QStringLiteral("size"), QString::number(Zone.Size));
  if (Zone.Kind == TDockZoneKind::Panel) {
    Xml.writeAttribute(QStringLiteral("id"), Zone.Panel);
    Xml.writeAttribute(QStringLiteral("visible"), BoolText(Zone.Visible));
    Xml.writeAttribute(QStringLiteral("autoHide"), BoolText(Zone.AutoHide));
  }
  if (Zone.Kind == TDockZoneKind::Tabs)
    Xml.writeAttribute(QStringLiteral("activeTab"), QString::number(Zone.ActiveTab));
  if (Zone.IsSpace) Xml.writeAttribute(QStringLiteral("space"), BoolText(true));
  for (const TDockZone& child : Zone.Zones) WriteZone(Xml, child);
  Xml.writeEndElement();
}

// Reads the attributes of one zone element and its children.
class TZoneReader {
 public:
  explicit TZoneReader(QXmlStreamReader& Xml) : FXml(Xml) {}

  // Expects the reader to be on a Zone start element; the root is depth 0. With MaxDepth 32,
  // depths 0 to 32 (33 levels) are read, and depth 33 fails. A false return after an XML error
  // leaves FError untouched, and the caller reports the XML error instead.
  bool Read(TDockZone& Zone, int Depth) {
    if (Depth > MaxDepth) return Fail(QStringLiteral("the zones are nested too deeply"));
    const QXmlStreamAttributes attributes = FXml.attributes();
    const auto kind = KindOfName(attributes.value(QStringLiteral("kind")));
    if (!kind) return Fail(QStringLiteral("a zone has an unknown kind"));
    Zone.Kind = *kind;
    // The attributes are checked in this order, so the first bad one gives the message.
    if (!Number(attributes, QStringLiteral("size"), 0, Zone.Size)) return false;
    if (!Flag(attributes, QStringLiteral("space"), false, Zone.IsSpace)) return false;
    if (Zone.Kind == TDockZoneKind::Panel) {
      Zone.Panel = attributes.value(QStringLiteral("id")).toString();
      // A panel is found again by its name, so an empty id cannot be restored.
      if (Zone.Panel.isEmpty()) return Fail(QStringLiteral("a panel zone has no identifier"));
      if (!Flag(attributes, QStringLiteral("visible"), true, Zone.Visible) ||
          !Flag(attributes, QStringLiteral("autoHide"), false, Zone.AutoHide))
        return false;
    }
    if (Zone.Kind == TDockZoneKind::Tabs &&
        !Number(attributes, QStringLiteral("activeTab"), 0, Zone.ActiveTab))
      return false;
    // readNextStartElement stops at this zone's end tag or on an XML error; other elements are
    // skipped together with their contents.
    while (FXml.readNextStartElement()) {
      if (FXml.name() != QLatin1String("Zone")) {
        FXml.skipCurrentElement();
        continue;
      }
      if (Zone.Kind == TDockZoneKind::Panel)
        return Fail(QStringLiteral("a panel zone holds other zones"));
      TDockZone child;
      if (!Read(child, Depth + 1)) return false;
      // The check comes after Read, so the child's whole subtree has been read and checked first.
      if (Zone.Kind == TDockZoneKind::Tabs && child.Kind != TDockZoneKind::Panel)
        return Fail(QStringLiteral("a tabs zone holds a zone that is not a panel"));
      Zone.Zones.push_back(std::move(child));
    }
    // An XML error ends the loop just as the end tag does; this tells the two apart.
    if (FXml.hasError()) return false;
    // Horizontal, vertical and tabs zones must each hold at least one zone.
    if (Zone.Kind != TDockZoneKind::Panel && Zone.Zones.empty())
      return Fail(QStringLiteral("a zone holds nothing"));
    return true;
  }

  const QString& Error() const { return FError; }

 private:
  bool Fail(const QString& Text) {
    FError = Text;
    return false;
  }

  // A missing attribute takes Default. For example, "12" gives 12, while "-5", "12px" and a value
  // that overflows int all fail.
  bool Number(const QXmlStreamAttributes& Attributes, const QString& Name, int Default,
              int& Value) {
    if (!Attributes.hasAttribute(Name)) {
      Value = Default;
      return true;
    }
    bool ok = false;
    Value = Attributes.value(Name).toInt(&ok);
    if (!ok || Value < 0) return Fail(QStringLiteral("a zone's %1 is not a size").arg(Name));
    return true;
  }

  // Only the exact lower-case words count; "True" and "1" both fail.
  bool Flag(const QXmlStreamAttributes& Attributes, const QString& Name, bool Default,
            bool& Value) {
    if (!Attributes.hasAttribute(Name)) {
      Value = Default;
      return true;
    }
    const QStringView text = Attributes.value(Name);
    if (text != QLatin1String("true") && text != QLatin1String("false"))
      return Fail(QStringLiteral("a zone's %1 is neither true nor false").arg(Name));
    Value = text == QLatin1String("true");
    return true;
  }

  QXmlStreamReader& FXml;
  QString FError;
};

// The digest that vouches for a window record: SHA-256, lower-case hexadecimal.
QString Digest(const QByteArray& State) {
  // The hex is lower case, and ReadState compares the digest as a string, so a digest written in
  // upper case does not match.
  return QString::fromLatin1(QCryptographicHash::hash(State, QCryptographicHash::Sha256).toHex());
}

// Takes the record of a state element whose text is `Base64`, when it matches the digest
// `Expected`; otherwise tells why not.
void ReadState(const QString& Base64, const QString& Expected, TDockLayoutFile& File) {
  // Both fields are cleared first, so a later State element replaces the outcome of an earlier one
  // completely.
  File.State.clear();
  File.StateProblem.clear();
  // trimmed() drops the whitespace that auto-formatting puts around the text. With the abort
  // option, any character that is not Base64 makes decoding fail.
  const auto decoded = QByteArray::fromBase64Encoding(Base64.trimmed().toLatin1(),
                                                      QByteArray::AbortOnBase64DecodingErrors);
  // A missing digest is reported first, then bad or empty Base64, then a mismatch.
  if (Expected.isEmpty())
    File.StateProblem = QStringLiteral("its window state has no digest");
  else if (!decoded || decoded.decoded.isEmpty())
    File.StateProblem = QStringLiteral("its window state is not Base64");
  else if (Expected != Digest(decoded.decoded))
    File.StateProblem = QStringLiteral("its window state does not match its digest");
  else
    File.State = decoded.decoded;
}

}  // namespace

// The digest is taken over the raw record bytes, not its Base64. An empty State writes no element,
// so the reader sees "none" rather than a problem.
QByteArray WriteDockLayoutXml(const TDockLayoutFile& File) {
  QByteArray bytes;
  QXmlStreamWriter xml(&bytes);
  xml.setAutoFormatting(true);
  xml.setAutoFormattingIndent(2);
  xml.writeStartDocument();
  xml.writeStartElement(QStringLiteral("DockLayout"));
  xml.writeAttribute(QStringLiteral("format"), Format);
  xml.writeAttribute(QStringLiteral("version"), Version);
  xml.writeStartElement(QStringLiteral("Sites"));
  xml.writeStartElement(QStringLiteral("Site"));
  WriteZone(xml, File.Layout.Root);
  if (!File.State.isEmpty()) {
    xml.writeStartElement(QStringLiteral("State"));
    xml.writeAttribute(QStringLiteral("sha256"), Digest(File.State));
    xml.writeCharacters(QString::fromLatin1(File.State.toBase64()));
    xml.writeEndElement();
  }
  // These three calls close Site, Sites and DockLayout, in that order.
  xml.writeEndElement();
  xml.writeEndElement();
  xml.writeEndElement();
  xml.writeEndDocument();
  return bytes;
}

// On any failure, File is left as it was and only Error is set.
bool ReadDockLayoutXml(const QByteArray& Bytes, TDockLayoutFile& File, QString& Error) {
  QXmlStreamReader xml(Bytes);
  TZoneReader zones(xml);
  bool haveRoot = false;
  TDockLayoutFile file;
  // A parser error takes precedence over Text; fail(QString()) is used where only a parser error
  // can have occurred.
  auto fail = [&](const QString& Text) {
    Error = xml.hasError() ? QStringLiteral("it is not well-formed XML (line %1: %2)")
                                 .arg(xml.lineNumber())
                                 .arg(xml.errorString())
                           : Text;
    return false;
  };

  if (!xml.readNextStartElement()) return fail(QStringLiteral("it is empty"));
  if (xml.name() != QLatin1String("DockLayout") ||
      xml.attributes().value(QStringLiteral("format")) != Format)
    return fail(QStringLiteral("it is not a dock layout"));
  if (xml.attributes().value(QStringLiteral("version")) != Version)
    return fail(QStringLiteral("its version is not one this program reads"));
  while (xml.readNextStartElement()) {
    // Once a root has been read, any later Sites or Site element is skipped unread.
    if (xml.name() != QLatin1String("Sites") || haveRoot) {
      xml.skipCurrentElement();
      continue;
    }
    while (xml.readNextStartElement()) {
      if (xml.name() != QLatin1String("Site") || haveRoot) {
        xml.skipCurrentElement();
        continue;
      }
      while (xml.readNextStartElement()) {
        // A second Zone in the same Site falls through to the skip below.
        if (xml.name() == QLatin1String("Zone") && !haveRoot) {
          if (!zones.Read(file.Layout.Root, 0)) return fail(zones.Error());
          haveRoot = true;
        } else if (xml.name() == QLatin1String("State")) {
          const QString digest = xml.attributes().value(QStringLiteral("sha256")).toString();
          // readElementText fails if the element holds a child element, so the error check below
          // is needed.
          const QString text = xml.readElementText();
          if (xml.hasError()) return fail(QString());
          ReadState(text, digest, file);
        } else {
          xml.skipCurrentElement();
        }
      }
    }
  }
  // The reader sees a cut-off document only at its end.
  while (!xml.atEnd()) xml.readNext();
  // Draining the reader to its end catches a cut-off document or trailing content after the root
  // element.
  if (xml.hasError()) return fail(QString());
  if (!haveRoot) return fail(QStringLiteral("it holds no site"));
  // The parsed result replaces File only here, after every check has passed.
  File = std::move(file);
  return true;
}

}  // namespace Lumetra::Designer
