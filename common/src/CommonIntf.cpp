#include <common/CommonIntf.h>

#include <cxxabi.h>
#include <cstdlib>
#include <typeinfo>

namespace common {

QString ClassNameOf(const IInterface* obj) {
  if (!obj) return QString();
  const char* mangled = typeid(*obj).name();
  int status = 0;
  char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  QString name = QString::fromUtf8(status == 0 && demangled ? demangled : mangled);
  std::free(demangled);
  // Keep the class name only: "(anonymous namespace)::TFoo" and "ns::TFoo" read as "TFoo".
  const int sep = name.lastIndexOf(QStringLiteral("::"));
  if (sep >= 0) name = name.mid(sep + 2);
  return name;
}

}  // namespace common
