#pragma once
// Pictures for replacement: the format recognised by content, the natural size, and the inline
// drawing that shows it.
#include <QString>
#include <cstdint>
#include <optional>
#include <pugixml.hpp>
#include <string>

namespace word {

struct TPicture {
  std::string bytes;
  std::string extension;        // "png"
  std::string contentType;      // "image/png"
  std::int64_t cx = 0, cy = 0;  // natural size in EMU
};

// Reads and recognises a picture file; nullopt with `error` for a file that is not a picture of a
// known format (PNG, JPEG, GIF, BMP, TIFF, EMF, WMF).
std::optional<TPicture> LoadPicture(const QString& path, QString* error);
// The same for bytes already read.
std::optional<TPicture> RecognisePicture(std::string bytes, QString* error);

// Appends <w:drawing><wp:inline> showing relationship `rId` at cx x cy EMU to `run`.
void AppendInlinePicture(pugi::xml_node run, const std::string& rId, std::int64_t cx,
                         std::int64_t cy, unsigned docPrId, const std::string& name);

}  // namespace word
