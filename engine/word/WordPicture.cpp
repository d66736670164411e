/*
 * Recognises a picture from its leading bytes, works out its size in EMU, and builds the inline
 * drawing markup that shows it in a run. LoadPicture reads the file and hands the bytes to
 * RecognisePicture, which picks one format and lets that format's reader fill in cx and cy. The
 * byte readers give 0 beyond the end of the data, so a cut-off header mostly shows up as a zero
 * size and is refused. AppendInlinePicture is separate: its caller supplies the size and a
 * relationship id.
 */
#include "word/WordPicture.h"

#include <QFile>
#include <cstring>

namespace word {
namespace {

// At 96 dpi one pixel is 914400 / 96 = 9525 EMU.
constexpr std::int64_t kEmuPerInch = 914400;
constexpr qint64 kMaxPictureBytes = 256ll << 20;

// The casts to an unsigned byte matter: a plain char may be signed, and a byte such as 0xFF would
// then spread its sign over the higher bits.
std::uint32_t Be16(const std::string& b, std::size_t o) {
  return o + 2 <= b.size() ? (std::uint8_t(b[o]) << 8) | std::uint8_t(b[o + 1]) : 0;
}
std::uint32_t Be32(const std::string& b, std::size_t o) {
  return o + 4 <= b.size() ? (Be16(b, o) << 16) | Be16(b, o + 2) : 0;
}
std::uint32_t Le16(const std::string& b, std::size_t o) {
  return o + 2 <= b.size() ? std::uint8_t(b[o]) | (std::uint8_t(b[o + 1]) << 8) : 0;
}
std::uint32_t Le32(const std::string& b, std::size_t o) {
  return o + 4 <= b.size() ? Le16(b, o) | (Le16(b, o + 2) << 16) : 0;
}
// For fields that may be negative, such as frame edges and the height of a bitmap stored top row
// first.
std::int32_t SLe32(const std::string& b, std::size_t o) {
  return static_cast<std::int32_t>(Le32(b, o));
}
std::int16_t SLe16(const std::string& b, std::size_t o) {
  return static_cast<std::int16_t>(Le16(b, o));
}

std::int64_t PixelsToEmu(double px, double dpi) {
  if (dpi < 1) dpi = 96;
  return static_cast<std::int64_t>(px * kEmuPerInch / dpi + 0.5);
}

// The width and height sit at fixed offsets in the header chunk, which comes first. The walk after
// that looks only for the resolution, so not finding one still leaves a usable size at 96 dpi.
bool Png(TPicture& p) {
  const std::string& b = p.bytes;
  double w = Be32(b, 16), h = Be32(b, 20), dx = 96, dy = 96;
  // pHYs in pixels per metre, when present before the image data.
  for (std::size_t o = 8; o + 12 <= b.size() && o < (1u << 20);) {
    std::uint32_t len = Be32(b, o);
    if (b.compare(o + 4, 4, "pHYs") == 0 && b[o + 16] == 1) {
      // An inch is 0.0254 m, so 11811 pixels per metre become about 300 dpi.
      dx = Be32(b, o + 8) * 0.0254;
      dy = Be32(b, o + 12) * 0.0254;
      break;
    }
    if (b.compare(o + 4, 4, "IDAT") == 0) break;
    // A chunk is a 4-byte length, a 4-byte type, the data and a 4-byte checksum. The 13-byte
    // header chunk at 8 thus leads to the next one at 8 + 12 + 13 = 33.
    o += 12 + static_cast<std::size_t>(len);
  }
  p.cx = PixelsToEmu(w, dx);
  p.cy = PixelsToEmu(h, dy);
  return w > 0 && h > 0;
}

// Walks the segments from just after the start marker until a frame header gives the size. A
// resolution counts only if its segment comes before that header; without a frame header the
// picture is refused.
bool Jpeg(TPicture& p) {
  const std::string& b = p.bytes;
  double dx = 96, dy = 96;
  for (std::size_t o = 2; o + 9 < b.size();) {
    if (std::uint8_t(b[o]) != 0xFF) return false;
    std::uint8_t m = b[o + 1];
    // A marker may be preceded by extra 0xFF fill bytes, so step one byte and look again.
    if (m == 0xFF) {
      ++o;
      continue;
    }
    std::uint32_t len = Be16(b, o + 2);
    // The length is given explicitly because the identifier includes its closing zero byte, which
    // a plain C string would lose.
    if (m == 0xE0 && b.compare(o + 4, 5, std::string("JFIF\0", 5)) == 0) {
      std::uint8_t units = b[o + 11];
      double x = Be16(b, o + 12), y = Be16(b, o + 14);
      if (units == 1 && x > 0 && y > 0) {
        dx = x;
        dy = y;
      }
      // Dots per centimetre: 118 become 118 * 2.54 = 299.72 dpi. With units 0 the two values are
      // only an aspect ratio, so 96 dpi stays.
      if (units == 2 && x > 0 && y > 0) {
        dx = x * 2.54;
        dy = y * 2.54;
      }
    }
    // C0 to CF are frame headers apart from C4, C8 and CC, which carry no picture size. The height
    // is stored before the width.
    if ((m >= 0xC0 && m <= 0xCF) && m != 0xC4 && m != 0xC8 && m != 0xCC) {
      double h = Be16(b, o + 5), w = Be16(b, o + 7);
      p.cx = PixelsToEmu(w, dx);
      p.cy = PixelsToEmu(h, dy);
      return w > 0 && h > 0;
    }
    // The length counts its own two bytes but not the two of the marker.
    o += 2 + len;
  }
  return false;
}

// The first letter gives the byte order for every later read. Only the first directory is read,
// and at most 512 of its 12-byte entries.
bool Tiff(TPicture& p) {
  const std::string& b = p.bytes;
  bool le = b[0] == 'I';
  auto u16 = [&](std::size_t o) { return le ? Le16(b, o) : Be16(b, o); };
  auto u32 = [&](std::size_t o) { return le ? Le32(b, o) : Be32(b, o); };
  std::size_t ifd = u32(4);
  std::uint32_t n = u16(ifd);
  double w = 0, h = 0, rx = 0, ry = 0;
  // Inches are the format's default when the unit entry is absent.
  int unit = 2;
  // The entry holds the offset of a numerator and a denominator. A zero denominator gives 0, which
  // PixelsToEmu treats as unknown.
  auto rational = [&](std::size_t off) {
    std::uint32_t den = u32(off + 4);
    return den ? double(u32(off)) / den : 0.0;
  };
  for (std::uint32_t i = 0; i < n && i < 512; ++i) {
    std::size_t e = ifd + 2 + i * 12;
    std::uint32_t tag = u16(e), type = u16(e + 2);
    // A 16-bit value fills the first two bytes of the 4-byte field. Read as 32 bits in big-endian
    // order, a width of 640 would come out as 640 * 65536.
    std::uint32_t val = type == 3 ? u16(e + 8) : u32(e + 8);
    if (tag == 256) w = val;
    if (tag == 257) h = val;
    if (tag == 282) rx = rational(u32(e + 8));
    if (tag == 283) ry = rational(u32(e + 8));
    if (tag == 296) unit = static_cast<int>(val);
  }
  if (unit == 3) {
    rx *= 2.54;
    ry *= 2.54;
  }
  // Without an absolute unit the resolutions are only a ratio, so both are reset and 96 dpi
  // applies.
  if (unit == 1) rx = ry = 0;
  p.cx = PixelsToEmu(w, rx);
  p.cy = PixelsToEmu(h, ry);
  return w > 0 && h > 0;
}

bool Emf(TPicture& p) {
  // rclFrame in hundredths of a millimetre; 1 mm = 36000 EMU.
  const std::string& b = p.bytes;
  // Widened to 64 bits before subtracting, as the difference of two 32-bit edges can overflow. A
  // frame 21000 units wide is 210 mm, or 21000 * 360 = 7560000 EMU.
  std::int64_t w = std::int64_t(SLe32(b, 32)) - SLe32(b, 24);
  std::int64_t h = std::int64_t(SLe32(b, 36)) - SLe32(b, 28);
  p.cx = w * 360;
  p.cy = h * 360;
  return w > 0 && h > 0;
}

bool Wmf(TPicture& p) {
  // Placeable header: bounding box in units of `inch` per inch.
  const std::string& b = p.bytes;
  // A box 2880 units wide with 1440 units per inch is two inches, 1828800 EMU. An inch value of 0
  // is refused before it can be a divisor.
  double w = SLe16(b, 10) - SLe16(b, 6), h = SLe16(b, 12) - SLe16(b, 8), inch = Le16(b, 14);
  if (inch <= 0) return false;
  p.cx = static_cast<std::int64_t>(w * kEmuPerInch / inch);
  p.cy = static_cast<std::int64_t>(h * kEmuPerInch / inch);
  return w > 0 && h > 0;
}

}  // namespace

// The content decides, not the file name, so a PNG named .jpg gets the png extension and content
// type. Each branch checks the size before it looks at the signature. `error` may be null.
std::optional<TPicture> RecognisePicture(std::string bytes, QString* error) {
  TPicture p;
  p.bytes = std::move(bytes);
  const std::string& b = p.bytes;
  bool ok = false;
  if (b.size() > 24 && b.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0) {
    p.extension = "png";
    p.contentType = "image/png";
    ok = Png(p);
  } else if (b.size() > 4 && b.compare(0, 3, "\xFF\xD8\xFF") == 0) {
    p.extension = "jpeg";
    p.contentType = "image/jpeg";
    ok = Jpeg(p);
  } else if (b.size() > 10 && (b.compare(0, 6, "GIF87a") == 0 || b.compare(0, 6, "GIF89a") == 0)) {
    p.extension = "gif";
    p.contentType = "image/gif";
    // The GIF header gives no absolute resolution, so 96 dpi is assumed.
    p.cx = PixelsToEmu(Le16(b, 6), 96);
    p.cy = PixelsToEmu(Le16(b, 8), 96);
    ok = p.cx > 0 && p.cy > 0;
  } else if (b.size() > 30 && b.compare(0, 2, "BM") == 0) {
    p.extension = "bmp";
    p.contentType = "image/bmp";
    // A negative height means the rows are stored from the top down; only its magnitude is the
    // size.
    double w = SLe32(b, 18), h = std::abs(SLe32(b, 22));
    double dx = SLe32(b, 38) * 0.0254, dy = SLe32(b, 42) * 0.0254;
    p.cx = PixelsToEmu(w, dx);
    p.cy = PixelsToEmu(h, dy);
    ok = w > 0 && h > 0;
  } else if (b.size() > 16 &&
             (b.compare(0, 4, "II*\0", 4) == 0 || b.compare(0, 4, "MM\0*", 4) == 0)) {
    p.extension = "tiff";
    p.contentType = "image/tiff";
    ok = Tiff(p);
  } else if (b.size() > 88 && Le32(b, 0) == 1 && b.compare(40, 4, " EMF") == 0) {
    p.extension = "emf";
    p.contentType = "image/x-emf";
    ok = Emf(p);
  } else if (b.size() > 22 && Le32(b, 0) == 0x9AC6CDD7) {
    p.extension = "wmf";
    p.contentType = "image/x-wmf";
    ok = Wmf(p);
  }
  if (!ok) {
    if (error) *error = QStringLiteral("the file is not a picture Word can insert");
    return std::nullopt;
  }
  return p;
}

std::optional<TPicture> LoadPicture(const QString& path, QString* error) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    if (error) *error = f.errorString();
    return std::nullopt;
  }
  // Checked before reading, so an oversized file is never loaded into memory; exactly 256 MiB
  // still passes.
  if (f.size() > kMaxPictureBytes) {
    if (error) *error = QStringLiteral("the picture file is too large");
    return std::nullopt;
  }
  QByteArray data = f.readAll();
  return RecognisePicture(std::string(data.constData(), static_cast<std::size_t>(data.size())),
                          error);
}

// The w, wp and r prefixes are not declared here, so the document around the run must declare
// them. rId has to name an existing image relationship of the same part, and docPrId should be
// unique in the document. The children are appended in the order the schema demands.
void AppendInlinePicture(pugi::xml_node run, const std::string& rId, std::int64_t cx,
                         std::int64_t cy, unsigned docPrId, const std::string& name) {
  const std::string sx = std::to_string(cx), sy = std::to_string(cy), id = std::to_string(docPrId);
  pugi::xml_node inl = run.append_child("w:drawing").append_child("wp:inline");
  for (const char* a : {"distT", "distB", "distL", "distR"}) inl.append_attribute(a) = "0";
  pugi::xml_node ext = inl.append_child("wp:extent");
  ext.append_attribute("cx") = sx.c_str();
  ext.append_attribute("cy") = sy.c_str();
  pugi::xml_node eff = inl.append_child("wp:effectExtent");
  for (const char* a : {"l", "t", "r", "b"}) eff.append_attribute(a) = "0";
  pugi::xml_node docPr = inl.append_child("wp:docPr");
  docPr.append_attribute("id") = id.c_str();
  // pugixml copies attribute values, so passing the text of a temporary string is fine.
  docPr.append_attribute("name") = ("Picture " + id).c_str();
  pugi::xml_node locks =
      inl.append_child("wp:cNvGraphicFramePr").append_child("a:graphicFrameLocks");
  locks.append_attribute("xmlns:a") = "http://schemas.openxmlformats.org/drawingml/2006/main";
  locks.append_attribute("noChangeAspect") = "1";
  pugi::xml_node graphic = inl.append_child("a:graphic");
  // Declared again because the graphic is a sibling of the frame locks, outside the scope of their
  // declaration.
  graphic.append_attribute("xmlns:a") = "http://schemas.openxmlformats.org/drawingml/2006/main";
  pugi::xml_node data = graphic.append_child("a:graphicData");
  data.append_attribute("uri") = "http://schemas.openxmlformats.org/drawingml/2006/picture";
  pugi::xml_node pic = data.append_child("pic:pic");
  pic.append_attribute("xmlns:pic") = "http://schemas.openxmlformats.org/drawingml/2006/picture";
  pugi::xml_node nv = pic.append_child("pic:nvPicPr");
  pugi::xml_node cNvPr = nv.append_child("pic:cNvPr");
  cNvPr.append_attribute("id") = "0";
  cNvPr.append_attribute("name") = name.c_str();
  nv.append_child("pic:cNvPicPr");
  pugi::xml_node fill = pic.append_child("pic:blipFill");
  fill.append_child("a:blip").append_attribute("r:embed") = rId.c_str();
  fill.append_child("a:stretch").append_child("a:fillRect");
  pugi::xml_node spPr = pic.append_child("pic:spPr");
  pugi::xml_node xfrm = spPr.append_child("a:xfrm");
  pugi::xml_node off = xfrm.append_child("a:off");
  off.append_attribute("x") = "0";
  off.append_attribute("y") = "0";
  pugi::xml_node e2 = xfrm.append_child("a:ext");
  // Repeats the extent written above: one reserves the space in the line, the other sizes the
  // picture itself, and the two must agree.
  e2.append_attribute("cx") = sx.c_str();
  e2.append_attribute("cy") = sy.c_str();
  pugi::xml_node geom = spPr.append_child("a:prstGeom");
  geom.append_attribute("prst") = "rect";
  geom.append_child("a:avLst");
}

}  // namespace word
