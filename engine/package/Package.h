#pragma once
// An Office Open XML package (.docx, .xlsx, .pptx): the zip container and its parts.
//
// Open reads the zip directory only; parts are inflated and parsed when first asked for. Save
// writes a new package next to the target and renames it over the target: unchanged entries are
// copied compressed as they are, in their original order, and only parts marked changed are
// written anew; a package without any change is written as a byte copy of its source. No DTD or
// external entity is ever processed.
#include <QString>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace pkg {

// Limits against hostile packages (zip bombs, absurd part sizes).
inline constexpr std::uint64_t kMaxPartBytes = 512ull << 20;    // one inflated part
inline constexpr std::uint64_t kMaxTotalBytes = 2048ull << 20;  // all inflated entries together
inline constexpr std::uint64_t kMaxRatio = 1000;                // inflated / compressed, per entry
inline constexpr std::uint64_t kRatioFloorBytes = 1ull << 20;   // ratio checked above this size
inline constexpr std::size_t kMaxEntries = 65535;
inline constexpr unsigned kMaxXmlDepth = 256;  // element nesting

struct Relationship {
  std::string id;
  std::string type;    // full relationship type URI
  std::string target;  // as written
  bool external = false;
};

class Package {
 public:
  ~Package();
  Package(const Package&) = delete;
  Package& operator=(const Package&) = delete;

  // Opens a package; nullptr with `error` set for a file that is not a zip, an encrypted document,
  // a package without [Content_Types].xml or beyond the limits above.
  static std::unique_ptr<Package> Open(const QString& path, QString* error);

  const QString& Path() const { return path_; }

  // Part names are zip entry names without a leading slash ("word/document.xml").
  bool Has(const std::string& part) const;
  std::vector<std::string> Parts() const;  // in archive order, removed ones excluded

  // The inflated bytes of a part; nullopt (with `error`) when absent or beyond the limits.
  std::optional<std::string> ReadBytes(const std::string& part, QString* error = nullptr);

  // The parsed XML of a part, cached; nullptr (with `error`) when absent or not well-formed.
  // Changing the document requires MarkChanged so that Save writes it.
  pugi::xml_document* Xml(const std::string& part, QString* error = nullptr);
  // Whether the parsed XML of a part may name an element `name` (a local name, any prefix): false
  // only when its tree was parsed in place from a text without it, so that a walk looking for
  // such elements can be left out. Elements added since are not seen: ask only for names no
  // engine creates (a text box's w:txbxContent).
  bool XmlMayName(const std::string& part, std::string_view name) const;
  void MarkChanged(const std::string& part);
  bool IsChanged() const;
  // How many times the document was changed so far: equal counts, nothing changed in between.
  std::uint64_t Changes() const;
  // Counts memory an engine keeps beside the parts (an index of their contents) against the
  // file's memory budget; false, counting nothing, when it does not fit: the engine does without.
  bool Charge(std::uint64_t bytes);

  // Adds or replaces a part with raw bytes (media).
  void SetBytes(const std::string& part, std::string bytes);
  void Remove(const std::string& part);

  // Content types ([Content_Types].xml).
  std::string ContentType(const std::string& part);
  void AddDefaultContentType(const std::string& extension, const std::string& type);
  void AddOverrideContentType(const std::string& part, const std::string& type);

  // Relationships of a part ("" for the package itself). Cached; changes are saved.
  const std::vector<Relationship>& Relationships(const std::string& source);
  // The part a relative target of `source` points at ("word/media/image1.png").
  static std::string ResolveTarget(const std::string& source, const std::string& target);
  // The first part related to `source` by a relationship whose type ends with `typeSuffix`
  // ("/officeDocument"), or "" when none.
  std::string RelatedPart(const std::string& source, const std::string& typeSuffix);
  // Adds a relationship and returns its new id ("rId7").
  std::string AddRelationship(const std::string& source, const std::string& type,
                              const std::string& target);
  // A part name that is not yet used: prefix + n + suffix ("word/media/image" 3 ".png").
  std::string UniquePartName(const std::string& prefix, const std::string& suffix) const;

  // Writes the package to `target` atomically (FileReplace.h: links, owner and mode, every write
  // error checked, a source changed since Open refused); false with `error` set when it failed,
  // in which case the target and the source are exactly as they were and no temporary file is
  // left. A target that exists and cannot be replaced fails with: delete "<target>" failed!
  // `reason` gets the short Chinese words a user reads ("只读文件", "磁盘已满", ...).
  bool Save(const QString& target, QString* error, QString* reason = nullptr);

  struct Impl;  // defined in PackageImpl.h, private to the package layer

 private:
  Package();
  std::unique_ptr<Impl> d_;
  QString path_;
};

// Parses XML text with the package's safe options (no DTD, no entities beyond the predefined
// ones, bounded nesting). Used for parts and anything else read as XML. An element's text is held
// in the element itself: read and write it through text() (or child_value()), never through a
// pcdata child.
bool ParseXml(pugi::xml_document& doc, const std::string& text, QString* error);
// The same checks on `text` parsed in place: the tree points into `text`, which must outlive it
// and is changed by the parse. A failure says no more than that (the text it would quote from is
// gone): ParseXml on a copy gives the reason.
bool ParseXmlInPlace(pugi::xml_document& doc, std::string& text);
// Serialises a part as Office writes it: declaration kept, no added whitespace.
std::string SerializeXml(const pugi::xml_document& doc);
// The same text handed to `out` piece by piece, never held whole.
void WriteXml(const pugi::xml_document& doc, pugi::xml_writer& out);

}  // namespace pkg
