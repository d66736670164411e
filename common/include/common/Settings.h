#pragma once
// The settings object behind IConfigStore: a section/key store with INI semantics. A plain object
// (not shared): Settings() of the store hands out a pointer it keeps; NewAppSettings() hands out a
// unique_ptr that the caller frees.
#include <QString>
#include <map>
#include <utility>
#include <vector>

namespace common {

class TSettings {
 public:
  virtual ~TSettings() = default;
  // Stored text, or `def` when the key is absent.
  virtual QString ReadString(const QString& section, const QString& key, const QString& def) = 0;
  virtual void WriteString(const QString& section, const QString& key, const QString& value) = 0;
  // Stored integer, or `def` when the key is absent or not a number.
  virtual int ReadInteger(const QString& section, const QString& key, int def) = 0;
  virtual void WriteInteger(const QString& section, const QString& key, int value) = 0;
  // Writes pending changes to storage.
  virtual void UpdateFile() = 0;
};

// An INI file: "[Section]" lines and "Key=Value" lines, UTF-8; sections and keys compare ignoring
// case, values are kept exactly (no quoting, no list parsing); lines starting with ';' or '#' are
// comments. Unreadable or malformed content reads as absent keys, never as an error.
//
// Writes go to the file at once (atomically, through a temporary file) when `writeThrough`, so what
// is written survives without UpdateFile; otherwise only UpdateFile writes. Line breaks inside a
// value cannot be stored in an INI line and are written as blanks.
class TIniSettings : public TSettings {
 public:
  explicit TIniSettings(QString path, bool writeThrough = true);
  QString ReadString(const QString& section, const QString& key, const QString& def) override;
  void WriteString(const QString& section, const QString& key, const QString& value) override;
  int ReadInteger(const QString& section, const QString& key, int def) override;
  void WriteInteger(const QString& section, const QString& key, int value) override;
  void UpdateFile() override;

  const QString& FileName() const { return path_; }
  // Re-reads the file, dropping unsaved changes.
  void Reload();

 private:
  struct Section {
    QString name;                                         // as first written
    std::map<QString, std::pair<QString, QString>> keys;  // lower-case key -> (key, value)
    std::vector<QString> order;                           // lower-case keys in file order
  };
  Section* FindSection(const QString& name, bool create);
  bool Save();

  QString path_;
  bool writeThrough_;
  bool dirty_ = false;
  std::vector<Section> sections_;
};

}  // namespace common
