/*
 * Fetches an executable's version resource (the Version type, name 1, in the language the module's
 * lookup picks) and walks its tree of nodes. Each node starts with three little-endian 16-bit
 * fields: total length, value length and type. A NUL-terminated UTF-16 key follows, then the value
 * and the children, each aligned to 4 bytes from the start of the block. ReadNode bounds every
 * read by the parent's end. VerQueryValue descends one path component at a time through a node's
 * children and returns the last node's value offset and length.
 */
#include "platform/resources/VersionInfo.h"

#include <QStringList>
#include <QtEndian>
#include <algorithm>

#include "platform/resources/ResourceModule.h"

namespace Lumetra::Platform {

namespace {

const TResourceKey VersionType = TResourceKey::FromId(ResourceType::Version);
const TResourceKey VersionName = TResourceKey::FromId(1);

// Rounds up to a multiple of 4, so 5 becomes 8 and 8 stays 8.
quint64 Align4(quint64 Value) { return (Value + 3) & ~quint64(3); }

// One node of the version tree: its key, its value and the range of its children.
struct TNode {
  QString Key;
  quint64 ValueAt = 0;
  quint32 ValueLength = 0;  // as the node states it (characters for text)
  quint32 ValueBytes = 0;   // the bytes of the value, inside the node
  quint64 ChildrenAt = 0;
  quint64 End = 0;
};

// The node at `At`, which must lie inside [At, Limit).
bool ReadNode(const QByteArray& Block, quint64 At, quint64 Limit, TNode& Node) {
  const auto* bytes = reinterpret_cast<const uchar*>(Block.constData());
  // The six header bytes must fit before any field is read.
  if (At + 6 > Limit) return false;
  const quint16 length = qFromLittleEndian<quint16>(bytes + At);
  const quint16 valueLength = qFromLittleEndian<quint16>(bytes + At + 2);
  const quint16 type = qFromLittleEndian<quint16>(bytes + At + 4);
  // A length under 6 could not hold the header, and a node reaching past Limit would leave its
  // parent.
  if (length < 6 || At + length > Limit) return false;
  Node.End = At + length;
  Node.Key.clear();
  quint64 at = At + 6;
  for (;; at += 2) {
    // A key that runs into End without a NUL is malformed.
    if (at + 2 > Node.End) return false;
    const quint16 unit = qFromLittleEndian<quint16>(bytes + at);
    if (unit == 0) break;
    Node.Key.append(QChar(unit));
  }
  Node.ValueAt = Align4(at + 2);
  Node.ValueLength = valueLength;
  // Type 1 marks text, whose value length counts 16-bit characters, so a value length of 5 gives
  // 10 bytes.
  const quint64 valueBytes = type == 1 ? 2 * quint64(valueLength) : valueLength;
  if (Node.ValueAt + valueBytes > Node.End) {
    // A node without a value may end right after its key.
    if (valueBytes != 0) return false;
    Node.ValueAt = Node.End;
  }
  Node.ValueBytes = static_cast<quint32>(valueBytes);
  // Clamped so that padding after a value ending at the node's end cannot put ChildrenAt past End.
  // For example, a value at 40 with 6 bytes puts the children at Align4(46), which is 48, or at
  // End if that is smaller.
  Node.ChildrenAt = std::min(Align4(Node.ValueAt + valueBytes), Node.End);
  return true;
}

bool FindVersion(const QString& FileName, const IResourceSection& Section, QByteArray& Data) {
  TResourceModule module;
  QString error;
  TResourceHandle found;
  if (!module.Load(FileName, Section, error) ||
      !module.FindResource(VersionType, VersionName, found))
    return false;
  const QByteArray* bytes = module.LoadResource(found);
  // An empty resource counts as absent, so the size query gives 0 and the fetch fails for it.
  if (!bytes || bytes->isEmpty()) return false;
  Data = *bytes;
  return true;
}

}  // namespace

quint32 TVersionInfo::GetFileVersionInfoSize(const QString& FileName,
                                             const IResourceSection& Section) {
  QByteArray data;
  return FindVersion(FileName, Section, data) ? static_cast<quint32>(data.size()) : 0;
}

bool TVersionInfo::GetFileVersionInfo(const QString& FileName, const IResourceSection& Section,
                                      QByteArray& Data) {
  return FindVersion(FileName, Section, Data);
}

bool TVersionInfo::VerQueryValue(const QByteArray& Block, const QString& SubBlock,
                                 qsizetype& Offset, quint32& Length, quint32* Bytes) {
  TNode node;
  // The root spans the whole block, and its own key is never matched against the path.
  if (!ReadNode(Block, 0, static_cast<quint64>(Block.size()), node)) return false;
  // SkipEmptyParts makes "\" an empty path, so the root's own value, the fixed part, is returned.
  // Doubled separators are ignored.
  for (const QString& component : SubBlock.split(QLatin1Char('\\'), Qt::SkipEmptyParts)) {
    bool found = false;
    TNode child;
    // Siblings follow each other at 4-byte alignment. A sibling that fails to read fails the whole
    // query instead of being skipped.
    for (quint64 at = node.ChildrenAt; at < node.End; at = Align4(child.End)) {
      if (!ReadNode(Block, at, node.End, child)) return false;
      if (child.Key.compare(component, Qt::CaseInsensitive) == 0) {
        found = true;
        break;
      }
    }
    if (!found) return false;
    node = child;
  }
  Offset = static_cast<qsizetype>(node.ValueAt);
  Length = node.ValueLength;
  if (Bytes) *Bytes = node.ValueBytes;
  return true;
}

}  // namespace Lumetra::Platform
