/*
 * Builds the XML of a presentation by string concatenation, from the inside out: runs go into
 * paragraphs, paragraphs into bodies, bodies into shapes, and shapes into the fields of a Deck.
 * DeckEntries then wraps those fields in complete parts, adds the content types and relationships
 * that tie them together, and WriteDeck hands the result to the zip writer. Fragments are pasted
 * in verbatim, with no escaping or checking, so callers must pass text that is already valid XML.
 * Attribute arguments must start with a space because they follow a tag name or another attribute
 * directly.
 */
#pragma once
// Test helper: writes small but complete .pptx packages (presentation, slides, one layout, one
// master with its text styles, a theme) from XML fragments, so that tests can set exactly the
// inheritance they are about.
#include <QString>
#include <string>
#include <vector>

#include "package/testing/ZipFixture.h"

namespace ppttest {

// Pasted straight after a root tag's name, hence the space before each declaration. The fragment
// builders use the a:, r: and p: prefixes without declaring them, so their output is only usable
// below a root that carries this string.
inline const char* kNs =
    R"( xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main")"
    R"( xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships")"
    R"( xmlns:p="http://schemas.openxmlformats.org/presentationml/2006/main")";

// <a:r> with optional rPr attributes (` b="1" sz="2000"`) and rPr children.
inline std::string TextRun(const std::string& text, const std::string& attrs = "",
                           const std::string& children = "") {
  // With attrs ` b="1"` and no children this gives <a:rPr lang="en-US" b="1"/>; children switch it
  // to an open and close tag. An ampersand in `text` has to be passed as &amp;.
  return "<a:r><a:rPr lang=\"en-US\"" + attrs +
         (children.empty() ? "/>" : ">" + children + "</a:rPr>") + "<a:t>" + text + "</a:t></a:r>";
}
// `pPr` is a whole a:pPr element, not attributes, and stands before the runs as the schema
// demands. Para("") gives an empty paragraph, enough for a placeholder that needs a body but no
// text.
inline std::string Para(const std::string& content, const std::string& pPr = "") {
  return "<a:p>" + pPr + content + "</a:p>";
}
// `paras` should hold at least one paragraph, since a text body without any is not valid.
// `lstStyle` takes the output of Level, joined in ascending level order.
inline std::string Body(const std::string& paras, const std::string& lstStyle = "") {
  return "<p:txBody><a:bodyPr/><a:lstStyle>" + lstStyle + "</a:lstStyle>" + paras + "</p:txBody>";
}
// A text box (not a placeholder), optionally with a shape style.
inline std::string TextBox(int id, const std::string& paras, const std::string& lstStyle = "",
                           const std::string& style = "") {
  // The id also sets the vertical position: id 2 starts at 800000 and id 3 at 1200000, and with a
  // height of 300000 the boxes do not overlap. `style` is a complete p:style element and has to
  // stand between p:spPr and the text body.
  return "<p:sp><p:nvSpPr><p:cNvPr id=\"" + std::to_string(id) + "\" name=\"TextBox " +
         std::to_string(id) +
         "\"/><p:cNvSpPr txBox=\"1\"/><p:nvPr/></p:nvSpPr><p:spPr><a:xfrm><a:off x=\"0\" "
         "y=\"" +
         std::to_string(id * 400000) +
         "\"/><a:ext cx=\"4000000\" cy=\"300000\"/></a:xfrm><a:prstGeom "
         "prst=\"rect\"><a:avLst/></a:prstGeom></p:spPr>" +
         style + Body(paras, lstStyle) + "</p:sp>";
}
// A placeholder shape: `ph` is the attribute text of p:ph (` type="title"`, ` idx="1"`).
inline std::string Placeholder(int id, const std::string& ph, const std::string& paras,
                               const std::string& lstStyle = "") {
  // The empty p:spPr gives the shape no position or size of its own, so these must come from the
  // matching placeholder on the layout or master.
  return "<p:sp><p:nvSpPr><p:cNvPr id=\"" + std::to_string(id) + "\" name=\"Placeholder " +
         std::to_string(id) + "\"/><p:cNvSpPr><a:spLocks noGrp=\"1\"/></p:cNvSpPr><p:nvPr><p:ph" +
         ph + "/></p:nvPr></p:nvSpPr><p:spPr/>" + Body(paras, lstStyle) + "</p:sp>";
}
// A defRPr list-style level (`lvl` 1-based).
inline std::string Level(int lvl, const std::string& defRPrAttrs,
                         const std::string& children = "") {
  // Level 1 here is index 0 in StyleContext::levels, so a paragraph without a lvl attribute uses
  // a:lvl1pPr.
  const std::string tag = "a:lvl" + std::to_string(lvl) + "pPr";
  return "<" + tag + "><a:defRPr" + defRPrAttrs +
         (children.empty() ? "/>" : ">" + children + "</a:defRPr>") + "</" + tag + ">";
}
// `mods` are child elements such as a:lumMod, placed inside the colour element because
// ApplyModifiers reads them from there, in order. The name is a key such as "tx1", which passes
// through the colour map before the theme is consulted.
inline std::string SchemeFill(const std::string& name, const std::string& mods = "") {
  return "<a:solidFill><a:schemeClr val=\"" + name + "\">" + mods + "</a:schemeClr></a:solidFill>";
}
// Six hex digits without a leading "#"; ParseHex turns down any other length.
inline std::string RgbFill(const std::string& hex) {
  return "<a:solidFill><a:srgbClr val=\"" + hex + "\"/></a:solidFill>";
}

// The inputs of DeckEntries, each an XML fragment that lands in one fixed place. The defaults make
// a usable master, so a test normally fills `slides` and overrides only the style it examines.
// Title, body and notes styles have different sizes (44, 32 and 12 points), so a resolved size
// shows which of them supplied it; otherStyle and defaultTextStyle both say 18 and cannot be told
// apart that way.
struct Deck {
  std::vector<std::string> slides;  // spTree content of each slide
  std::string layoutShapes;         // spTree content of the layout
  // Shape ids start at 2 because SpTree gives id 1 to the root group.
  std::string masterShapes = Placeholder(2, " type=\"title\"", Para("")) +
                             Placeholder(3, " type=\"body\" idx=\"1\"", Para(""));
  std::string titleStyle = Level(1, " sz=\"4400\"", "<a:latin typeface=\"+mj-lt\"/>");
  // The second level sets a size only, so its font and colour have to come from another source or
  // from ResolveFont's fallback.
  std::string bodyStyle =
      Level(1, " sz=\"3200\"", "<a:latin typeface=\"+mn-lt\"/>") + Level(2, " sz=\"2800\"");
  std::string otherStyle = Level(1, " sz=\"1800\"");
  // Of the default styles only this one names a colour: "tx1", which the default clrMap turns into
  // "dk1" and the theme into black.
  std::string defaultTextStyle = Level(1, " sz=\"1800\"",
                                       SchemeFill("tx1") +
                                           "<a:latin typeface=\"+mn-lt\"/>"
                                           "<a:ea typeface=\"+mn-ea\"/>");
  std::string slideExtra;  // after cSld of every slide (a colour map override)
  // spTree content of the notes page of slide i (none for a missing or empty entry); any notes
  // page brings a notes master with `notesStyle` and the master's body placeholder.
  std::vector<std::string> notes;
  // Written only when at least one slide has a notes page, as there is no notes master otherwise.
  std::string notesStyle = Level(1, " sz=\"1200\"");
  std::string tableStyles;  // a:tblStyle elements of ppt/tableStyles.xml; empty: no such part
  // Goes into both the slide master and the notes master, so a changed map affects slides and
  // notes alike.
  std::string clrMap =
      R"(<p:clrMap bg1="lt1" tx1="dk1" bg2="lt2" tx2="dk2" accent1="accent1" accent2="accent2" accent3="accent3" accent4="accent4" accent5="accent5" accent6="accent6" hlink="hlink" folHlink="folHlink"/>)";
};

// The group properties in front of the shapes are required even when there are no shapes. Slides,
// layout, masters and notes pages share this wrapper, and id 1 is taken in each of them.
inline std::string SpTree(const std::string& shapes) {
  return "<p:cSld><p:spTree><p:nvGrpSpPr><p:cNvPr id=\"1\" name=\"\"/><p:cNvGrpSpPr/><p:nvPr/>"
         "</p:nvGrpSpPr><p:grpSpPr/>" +
         shapes + "</p:spTree></p:cSld>";
}

// Every deck gets this same theme. dk1 and lt1 are system colours, which ResolveColor reads
// through lastClr, while the other scheme entries are plain RGB. The four Latin and East Asian
// fonts all differ, so a resolved name shows which slot it was read from. The format scheme lists
// hold three entries each, the minimum the schema allows.
inline std::string Theme() {
  return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<a:theme") +
         kNs +
         R"( name="Office"><a:themeElements><a:clrScheme name="Office">)"
         R"(<a:dk1><a:sysClr val="windowText" lastClr="000000"/></a:dk1>)"
         R"(<a:lt1><a:sysClr val="window" lastClr="FFFFFF"/></a:lt1>)"
         R"(<a:dk2><a:srgbClr val="1F497D"/></a:dk2><a:lt2><a:srgbClr val="EEECE1"/></a:lt2>)"
         R"(<a:accent1><a:srgbClr val="4F81BD"/></a:accent1><a:accent2><a:srgbClr val="C0504D"/></a:accent2>)"
         R"(<a:accent3><a:srgbClr val="9BBB59"/></a:accent3><a:accent4><a:srgbClr val="8064A2"/></a:accent4>)"
         R"(<a:accent5><a:srgbClr val="4BACC6"/></a:accent5><a:accent6><a:srgbClr val="F79646"/></a:accent6>)"
         R"(<a:hlink><a:srgbClr val="0000FF"/></a:hlink><a:folHlink><a:srgbClr val="800080"/></a:folHlink>)"
         R"(</a:clrScheme><a:fontScheme name="Office">)"
         R"(<a:majorFont><a:latin typeface="Calibri Light"/><a:ea typeface="SimHei"/><a:cs typeface=""/></a:majorFont>)"
         R"(<a:minorFont><a:latin typeface="Calibri"/><a:ea typeface="SimSun"/><a:cs typeface=""/></a:minorFont>)"
         R"(</a:fontScheme><a:fmtScheme name="Office"><a:fillStyleLst>)"
         R"(<a:solidFill><a:schemeClr val="phClr"/></a:solidFill><a:solidFill><a:schemeClr val="phClr"/></a:solidFill><a:solidFill><a:schemeClr val="phClr"/></a:solidFill>)"
         R"(</a:fillStyleLst><a:lnStyleLst><a:ln w="9525"><a:solidFill><a:schemeClr val="phClr"/></a:solidFill></a:ln><a:ln w="25400"><a:solidFill><a:schemeClr val="phClr"/></a:solidFill></a:ln><a:ln w="38100"><a:solidFill><a:schemeClr val="phClr"/></a:solidFill></a:ln></a:lnStyleLst>)"
         R"(<a:effectStyleLst><a:effectStyle><a:effectLst/></a:effectStyle><a:effectStyle><a:effectLst/></a:effectStyle><a:effectStyle><a:effectLst/></a:effectStyle></a:effectStyleLst>)"
         R"(<a:bgFillStyleLst><a:solidFill><a:schemeClr val="phClr"/></a:solidFill><a:solidFill><a:schemeClr val="phClr"/></a:solidFill><a:solidFill><a:schemeClr val="phClr"/></a:solidFill></a:bgFillStyleLst>)"
         R"(</a:fmtScheme></a:themeElements></a:theme>)";
}

// Gathers the content types, presentation relationships and slide ids as open strings while it
// walks the slides, because notes and table styles add to them, and only then assembles the
// package. Relationship ids in the presentation are fixed: rId1 master, rId2 theme, rId3 notes
// master, rId4 table styles, and rId10 upwards for slides. A further fixed part needs an id from
// the gap between 4 and 10.
inline pkgtest::Entries DeckEntries(const Deck& deck) {
  const std::string decl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
  const std::string relNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
  const std::string ct = "application/vnd.openxmlformats-officedocument.presentationml.";
  std::string types =
      decl +
      "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
      "<Default Extension=\"rels\" ContentType=\"application/"
      "vnd.openxmlformats-package.relationships+xml\"/><Default Extension=\"xml\" "
      "ContentType=\"application/xml\"/>"
      "<Override PartName=\"/ppt/presentation.xml\" ContentType=\"" +
      ct +
      "presentation.main+xml\"/>"
      "<Override PartName=\"/ppt/slideMasters/slideMaster1.xml\" ContentType=\"" +
      ct +
      "slideMaster+xml\"/>"
      "<Override PartName=\"/ppt/slideLayouts/slideLayout1.xml\" ContentType=\"" +
      ct +
      "slideLayout+xml\"/>"
      "<Override PartName=\"/ppt/theme/theme1.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.theme+xml\"/>";
  std::string presRels =
      decl +
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
      "<Relationship Id=\"rId1\" Type=\"" +
      relNs +
      "/slideMaster\" Target=\"slideMasters/slideMaster1.xml\"/>"
      "<Relationship Id=\"rId2\" Type=\"" +
      relNs + "/theme\" Target=\"theme/theme1.xml\"/>";
  std::string ids;
  // Parts whose presence depends on the deck are kept here and copied in after the presentation's
  // own parts.
  pkgtest::Entries slideEntries;
  bool anyNotes = false;
  for (std::size_t i = 0; i < deck.slides.size(); ++i) {
    const std::string n = std::to_string(i + 1);
    // The bounds check comes first, as `notes` may be shorter than `slides`; entries past the last
    // slide are never reached.
    const bool notes = i < deck.notes.size() && !deck.notes[i].empty();
    if (notes) {
      anyNotes = true;
      types += "<Override PartName=\"/ppt/notesSlides/notesSlide" + n + ".xml\" ContentType=\"" +
               ct + "notesSlide+xml\"/>";
      // The page points back to its slide, and the slide's own relationships point to the page, so
      // the link can be followed from either end.
      slideEntries.emplace_back(
          "ppt/notesSlides/notesSlide" + n + ".xml",
          decl + "<p:notes" + kNs + ">" + SpTree(deck.notes[i]) + "</p:notes>");
      slideEntries.emplace_back(
          "ppt/notesSlides/_rels/notesSlide" + n + ".xml.rels",
          decl +
              "<Relationships "
              "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
              "<Relationship Id=\"rId1\" Type=\"" +
              relNs +
              "/notesMaster\" Target=\"../notesMasters/notesMaster1.xml\"/>"
              "<Relationship Id=\"rId2\" Type=\"" +
              relNs + "/slide\" Target=\"../slides/slide" + n + ".xml\"/></Relationships>");
    }
    types += "<Override PartName=\"/ppt/slides/slide" + n + ".xml\" ContentType=\"" + ct +
             "slide+xml\"/>";
    // The id has to match the r:id in the slide list below. For i = 0 the part is slide1.xml, the
    // relationship rId10 and the slide id 256, the lowest value the format allows.
    presRels += "<Relationship Id=\"rId" + std::to_string(i + 10) + "\" Type=\"" + relNs +
                "/slide\" Target=\"slides/slide" + n + ".xml\"/>";
    ids += "<p:sldId id=\"" + std::to_string(256 + i) + "\" r:id=\"rId" + std::to_string(i + 10) +
           "\"/>";
    slideEntries.emplace_back(
        "ppt/slides/slide" + n + ".xml",
        decl + "<p:sld" + kNs + ">" + SpTree(deck.slides[i]) + deck.slideExtra + "</p:sld>");
    // The layout is the slide's only link towards its styles: from there the relationships lead to
    // the master and then to the theme.
    slideEntries.emplace_back(
        "ppt/slides/_rels/slide" + n + ".xml.rels",
        decl +
            "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
            "<Relationship Id=\"rId1\" Type=\"" +
            relNs + "/slideLayout\" Target=\"../slideLayouts/slideLayout1.xml\"/>" +
            (notes ? "<Relationship Id=\"rId2\" Type=\"" + relNs +
                         "/notesSlide\" Target=\"../notesSlides/notesSlide" + n + ".xml\"/>"
                   : std::string()) +
            "</Relationships>");
  }
  std::string notesMasterIds;
  // One notes master serves all notes pages, so it is added once, after the loop. It uses the same
  // theme part as the slide master, and its relationship id must equal the one in the notes master
  // list.
  if (anyNotes) {
    types += "<Override PartName=\"/ppt/notesMasters/notesMaster1.xml\" ContentType=\"" + ct +
             "notesMaster+xml\"/>";
    presRels += "<Relationship Id=\"rId3\" Type=\"" + relNs +
                "/notesMaster\" Target=\"notesMasters/notesMaster1.xml\"/>";
    notesMasterIds = "<p:notesMasterIdLst><p:notesMasterId r:id=\"rId3\"/></p:notesMasterIdLst>";
    slideEntries.emplace_back("ppt/notesMasters/notesMaster1.xml",
                              decl + "<p:notesMaster" + kNs + ">" +
                                  SpTree(Placeholder(2, " type=\"body\" idx=\"1\"", Para(""))) +
                                  deck.clrMap + "<p:notesStyle>" + deck.notesStyle +
                                  "</p:notesStyle></p:notesMaster>");
    slideEntries.emplace_back(
        "ppt/notesMasters/_rels/notesMaster1.xml.rels",
        decl +
            "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
            "<Relationship Id=\"rId1\" Type=\"" +
            relNs + "/theme\" Target=\"../theme/theme1.xml\"/></Relationships>");
  }
  if (!deck.tableStyles.empty()) {
    types +=
        "<Override PartName=\"/ppt/tableStyles.xml\" ContentType=\"" + ct + "tableStyles+xml\"/>";
    presRels +=
        "<Relationship Id=\"rId4\" Type=\"" + relNs + "/tableStyles\" Target=\"tableStyles.xml\"/>";
    // This root declares only the a: prefix, so table style fragments cannot use p: or r: names.
    slideEntries.emplace_back(
        "ppt/tableStyles.xml",
        decl +
            "<a:tblStyleLst xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
            "def=\"{00000000-0000-0000-0000-000000000000}\">" +
            deck.tableStyles + "</a:tblStyleLst>");
  }
  // The roots are closed only now that every optional part has been registered; anything appended
  // later would fall outside them.
  types += "</Types>";
  presRels += "</Relationships>";

  pkgtest::Entries e;
  // Entry names have no leading slash, whereas the PartName values in the content types need one.
  e.emplace_back("[Content_Types].xml", types);
  e.emplace_back(
      "_rels/.rels",
      decl +
          "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
          "<Relationship Id=\"rId1\" Type=\"" +
          relNs + "/officeDocument\" Target=\"ppt/presentation.xml\"/></Relationships>");
  // The children follow the schema's order: masters, notes masters, slides, sizes, default text
  // style. Without notes, `notesMasterIds` is empty and its list is left out altogether.
  e.emplace_back(
      "ppt/presentation.xml",
      decl + "<p:presentation" + kNs +
          "><p:sldMasterIdLst><p:sldMasterId id=\"2147483648\" r:id=\"rId1\"/></p:sldMasterIdLst>" +
          notesMasterIds + "<p:sldIdLst>" + ids +
          "</p:sldIdLst><p:sldSz cx=\"9144000\" cy=\"6858000\"/><p:notesSz cx=\"6858000\" "
          "cy=\"9144000\"/><p:defaultTextStyle>" +
          deck.defaultTextStyle + "</p:defaultTextStyle></p:presentation>");
  e.emplace_back("ppt/_rels/presentation.xml.rels", presRels);
  e.insert(e.end(), slideEntries.begin(), slideEntries.end());
  // The layout keeps the master's colour map; a slide can still bring an override of its own
  // through slideExtra.
  e.emplace_back("ppt/slideLayouts/slideLayout1.xml",
                 decl + "<p:sldLayout" + kNs + " type=\"obj\">" + SpTree(deck.layoutShapes) +
                     "<p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr></p:sldLayout>");
  e.emplace_back(
      "ppt/slideLayouts/_rels/slideLayout1.xml.rels",
      decl +
          "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
          "<Relationship Id=\"rId1\" Type=\"" +
          relNs + "/slideMaster\" Target=\"../slideMasters/slideMaster1.xml\"/></Relationships>");
  // The colour map must follow p:cSld, and the layout list must precede the text styles. Master
  // and layout ids share one number range, so the layout's id has to differ from the master's id
  // in the presentation part.
  e.emplace_back(
      "ppt/slideMasters/slideMaster1.xml",
      decl + "<p:sldMaster" + kNs + ">" + SpTree(deck.masterShapes) + deck.clrMap +
          "<p:sldLayoutIdLst><p:sldLayoutId id=\"2147483649\" r:id=\"rId1\"/></p:sldLayoutIdLst>"
          "<p:txStyles><p:titleStyle>" +
          deck.titleStyle + "</p:titleStyle><p:bodyStyle>" + deck.bodyStyle +
          "</p:bodyStyle><p:otherStyle>" + deck.otherStyle +
          "</p:otherStyle></p:txStyles></p:sldMaster>");
  e.emplace_back(
      "ppt/slideMasters/_rels/slideMaster1.xml.rels",
      decl +
          "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
          "<Relationship Id=\"rId1\" Type=\"" +
          relNs +
          "/slideLayout\" Target=\"../slideLayouts/slideLayout1.xml\"/>"
          "<Relationship Id=\"rId2\" Type=\"" +
          relNs + "/theme\" Target=\"../theme/theme1.xml\"/></Relationships>");
  e.emplace_back("ppt/theme/theme1.xml", Theme());
  return e;
}

// The result is that of WriteZip. Nothing checks the fragments beforehand, so a malformed one ends
// up in the package as given.
inline bool WriteDeck(const QString& path, const Deck& deck) {
  return pkgtest::WriteZip(path, DeckEntries(deck));
}

// A deck of one slide with one text box per text (plain runs).
inline Deck TextBoxDeck(const std::vector<std::string>& texts) {
  // Ids count up from 2, which also stacks the boxes down the slide. The fifteenth text (id 16)
  // still ends at 6700000, within the slide height of 6858000; from the sixteenth on, boxes run
  // past the bottom edge. An empty list still gives one slide, without shapes.
  Deck deck;
  std::string shapes;
  int id = 2;
  for (const std::string& t : texts) shapes += TextBox(id++, Para(TextRun(t)));
  deck.slides.push_back(shapes);
  return deck;
}

}  // namespace ppttest
