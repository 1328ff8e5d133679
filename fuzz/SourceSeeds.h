// Seeds taken out of the tests' own sources: the texts the tests write in their code (request
// texts, streamed answers) rather than in fixture files.
#pragma once

#include <QDir>
#include <QRegularExpression>
#include <QString>

namespace Lumetra::Fuzz {

// Writes into `Folder`, as one seed each, the first capture of every match of `Pattern` in the
// files below `SourceRelative` (a folder of the source tree) whose names match `Filter`
// ("*.cpp"); each seed is named by its content. The number of seeds written.
int CopyQuotedSeeds(const QDir& Folder, const QString& SourceRelative, const QString& Filter,
                    const QRegularExpression& Pattern);

}  // namespace Lumetra::Fuzz
