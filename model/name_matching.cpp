#include "model/name_matching.h"

namespace vimo {

QString foldedName(const QString& name)
{
    return name.normalized(QString::NormalizationForm_C).toLower().normalized(QString::NormalizationForm_C);
}

bool containsWord(const QString& foldedName, QStringView word)
{
    return foldedName.contains(word, Qt::CaseSensitive);
}

} // namespace vimo
