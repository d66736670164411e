// The install registry over a JSON file.
#include <keystone/ModuleRegistry.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <nlohmann/json.hpp>

namespace keystone {

namespace {

using Json = nlohmann::ordered_json;

// Holds the whole file in memory: the constructor loads it, edits change data_ only, and Commit
// writes everything back. The value methods act on the key last opened with OpenKey.
class TFileRegistry : public IModuleRegistry {
 public:
  explicit TFileRegistry(QString path) : path_(std::move(path)) { Load(); }

  void* QueryInterface(const QUuid& iid) override { return QueryAs<IModuleRegistry>(this, iid); }

  bool OpenKey(const QString& key, bool create) override {
    const std::string found = FindKey(key);
    if (!found.empty()) {
      current_ = found;
      return true;
    }
    // A failed open leaves current_ alone, so a key opened earlier stays the target of later reads
    // and writes. A path made only of separators normalises to empty and is refused even with
    // `create`.
    if (!create || Normalise(key).isEmpty()) return false;
    current_ = Normalise(key).toStdString();
    data_[current_] = Json::object();
    return true;
  }

  void WriteString(const QString& name, const QString& value) override {
    if (current_.empty()) return;
    data_[current_][name.toStdString()] = value.toStdString();
  }

  bool DeleteValue(const QString& name) override {
    Json* key = Current();
    if (!key) return false;
    return key->erase(name.toStdString()) > 0;
  }

  void Commit() override {
    // QSaveFile writes to a temporary file and replaces the target only in commit(), so a failed
    // write keeps the old file. When the location cannot be opened, the edits stay in memory only.
    QSaveFile f(path_);
    if (!f.open(QIODevice::WriteOnly)) return;
    const std::string text = data_.dump(2) + "\n";
    f.write(text.data(), static_cast<qint64>(text.size()));
    f.commit();
  }

  QString ReadString(const QString& name, const QString& def) override {
    Json* key = Current();
    if (!key) return def;
    auto it = key->find(name.toStdString());
    if (it == key->end() || !it->is_string()) return def;
    return QString::fromStdString(it->get<std::string>());
  }

  bool ValueExists(const QString& name) override {
    Json* key = Current();
    return key && key->contains(name.toStdString());
  }

  QStringList GetValueNames() override {
    QStringList names;
    if (Json* key = Current()) {
      for (auto it = key->begin(); it != key->end(); ++it)
        names << QString::fromStdString(it.key());
    }
    return names;
  }

 private:
  static QString Normalise(const QString& key) {
    QString k = key;
    k.replace(QLatin1Char('/'), QLatin1Char('\\'));
    static const QRegularExpression repeated(QStringLiteral("\\\\+"));
    k.replace(repeated, QStringLiteral("\\"));
    while (k.startsWith(QLatin1Char('\\'))) k.remove(0, 1);
    while (k.endsWith(QLatin1Char('\\'))) k.chop(1);
    return k;
  }

  // Returns the key as spelled in data_, which may differ in case from the request. Callers need
  // that spelling because the JSON lookup itself is exact. An empty result means not found.
  std::string FindKey(const QString& key) const {
    const QString wanted = Normalise(key);
    if (wanted.isEmpty()) return {};
    for (auto it = data_.begin(); it != data_.end(); ++it) {
      if (QString::fromStdString(it.key()).compare(wanted, Qt::CaseInsensitive) == 0)
        return it.key();
    }
    return {};
  }

  // The pointer goes into data_ and is looked up afresh on each call, because adding a key can
  // move the stored elements. Null means no key is open.
  Json* Current() {
    if (current_.empty()) return nullptr;
    auto it = data_.find(current_);
    return it == data_.end() ? nullptr : &*it;
  }

  void Load() {
    data_ = Json::object();
    QFile f(path_);
    if (!f.open(QIODevice::ReadOnly)) return;
    const QByteArray bytes = f.readAll();
    // With exceptions off, a syntax error gives a discarded value, which is not an object, so
    // empty or broken input fails the same check as a JSON array.
    Json parsed = Json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr,
                              /*allow_exceptions=*/false);
    if (!parsed.is_object()) return;  // corrupt: start empty
    for (auto it = parsed.begin(); it != parsed.end(); ++it) {
      // A key holding 5 vanishes here, while a key holding {"x": 7} loads with no values. Whatever
      // is dropped is also gone from the file after the next Commit.
      if (!it->is_object()) continue;
      Json values = Json::object();
      for (auto v = it->begin(); v != it->end(); ++v)
        if (v->is_string()) values[v.key()] = *v;
      data_[it.key()] = std::move(values);
    }
  }

  QString path_;
  Json data_;
  std::string current_;
};

// applicationDirPath needs an application object, so until one exists the working directory is
// used.
QString ProgramDir() {
  if (QCoreApplication::instance()) return QCoreApplication::applicationDirPath();
  return QDir::currentPath();
}

}  // namespace

IModuleRegistryPtr OpenFileRegistry(const QString& path) {
  return std::make_shared<TFileRegistry>(path);
}

QString DefaultRegistryPath() {
  const QString env = qEnvironmentVariable("WB_REGISTRY");
  if (!env.isEmpty()) return env;
  return QDir(ProgramDir()).filePath(QStringLiteral("workbench.modules.json"));
}

QString DefaultModuleDir() {
  const QString env = qEnvironmentVariable("WB_MODULE_DIR");
  if (!env.isEmpty()) return env;
  return QDir::cleanPath(ProgramDir() + QStringLiteral("/../modules"));
}

// Both outputs are optional and stay untouched when the entry does not match. A flag other than
// "True" (in any case, blanks trimmed) is not an error: it reads as false.
bool ParseModuleEntry(const QString& value, QString* path, bool* load) {
  // "Module=<path>;load=<flag>"; the path may itself hold ';', so split at the last ";load=".
  static const QRegularExpression re(QStringLiteral("^Module=(.+);load=([^;]*)$"),
                                     QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch m = re.match(value);
  if (!m.hasMatch()) return false;
  if (path) *path = m.captured(1);
  if (load)
    *load = m.captured(2).trimmed().compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
  return true;
}

}  // namespace keystone
