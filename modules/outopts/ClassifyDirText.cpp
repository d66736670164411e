#include "ClassifyDirText.h"

namespace outopts {

int ClassifyDirText(const QString& text) {
  const QString t = text.trimmed();
  if (t.isEmpty()) return 0;
  // A leading double slash names a network share on this platform as on others.
  if (t.startsWith(QLatin1Char('/')) && !t.startsWith(QStringLiteral("//"))) return 1;
  return 2;
}

}  // namespace outopts
