// Independent readers for the stub resource tests: the three directory levels of a resource
// tree, the nodes of a version block and the images of an .ico file, read field by field.
#pragma once

#include <QByteArray>
#include <QString>
#include <QtEndian>
#include <vector>

namespace Lumetra::Tests {

inline quint16 LeU16(const QByteArray& Bytes, qsizetype At) {
  return qFromLittleEndian<quint16>(reinterpret_cast<const uchar*>(Bytes.constData()) + At);
}
inline quint32 LeU32(const QByteArray& Bytes, qsizetype At) {
  return qFromLittleEndian<quint32>(reinterpret_cast<const uchar*>(Bytes.constData()) + At);
}

struct TResourceLeaf {
  QString Type;  // "#16" for an id, else the name
  QString Name;
  quint32 Language = 0;
  QByteArray Data;
  bool operator==(const TResourceLeaf&) const = default;
};

// Every leaf of the tree in `Section`, whose data entries count from `Base`; false when an
// offset leaves the section.
inline bool ReadResourceLeaves(const QByteArray& Section, quint32 Base,
                               std::vector<TResourceLeaf>& Leaves) {
  const qsizetype size = Section.size();
  auto inside = [&](quint64 At, quint64 Length) {
    return At <= quint64(size) && Length <= quint64(size) - At;
  };
  auto key = [&](quint32 Field, QString& Out) {
    if (!(Field & 0x80000000u)) {
      Out = QStringLiteral("#%1").arg(Field);
      return true;
    }
    const quint32 at = Field & 0x7FFFFFFFu;
    if (!inside(at, 2) || !inside(at + 2, 2 * quint64(LeU16(Section, at)))) return false;
    Out = QString::fromUtf16(reinterpret_cast<const char16_t*>(Section.constData() + at + 2),
                             LeU16(Section, at));
    return true;
  };
  // The entries (key field, offset field) of the directory at `At`.
  auto entries = [&](quint32 At, std::vector<std::pair<quint32, quint32>>& Out) {
    if (!inside(At, 16)) return false;
    const quint32 count = quint32(LeU16(Section, At + 12)) + LeU16(Section, At + 14);
    if (!inside(At + 16, 8 * quint64(count))) return false;
    for (quint32 i = 0; i < count; ++i)
      Out.emplace_back(LeU32(Section, At + 16 + 8 * i), LeU32(Section, At + 20 + 8 * i));
    return true;
  };
  std::vector<std::pair<quint32, quint32>> types;
  if (!entries(0, types)) return false;
  for (const auto& [typeKey, typeAt] : types) {
    std::vector<std::pair<quint32, quint32>> names;
    TResourceLeaf leaf;
    if (!(typeAt & 0x80000000u) || !key(typeKey, leaf.Type) ||
        !entries(typeAt & 0x7FFFFFFFu, names))
      return false;
    for (const auto& [nameKey, nameAt] : names) {
      std::vector<std::pair<quint32, quint32>> languages;
      if (!(nameAt & 0x80000000u) || !key(nameKey, leaf.Name) ||
          !entries(nameAt & 0x7FFFFFFFu, languages))
        return false;
      for (const auto& [language, dataAt] : languages) {
        if ((dataAt & 0x80000000u) || !inside(dataAt, 16)) return false;
        const quint32 offset = LeU32(Section, dataAt);
        const quint32 length = LeU32(Section, dataAt + 4);
        if (offset < Base || !inside(offset - Base, length)) return false;
        leaf.Language = language;
        leaf.Data = Section.mid(offset - Base, length);
        Leaves.push_back(leaf);
      }
    }
  }
  return true;
}

// One node of a version block: its lengths, type, key, value bytes and children.
struct TVersionNode {
  quint16 Length = 0;
  quint16 ValueLength = 0;
  quint16 Type = 0;
  QString Key;
  QByteArray Value;
  std::vector<TVersionNode> Children;
};

inline qsizetype AlignTo4(qsizetype At) { return (At + 3) & ~qsizetype(3); }

// The node at `At` of `Block`; false when it leaves the block or its parent.
inline bool ReadVersionNode(const QByteArray& Block, qsizetype At, qsizetype End,
                            TVersionNode& Node) {
  if (At + 6 > End) return false;
  Node.Length = LeU16(Block, At);
  Node.ValueLength = LeU16(Block, At + 2);
  Node.Type = LeU16(Block, At + 4);
  const qsizetype nodeEnd = At + Node.Length;
  if (Node.Length < 6 || nodeEnd > End) return false;
  qsizetype p = At + 6;
  while (p + 2 <= nodeEnd && LeU16(Block, p) != 0) {
    Node.Key.append(QChar(LeU16(Block, p)));
    p += 2;
  }
  p = AlignTo4(p + 2);
  const qsizetype valueBytes = Node.Type == 1 ? 2 * qsizetype(Node.ValueLength) : Node.ValueLength;
  if (p + valueBytes > nodeEnd) return false;
  Node.Value = Block.mid(p, valueBytes);
  p = AlignTo4(p + valueBytes);
  while (p < nodeEnd) {
    TVersionNode child;
    if (!ReadVersionNode(Block, p, nodeEnd, child)) return false;
    p = AlignTo4(p + child.Length);
    Node.Children.push_back(child);
  }
  return true;
}

struct TIconFileImage {
  QByteArray Entry;  // the first 12 bytes of its directory entry
  QByteArray Data;
};

inline std::vector<TIconFileImage> ReadIconFile(const QByteArray& Ico) {
  std::vector<TIconFileImage> images;
  if (Ico.size() < 6) return images;
  const int count = LeU16(Ico, 4);
  for (int i = 0; i < count && 6 + 16 * (i + 1) <= Ico.size(); ++i) {
    const qsizetype entry = 6 + 16 * i;
    images.push_back({Ico.mid(entry, 12), Ico.mid(LeU32(Ico, entry + 12), LeU32(Ico, entry + 8))});
  }
  return images;
}

}  // namespace Lumetra::Tests
