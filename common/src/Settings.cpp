/*
 * Keeps an INI file in memory as a list of sections and writes it back whole. Reload parses the
 * file into sections_, the read methods look only at that copy, and WriteString changes it and
 * marks it dirty before Save runs, either at once or from UpdateFile. FindSection serves both
 * parsing and access, so repeated headers merge into one section.
 */
#include <common/Settings.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace common {

TIniSettings::TIniSettings(QString path, bool writeThrough)
    : path_(std::move(path)), writeThrough_(writeThrough) {
  Reload();
}

void TIniSettings::Reload() {
  sections_.clear();
  dirty_ = false;
  QFile f(path_);
  if (!f.open(QIODevice::ReadOnly)) return;
  QString text = QString::fromUtf8(f.readAll());
  if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
  Section* current = nullptr;
  const QStringList lines = text.split(QLatin1Char('\n'));
  for (QString line : lines) {
    // Trimming also removes the '\r' that a CRLF file leaves after the split.
    line = line.trimmed();
    if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
      continue;
    if (line.startsWith(QLatin1Char('['))) {
      const int close = line.indexOf(QLatin1Char(']'));
      // A header without a name or closing bracket clears `current`, so the keys below it are
      // skipped rather than added to the previous section.
      current = close > 1 ? FindSection(line.mid(1, close - 1).trimmed(), true) : nullptr;
      continue;
    }
    const int eq = line.indexOf(QLatin1Char('='));
    if (!current || eq <= 0) continue;  // outside a section, or not key=value
    const QString key = line.left(eq).trimmed();
    const QString lower = key.toLower();
    if (key.isEmpty() || current->keys.count(lower)) continue;  // the first occurrence wins
    current->keys[lower] = {key, line.mid(eq + 1).trimmed()};
    current->order.push_back(lower);
  }
}

// The pointer goes into the sections_ vector, so it is good only until another section is added.
TIniSettings::Section* TIniSettings::FindSection(const QString& name, bool create) {
  for (auto& s : sections_)
    if (s.name.compare(name, Qt::CaseInsensitive) == 0) return &s;
  if (!create || name.isEmpty()) return nullptr;
  sections_.push_back(Section{name, {}, {}});
  return &sections_.back();
}

QString TIniSettings::ReadString(const QString& section, const QString& key, const QString& def) {
  Section* s = FindSection(section, false);
  if (!s) return def;
  auto it = s->keys.find(key.toLower());
  return it == s->keys.end() ? def : it->second.second;
}

void TIniSettings::WriteString(const QString& section, const QString& key, const QString& value) {
  const QString k = key.trimmed();
  // Such a key would be split differently when read back, so the write is dropped silently.
  if (k.isEmpty() || k.contains(QLatin1Char('=')) || k.contains(QLatin1Char('\n'))) return;
  Section* s = FindSection(section.trimmed(), true);
  if (!s) return;
  QString v = value;
  // The pair goes first, so that a CRLF becomes one blank and not two.
  v.replace(QLatin1String("\r\n"), QLatin1String(" "));
  v.replace(QLatin1Char('\r'), QLatin1Char(' '));
  v.replace(QLatin1Char('\n'), QLatin1Char(' '));
  const QString lower = k.toLower();
  auto it = s->keys.find(lower);
  if (it == s->keys.end()) {
    s->keys[lower] = {k, v};
    s->order.push_back(lower);
  } else {
    it->second.second = v;
  }
  dirty_ = true;
  if (writeThrough_) Save();
}

int TIniSettings::ReadInteger(const QString& section, const QString& key, int def) {
  const QString text = ReadString(section, key, QString()).trimmed();
  if (text.isEmpty()) return def;
  bool ok = false;
  int value = text.toInt(&ok, 10);
  // Hexadecimal is tried only after decimal fails: "0x1F" gives 31 and "$10" gives 16, while
  // "12abc" yields the default.
  if (!ok && (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)))
    value = text.mid(2).toInt(&ok, 16);
  else if (!ok && text.startsWith(QLatin1Char('$')))
    value = text.mid(1).toInt(&ok, 16);
  return ok ? value : def;
}

void TIniSettings::WriteInteger(const QString& section, const QString& key, int value) {
  WriteString(section, key, QString::number(value));
}

void TIniSettings::UpdateFile() {
  if (dirty_) Save();
}

// Rebuilds the file from memory, so comment lines are not carried over. On failure dirty_ stays
// set and a later UpdateFile tries again.
bool TIniSettings::Save() {
  QString text;
  for (const auto& s : sections_) {
    text += QLatin1Char('[') + s.name + QStringLiteral("]\n");
    for (const QString& lower : s.order) {
      const auto& kv = s.keys.at(lower);
      text += kv.first + QLatin1Char('=') + kv.second + QLatin1Char('\n');
    }
    text += QLatin1Char('\n');
  }
  QDir().mkpath(QFileInfo(path_).absolutePath());
  QSaveFile f(path_);
  if (!f.open(QIODevice::WriteOnly)) return false;
  f.write(text.toUtf8());
  if (!f.commit()) return false;
  dirty_ = false;
  return true;
}

}  // namespace common
