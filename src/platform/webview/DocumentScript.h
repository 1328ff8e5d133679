// The scripts the engine layer runs in every new document, before the document's own.
#pragma once

#include <QString>
#include <QWebEngineScript>

namespace Lumetra::Platform {

// A script that runs in world `WorldId` of every new document at its creation, in its frames
// too when `RunsOnSubFrames`.
inline QWebEngineScript DocumentScript(const QString& Name, const QString& Source, quint32 WorldId,
                                       bool RunsOnSubFrames) {
  QWebEngineScript script;
  script.setName(Name);
  script.setSourceCode(Source);
  script.setInjectionPoint(QWebEngineScript::DocumentCreation);
  script.setWorldId(WorldId);
  script.setRunsOnSubFrames(RunsOnSubFrames);
  return script;
}

}  // namespace Lumetra::Platform
