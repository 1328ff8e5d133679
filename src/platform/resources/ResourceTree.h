// The resource tree of an executable: (type, name, language) -> bytes, as the three levels of
// resource directories of a resource section hold it.
//
// Parsing reads only inside the section and refuses what no sound section holds (a directory
// reached twice, entries or data outside the section, a tree deeper or shallower than three
// levels), so hostile input gives a failure with its reason. Serialising writes the layout the
// system's own resource compiler and updater write: every directory table (the root, then the
// name tables, then the language tables), the name strings, the data entries and the data,
// each blob aligned to 8 bytes. Data-entry offsets count from `Base`.
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <map>
#include <vector>

#include "platform/resources/ResourceKey.h"

namespace Lumetra::Platform {

struct TResourceData {
  QByteArray Data;
  quint32 CodePage = 0;

  friend bool operator==(const TResourceData& A, const TResourceData& B) {
    return A.Data == B.Data && A.CodePage == B.CodePage;
  }
};

using TResourceLanguages = std::map<quint16, TResourceData>;
using TResourceNames = std::map<TResourceKey, TResourceLanguages>;
using TResourceTypes = std::map<TResourceKey, TResourceNames>;

class TResourceTree {
 public:
  // LANG_NEUTRAL and the language the system falls back to.
  static constexpr quint16 NeutralLanguage = 0;
  static constexpr quint16 EnglishUsLanguage = 0x0409;

  // The user's interface language that a neutral lookup tries second; 1033 unless set.
  static quint16 UserUiLanguage();
  static void SetUserUiLanguage(quint16 Language);

  // Replaces the tree with the one `Section` holds. On failure the tree is empty and `Error`
  // says why.
  bool Parse(const QByteArray& Section, quint32 Base, QString& Error);
  // The section bytes of the tree for data offsets counting from `Base`; false when the
  // section would not fit the 32-bit offsets.
  bool Serialize(quint32 Base, QByteArray& Section, QString& Error) const;

  const TResourceTypes& Types() const { return FTypes; }
  bool IsEmpty() const { return FTypes.empty(); }

  // Adds or replaces one entry.
  void Set(const TResourceKey& Type, const TResourceKey& Name, quint16 Language,
           const QByteArray& Data);
  // Removes one entry, and the name and type when nothing is left under them. Removing what is
  // not there changes nothing.
  void Remove(const TResourceKey& Type, const TResourceKey& Name, quint16 Language);

  // The entry, or null.
  const TResourceData* Find(const TResourceKey& Type, const TResourceKey& Name,
                            quint16 Language) const;
  // The languages of a type and name, ascending; empty when there is no such type or name.
  std::vector<quint16> Languages(const TResourceKey& Type, const TResourceKey& Name) const;
  bool Contains(const TResourceKey& Type, const TResourceKey& Name) const;
  // The language that a lookup without a language picks: neutral, the user's interface
  // language, US English, else the first. False when there is no such type or name.
  bool FindNeutralLanguage(const TResourceKey& Type, const TResourceKey& Name,
                           quint16& Language) const;

  friend bool operator==(const TResourceTree& A, const TResourceTree& B) {
    return A.FTypes == B.FTypes;
  }

 private:
  TResourceTypes FTypes;
};

}  // namespace Lumetra::Platform
