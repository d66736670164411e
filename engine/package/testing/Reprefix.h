#pragma once
// Test helper: copies of Office packages whose XML parts are written with other namespace
// prefixes (reprefix.py through /usr/bin/python3), and the parts whose XML means something else
// in one package than in another (names compared by namespace URI, not by prefix).
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace pkgtest {

// "ns0": every namespace with ElementTree's prefixes ns0, ns1, ...; "default": each part's root
// namespace as the default namespace. Returns the copies in the order of `files` (empty when
// Python failed; `error` says why).
inline QStringList Reprefixed(const QString& mode, const QString& outDir, const QStringList& files,
                              QString* error = nullptr) {
  QProcess p;
  p.start(QStringLiteral("/usr/bin/python3"),
          QStringList{QStringLiteral(WB_REPREFIX_SCRIPT), QStringLiteral("rewrite"), mode, outDir} +
              files);
  if (!p.waitForFinished(120000) || p.exitCode() != 0) {
    if (error) *error = QString::fromUtf8(p.readAllStandardError());
    return {};
  }
  QStringList out;
  for (const QJsonValue& v : QJsonDocument::fromJson(p.readAllStandardOutput()).array())
    out << v.toString();
  return out;
}

// For each pair (a, b): the XML parts that differ in meaning, and entries present on one side
// only. A missing result (Python failed) reads as {"<not compared>"}.
inline std::vector<std::vector<std::string>> XmlDifferences(
    const std::vector<std::pair<QString, QString>>& pairs) {
  QStringList args{QStringLiteral(WB_REPREFIX_SCRIPT), QStringLiteral("same")};
  for (const auto& [a, b] : pairs) args << a << b;
  QProcess p;
  p.start(QStringLiteral("/usr/bin/python3"), args);
  const bool ok = p.waitForFinished(120000) && p.exitCode() == 0;
  const QJsonObject result =
      ok ? QJsonDocument::fromJson(p.readAllStandardOutput()).object() : QJsonObject();
  std::vector<std::vector<std::string>> out;
  for (const auto& [a, b] : pairs) {
    const QJsonValue v = result.value(a + "|" + b);
    std::vector<std::string> parts;
    if (!v.isArray()) parts.push_back("<not compared>");
    for (const QJsonValue& part : v.toArray()) parts.push_back(part.toString().toStdString());
    out.push_back(std::move(parts));
  }
  return out;
}

// `source` followed by its copies in `outDir` with the other prefixes ("ns0", then "default");
// only `source`, with `error` set, when a copy could not be made.
inline QStringList WithOtherPrefixes(const QString& source, const QString& outDir,
                                     QString* error = nullptr) {
  QStringList files{source};
  for (const char* mode : {"ns0", "default"}) {
    const QStringList copy = Reprefixed(QString::fromLatin1(mode), outDir, {source}, error);
    if (copy.size() != 1) return {source};
    files << copy[0];
  }
  return files;
}

// XmlDifferences of the first of `files` with each of the others.
inline std::vector<std::vector<std::string>> DifferencesFromFirst(const QStringList& files) {
  std::vector<std::pair<QString, QString>> pairs;
  for (qsizetype i = 1; i < files.size(); ++i) pairs.emplace_back(files[0], files[i]);
  return XmlDifferences(pairs);
}

}  // namespace pkgtest
