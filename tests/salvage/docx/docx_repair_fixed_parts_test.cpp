/*
 * Checks the routine that rebuilds the six fixed parts of a salvaged .docx package folder. It
 * compares each part byte for byte with texts built here from tables, and checks replacement of
 * read-only salvaged copies, removal of word/media, the edits to word/document.xml, partial write
 * failures and an empty folder argument. Each test calls RebuildIn on a scratch folder and reads
 * the results back. An external Python parser then reports the written parts as a tab-separated
 * listing, which XmlReading turns into a flat list of elements with depths that Find and Children
 * walk as a tree.
 */
#include "salvage/docx/docx_repair.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <regex>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "salvage/docx/fixed_part_texts.h"
#include "support/planted_files.h"
#include "support/private_temp_scope.h"
#include "support/python_tool.h"
#include "support/scoped_working_folder.h"
#include "support/scratch_folder.h"
#include "support/write_fault.h"

namespace wexolt {
namespace {

using test_support::ScopedWorkingFolder;
namespace fs = std::filesystem;

using test_support::Exists;
using test_support::IsWritable;
using test_support::MakeReadOnly;
using test_support::Plant;
using test_support::PrivateTempScope;
using test_support::ReadFileBytes;
using test_support::RunPythonTool;
using test_support::ScratchFolder;
using test_support::WriteFileBytes;

// ---------------------------------------------------------------------------------------------
// The expected texts, built from the tables of what each part holds.

constexpr std::string_view kDeclaration =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)";
// Most namespace and relationship-type URIs share this prefix. The same constants feed both the
// expected texts and the namespace checks of the parser test, so the two cannot drift apart.
const std::string kOpenXml = "http://schemas.openxmlformats.org";
const std::string kContentTypesNs = kOpenXml + "/package/2006/content-types";
const std::string kRelationshipsNs = kOpenXml + "/package/2006/relationships";
const std::string kExtendedPropertiesNs = kOpenXml + "/officeDocument/2006/extended-properties";
const std::string kVariantTypesNs = kOpenXml + "/officeDocument/2006/docPropsVTypes";
const std::string kCorePropertiesNs = kOpenXml + "/package/2006/metadata/core-properties";
const std::string kDublinCoreNs = "http://purl.org/dc/elements/1.1/";
const std::string kDcTermsNs = "http://purl.org/dc/terms/";
const std::string kDcmiTypeNs = "http://purl.org/dc/dcmitype/";
const std::string kSchemaInstanceNs = "http://www.w3.org/2001/XMLSchema-instance";
const std::string kDrawingNs = kOpenXml + "/drawingml/2006/main";
// Ends in a slash so that a relationship type is formed by appending its last segment, as in
// kOfficeRelationshipType + "styles".
const std::string kOfficeRelationshipType = kOpenXml + "/officeDocument/2006/relationships/";

// Gives the shape every part has on disk: the declaration, one CR LF, then the root element with
// nothing after it. EveryPartHasTheSharedForm checks the same shape without these tables.
std::string OnDisk(std::string_view root) {
  return std::string(kDeclaration) + "\r\n" + std::string(root);
}

std::string ExpectedContentTypes() {
  // element is Default or Override, and keyName is the attribute that carries key. The rows are
  // compared byte for byte, so their order is part of the expectation.
  struct Row {
    std::string_view element, keyName, key, contentType;
  };
  const Row rows[] = {
      {"Default", "Extension", "rels", "application/vnd.openxmlformats-package.relationships+xml"},
      {"Default", "Extension", "xml", "application/xml"},
      {"Override", "PartName", "/word/document.xml",
       "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"},
      {"Override", "PartName", "/word/styles.xml",
       "application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"},
      {"Override", "PartName", "/docProps/app.xml",
       "application/vnd.openxmlformats-officedocument.extended-properties+xml"},
      {"Override", "PartName", "/word/settings.xml",
       "application/vnd.openxmlformats-officedocument.wordprocessingml.settings+xml"},
      {"Override", "PartName", "/word/theme/theme1.xml",
       "application/vnd.openxmlformats-officedocument.theme+xml"},
      {"Override", "PartName", "/word/fontTable.xml",
       "application/vnd.openxmlformats-officedocument.wordprocessingml.fontTable+xml"},
      {"Override", "PartName", "/word/webSettings.xml",
       "application/vnd.openxmlformats-officedocument.wordprocessingml.webSettings+xml"},
      {"Override", "PartName", "/docProps/core.xml",
       "application/vnd.openxmlformats-package.core-properties+xml"},
  };
  // Each row becomes one self-closing element, for example <Default Extension="rels"
  // ContentType="..."/>, with no whitespace between elements.
  std::string text = "<Types xmlns=\"" + kContentTypesNs + "\">";
  for (const Row& row : rows) {
    text.append("<").append(row.element).append(" ").append(row.keyName).append("=\"");
    text.append(row.key).append("\" ContentType=\"").append(row.contentType).append("\"/>");
  }
  return OnDisk(text + "</Types>");
}

// type is a std::string because it is built by concatenation. A string_view would point into a
// temporary that is gone before the row is read. id and target view string literals, which live
// for the whole run.
struct RelationshipRow {
  std::string_view id;
  std::string type;
  std::string_view target;
};

// Writes the attributes in the order Id, Type, Target, and each row as one self-closing
// Relationship element.
std::string ExpectedRelationships(const std::vector<RelationshipRow>& rows) {
  std::string text = "<Relationships xmlns=\"" + kRelationshipsNs + "\">";
  for (const RelationshipRow& row : rows) {
    text += "<Relationship Id=\"" + std::string(row.id) + "\" Type=\"" + row.type +
            "\" Target=\"" + std::string(row.target) + "\"/>";
  }
  return OnDisk(text + "</Relationships>");
}

// The rows run rId3, rId2, rId1. Because the comparison is exact, the rebuilt part must keep this
// descending order.
std::string ExpectedPackageRelationships() {
  return ExpectedRelationships({
      {"rId3", kOfficeRelationshipType + "extended-properties", "docProps/app.xml"},
      {"rId2", kOpenXml + "/package/2006/relationships/metadata/core-properties",
       "docProps/core.xml"},
      {"rId1", kOfficeRelationshipType + "officeDocument", "word/document.xml"},
  });
}

// Targets are relative to the word/ folder, and the Id order rId3, rId2, rId1, rId5, rId4 is part
// of the exact expectation.
std::string ExpectedDocumentRelationships() {
  return ExpectedRelationships({
      {"rId3", kOfficeRelationshipType + "webSettings", "webSettings.xml"},
      {"rId2", kOfficeRelationshipType + "settings", "settings.xml"},
      {"rId1", kOfficeRelationshipType + "styles", "styles.xml"},
      {"rId5", kOfficeRelationshipType + "theme", "theme/theme1.xml"},
      {"rId4", kOfficeRelationshipType + "fontTable", "fontTable.xml"},
  });
}

// Elements with text; an empty text still gets its end tag.
std::string TextElements(const std::vector<std::pair<std::string_view, std::string_view>>& rows,
                         std::string_view attributes = {}) {
  // The attributes text is appended right after the name, so it must start with a space. For
  // {"Pages", "2"} with no attributes, the result is <Pages>2</Pages>.
  std::string text;
  for (const auto& [name, value] : rows) {
    text.append("<").append(name).append(attributes).append(">").append(value);
    text.append("</").append(name).append(">");
  }
  return text;
}

// The vt prefix is declared on the root after the default namespace. The parser test expects
// exactly that order.
std::string ExpectedAppProperties() {
  return OnDisk("<Properties xmlns=\"" + kExtendedPropertiesNs + "\" xmlns:vt=\"" +
                kVariantTypesNs + "\">" +
                TextElements({{"Template", "Normal_Wordconv.dotm"},
                              {"TotalTime", "5"},
                              {"Pages", "2"},
                              {"Words", "279"},
                              {"Characters", "1595"},
                              {"Application", "Microsoft Office Outlook"},
                              {"DocSecurity", "0"},
                              {"Lines", "0"},
                              {"Paragraphs", "0"},
                              {"ScaleCrop", "false"},
                              {"Company", ""},
                              {"LinksUpToDate", "false"},
                              {"CharactersWithSpaces", "0"},
                              {"SharedDoc", "false"},
                              {"HyperlinksChanged", "false"},
                              {"AppVersion", "12.0000"}}) +
                "</Properties>");
}

// Two TextElements calls are needed because only the two dcterms elements carry the xsi:type
// attribute. The empty ones, such as dc:title, come out as <dc:title></dc:title>.
std::string ExpectedCoreProperties() {
  return OnDisk("<cp:coreProperties xmlns:cp=\"" + kCorePropertiesNs + "\" xmlns:dc=\"" +
                kDublinCoreNs + "\" xmlns:dcterms=\"" + kDcTermsNs + "\" xmlns:dcmitype=\"" +
                kDcmiTypeNs + "\" xmlns:xsi=\"" + kSchemaInstanceNs + "\">" +
                TextElements({{"dc:title", ""},
                              {"dc:subject", ""},
                              {"dc:creator", "Test"},
                              {"cp:keywords", ""},
                              {"dc:description", ""},
                              {"cp:lastModifiedBy", ""},
                              {"cp:revision", "2"}}) +
                TextElements({{"dcterms:created", "2010-11-22T08:25:00Z"},
                              {"dcterms:modified", "2010-11-22T08:25:00Z"}},
                             " xsi:type=\"dcterms:W3CDTF\"") +
                "</cp:coreProperties>");
}

// Views the built-in bytes as chars without any conversion, so the result can be compared exactly
// with what ReadFileBytes returns.
std::string AsText(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// The six parts with what lands on disk. The theme's details beyond its shape are the program's
// own, so its bytes are the built-in ones, which must not pass through text mode.
struct FixedPart {
  // Relative to the package folder, with forward slashes; the tests join it to the folder with
  // operator/.
  std::string path;
  std::string expected;
  // EveryPartHasTheSharedForm requires the body to start with "<rootName " including the space, so
  // each root element must carry at least one attribute.
  std::string rootName;
};

// Rebuilt on each call. Its order matters to ReplacesSalvagedPartsOfTheSameNamesReadOnlyOrNot,
// which makes the entries at even positions read-only: the content types, app.xml and the document
// relationships.
std::vector<FixedPart> FixedParts() {
  return {
      {"[Content_Types].xml", ExpectedContentTypes(), "Types"},
      {"_rels/.rels", ExpectedPackageRelationships(), "Relationships"},
      {"docProps/app.xml", ExpectedAppProperties(), "Properties"},
      {"docProps/core.xml", ExpectedCoreProperties(), "cp:coreProperties"},
      {"word/_rels/document.xml.rels", ExpectedDocumentRelationships(), "Relationships"},
      {"word/theme/theme1.xml", AsText(resources::FixedTheme()), "a:theme"},
  };
}

// ---------------------------------------------------------------------------------------------
// Files and folders.

// A salvaged package folder with its trailing separator, as the repair routine passes it.
std::string PackageFolder(const ScratchFolder& root) { return root.Path() + "/"; }

// Each call builds a new CDocxRepair, so nothing from one rebuild carries into the next one in the
// same test.
void RebuildIn(const std::string& packageFolder) {
  CDocxRepair repair(".docx");
  repair.RebuildFixedParts(packageFolder);
}

// ---------------------------------------------------------------------------------------------
// An independent XML parser (tests/tools/xml_check.py) and what it reports.

struct XmlElement {
  // The nesting level reported by the tool, with the root at the lowest depth. Children relies on
  // these depths together with document order.
  int depth = 0;
  std::string tag;  // "{namespace}name"
  std::string text;
  std::vector<std::pair<std::string, std::string>> attributes;

  std::string Attribute(std::string_view name) const {
    for (const auto& [key, value] : attributes) {
      if (key == name) {
        return value;
      }
    }
    return "<none>";
  }
};

struct XmlReading {
  // Set true only after every line of the listing has been read and at least one element was seen.
  bool wellFormed = false;
  // Holds the tool's stderr, plus a note when a listing line cannot be read.
  std::string diagnostics;
  std::vector<std::pair<std::string, std::string>> namespaces;  // prefix, URI in document order
  std::vector<XmlElement> elements;                             // in document order

  // The first element of that tag; elements.size() when there is none.
  std::size_t Find(std::string_view tag) const {
    // For a repeated tag, only the first match in document order is found. The sentinel
    // elements.size() makes Children return an empty list.
    for (std::size_t i = 0; i < elements.size(); ++i) {
      if (elements[i].tag == tag) {
        return i;
      }
    }
    return elements.size();
  }

  std::vector<const XmlElement*> Children(std::size_t parent) const {
    std::vector<const XmlElement*> children;
    if (parent >= elements.size()) {
      return children;
    }
    // Scans forward while the depth stays below the parent's, and keeps only elements exactly one
    // level deeper. With depths [0, 1, 2, 1] and parent 0, it returns the elements at indexes 1
    // and 3. It stops at the parent's next sibling.
    for (std::size_t i = parent + 1;
         i < elements.size() && elements[i].depth > elements[parent].depth; ++i) {
      if (elements[i].depth == elements[parent].depth + 1) {
        children.push_back(&elements[i]);
      }
    }
    return children;
  }

  // The tags of the element's children, in order.
  std::vector<std::string> ChildTags(std::string_view parentTag) const {
    std::vector<std::string> tags;
    // For a tag that is absent, Find returns the sentinel, so the result is an empty vector rather
    // than an error.
    for (const XmlElement* child : Children(Find(parentTag))) {
      tags.push_back(child->tag);
    }
    return tags;
  }
};

std::string Unescape(std::string_view field) {
  std::string text;
  for (std::size_t i = 0; i < field.size(); ++i) {
    // A backslash that is the last character is kept as it is.
    if (field[i] != '\\' || i + 1 == field.size()) {
      text += field[i];
      continue;
    }
    // Consumes the escaped character. t, r and n become tab, CR and LF, and any other character
    // stands for itself, so a doubled backslash becomes one backslash.
    const char next = field[++i];
    text += next == 't' ? '\t' : next == 'r' ? '\r' : next == 'n' ? '\n' : next;
  }
  return text;
}

std::vector<std::string> SplitTabs(std::string_view line) {
  // Splits on raw tabs before unescaping, so an escaped tab inside a field does not split it.
  // Every line gives at least one field, and an empty line gives one empty field.
  std::vector<std::string> fields;
  std::size_t start = 0;
  while (true) {
    const std::size_t tab = line.find('\t', start);
    // With no tab left, substr with npos takes the rest of the line as the last field.
    fields.push_back(
        Unescape(line.substr(start, tab == std::string_view::npos ? tab : tab - start)));
    if (tab == std::string_view::npos) {
      return fields;
    }
    start = tab + 1;
  }
}

XmlReading ReadXmlWithIndependentParser(const std::string& path) {
  XmlReading reading;
  ScratchFolder work;
  // stdout and stderr go to files in a scratch folder of their own. A nonzero exit leaves
  // wellFormed false, with stderr kept as diagnostics.
  const int status = RunPythonTool("xml_check.py", {path}, work / "out.txt", work / "err.txt");
  // Read even on success, so a later failure message still shows what the tool wrote to stderr.
  reading.diagnostics = ReadFileBytes(work / "err.txt");
  if (status != 0) {
    return reading;
  }
  const std::string listing = ReadFileBytes(work / "out.txt");
  std::size_t start = 0;
  while (start < listing.size()) {
    // For a last line without a newline, find returns npos and min clamps it to the size. start
    // then passes the end and the loop stops. After a final newline, no empty line is processed.
    const std::size_t end = std::min(listing.find('\n', start), listing.size());
    const std::vector<std::string> fields =
        SplitTabs(std::string_view(listing).substr(start, end - start));
    start = end + 1;
    // An ns line carries a prefix and a URI. The default namespace shows up with an empty prefix,
    // as the expected cases assume.
    if (fields[0] == "ns" && fields.size() == 3) {
      reading.namespaces.emplace_back(fields[1], fields[2]);
    } else if (fields[0] == "el" && fields.size() >= 4) {
      XmlElement& element = reading.elements.emplace_back();
      element.depth = std::stoi(fields[1]);
      element.tag = fields[2];
      element.text = fields[3];
      for (std::size_t i = 4; i < fields.size(); ++i) {
        const std::size_t equals = fields[i].find('=');
        element.attributes.emplace_back(fields[i].substr(0, equals),
                                        fields[i].substr(equals + 1));
      }
    } else {
      // Any other line, including an empty one, ends the reading with wellFormed still false.
      reading.diagnostics += "unreadable line from xml_check.py: " + fields[0];
      return reading;
    }
  }
  // A clean exit that lists no elements still counts as not well formed.
  reading.wellFormed = !reading.elements.empty();
  return reading;
}

// Builds a tag in the {namespace}name form the tool reports. For example, A("theme") gives "{" +
// kDrawingNs + "}theme".
std::string A(std::string_view name) { return "{" + kDrawingNs + "}" + std::string(name); }

// ---------------------------------------------------------------------------------------------

TEST(RebuildFixedParts, AFolderWithoutTheirFoldersGetsAllSixParts) {
  PrivateTempScope scope;
  ScratchFolder root;
  // The folder starts empty, so the rebuild must create _rels, docProps, word/_rels and word/theme
  // itself.
  RebuildIn(PackageFolder(root));
  for (const FixedPart& part : FixedParts()) {
    EXPECT_EQ(ReadFileBytes(root / part.path), part.expected) << part.path;
  }
  // The stated sizes on disk; the two relationship texts gain the CR that text mode adds.
  const std::pair<std::string_view, std::uintmax_t> sizes[] = {
      {"[Content_Types].xml", 1312},
      {"_rels/.rels", 590},
      {"word/_rels/document.xml.rels", 817},
  };
  for (const auto& [path, size] : sizes) {
    std::error_code error;
    // This overload does not throw. A missing file reports an error and returns the all-ones
    // value, so the expectation fails instead.
    EXPECT_EQ(fs::file_size(root / path, error), size) << path;
  }
  EXPECT_EQ(resources::FixedPackageRelationships().size(), 589U);
  EXPECT_EQ(resources::FixedDocumentRelationships().size(), 816U);
}

TEST(RebuildFixedParts, EveryPartHasTheSharedForm) {
  PrivateTempScope scope;
  ScratchFolder root;
  RebuildIn(PackageFolder(root));
  const std::string head = std::string(kDeclaration) + "\r\n";
  for (const FixedPart& part : FixedParts()) {
    SCOPED_TRACE(part.path);
    const std::string bytes = ReadFileBytes(root / part.path);
    // Declaration, one CR LF, then the root element on one line and nothing after its end tag.
    ASSERT_GT(bytes.size(), head.size());
    EXPECT_EQ(bytes.substr(0, head.size()), head);
    const std::string body = bytes.substr(head.size());
    // The body holds no CR or LF at all, so the only line break in a part is the one after the
    // declaration.
    EXPECT_EQ(body.find_first_of("\r\n"), std::string::npos);
    // rfind with position 0 tests for a prefix: it returns 0 only when the body starts with the
    // text.
    EXPECT_EQ(body.rfind("<" + part.rootName + " ", 0), 0U);
    const std::string endTag = "</" + part.rootName + ">";
    ASSERT_GE(body.size(), endTag.size());
    EXPECT_EQ(body.substr(body.size() - endTag.size()), endTag);
    // No whitespace between tags.
    EXPECT_EQ(body.find("> "), std::string::npos);
    EXPECT_EQ(body.find(" <"), std::string::npos);
  }
}

TEST(RebuildFixedParts, ReplacesSalvagedPartsOfTheSameNamesReadOnlyOrNot) {
  PrivateTempScope scope;
  ScratchFolder root;
  const std::vector<FixedPart> parts = FixedParts();
  for (std::size_t i = 0; i < parts.size(); ++i) {
    // A longer salvaged part shows that the new one is not written over the old one's bytes.
    Plant(root / parts[i].path, std::string(parts[i].expected.size() + 100, 'x'));
    if (i % 2 == 0) {
      MakeReadOnly(root / parts[i].path);
    }
  }
  // Salvaged parts that are not among the six stay as carved.
  const std::pair<std::string, std::string> others[] = {
      {"word/styles.xml", "<w:styles/>"},
      {"word/numbering.xml", "<w:numbering/>"},
      {"customXml/item1.xml", "<b:Sources/>"},
      {"word/fonts/font1.odttf", std::string("\x00\x01\xff", 3)},
      {"docProps/custom.xml", "<Properties/>"},
  };
  for (const auto& [path, bytes] : others) {
    Plant(root / path, bytes);
  }

  RebuildIn(PackageFolder(root));

  for (const FixedPart& part : parts) {
    EXPECT_EQ(ReadFileBytes(root / part.path), part.expected) << part.path;
    // Every rebuilt part must end up writable, including those planted read-only.
    EXPECT_TRUE(IsWritable(root / part.path)) << part.path;
  }
  for (const auto& [path, bytes] : others) {
    EXPECT_EQ(ReadFileBytes(root / path), bytes) << path;
  }
}

TEST(RebuildFixedParts, RemovesTheMediaFolderWithEverythingInIt) {
  PrivateTempScope scope;
  ScratchFolder root;
  Plant(root / "word/media/image1.png", "\x89PNG");
  Plant(root / "word/media/nested/image2.emf", "EMF");
  // A read-only file deep inside media must not stop the folder from being removed.
  MakeReadOnly(root / "word/media/nested/image2.emf");
  Plant(root / "word/styles.xml", "<w:styles/>");
  // A folder of a similar name is not the media folder.
  Plant(root / "word/mediaLibrary/item.xml", "<x/>");

  RebuildIn(PackageFolder(root));

  EXPECT_FALSE(Exists(root / "word/media"));
  EXPECT_EQ(ReadFileBytes(root / "word/styles.xml"), "<w:styles/>");
  EXPECT_EQ(ReadFileBytes(root / "word/mediaLibrary/item.xml"), "<x/>");
}

TEST(RebuildFixedParts, MakesTheMainDocumentPartWritable) {
  PrivateTempScope scope;
  ScratchFolder root;
  const std::string part = root / "word/document.xml";
  Plant(part, "<w:document/>");
  MakeReadOnly(part);
  RebuildIn(PackageFolder(root));
  // The part must be made writable in place, not deleted.
  EXPECT_TRUE(Exists(part));
  EXPECT_TRUE(IsWritable(part));
}

TEST(RebuildFixedParts, EmptiesTheFirstEmbedAndThenTheFirstRelationshipIdOfTheMainDocumentPart) {
  PrivateTempScope scope;
  ScratchFolder root;
  const std::string part = root / "word/document.xml";
  // A declaration line, the body on one line, and a last line without a line end. The picture
  // pass joins the lines, so the link pass that follows it sees one line and empties only the
  // first link reference of the whole part; the other way round, both links would be emptied.
  Plant(part,
        std::string(kDeclaration) + "\r\n" +
            R"(<w:document><a:blip r:embed="rId7"/><a:blip r:embed="rId8"/>)"
            R"(<w:hyperlink r:id="rId9"/><w:hyperlink r:id="rId10"/></w:document>)"
            "\r\n"
            R"(<w:p r:id="rId11"/>)");
  MakeReadOnly(part);

  RebuildIn(PackageFolder(root));

  // The CR LF pairs are gone: the declaration runs straight into <w:document>, and the former last
  // line follows with no break. Only the first r:embed and the first r:id are emptied, and rId11
  // on the former last line stays. The read-only part was rewritten too.
  EXPECT_EQ(ReadFileBytes(part),
            std::string(kDeclaration) +
                R"(<w:document><a:blip r:embed=""/><a:blip r:embed="rId8"/>)"
                R"(<w:hyperlink r:id=""/><w:hyperlink r:id="rId10"/></w:document>)"
                R"(<w:p r:id="rId11"/>)");
}

TEST(RebuildFixedParts, APartThatCannotBeWrittenLeavesTheOthersWritten) {
  PrivateTempScope scope;
  ScratchFolder root;
  // A file where the properties folder should be: neither properties part can be created.
  Plant(root / "docProps", "not a folder");
  Plant(root / "word/media/image1.png", "\x89PNG");

  RebuildIn(PackageFolder(root));

  EXPECT_EQ(ReadFileBytes(root / "docProps"), "not a folder");
  for (const FixedPart& part : FixedParts()) {
    // Skips the two parts under docProps/, which cannot exist here.
    if (part.path.rfind("docProps/", 0) != 0) {
      EXPECT_EQ(ReadFileBytes(root / part.path), part.expected) << part.path;
    }
  }
  EXPECT_FALSE(Exists(root / "word/media"));
}

TEST(RebuildFixedParts, ADiskThatFillsLeavesEachPartWholeOrAbsent) {
  // Three amounts of room are tried. The braces end fullDisk before the parts are read back, so
  // reading is not affected by it.
  for (const std::size_t room : {std::size_t{0}, std::size_t{2000}, std::size_t{9000}}) {
    SCOPED_TRACE(room);
    PrivateTempScope scope;
    ScratchFolder root;
    {
      test_support::WriteFault fullDisk(room);
      RebuildIn(PackageFolder(root));
    }
    std::size_t whole = 0;
    for (const FixedPart& part : FixedParts()) {
      if (Exists(root / part.path)) {
        // A part that exists must be complete: no truncated part may be left behind.
        EXPECT_EQ(ReadFileBytes(root / part.path), part.expected) << part.path;
        ++whole;
      }
    }
    // For each amount tried, at least one of the six parts must be missing.
    EXPECT_LT(whole, FixedParts().size()) << "the disk filled before the last part";
  }
}

TEST(RebuildFixedParts, WithoutAPackageFolderWritesNothingInTheWorkingFolder) {
  PrivateTempScope scope;
  ScratchFolder root;
  Plant(root / "word/media/image1.png", "\x89PNG");
  {
    ScopedWorkingFolder inside(root.Path());
    // An empty folder argument, with the working folder set to root, must not lead to parts being
    // written relative to the working folder. The braces end that scope before the checks.
    RebuildIn("");
  }
  EXPECT_FALSE(Exists(root / "[Content_Types].xml"));
  EXPECT_FALSE(Exists(root / "_rels"));
  EXPECT_FALSE(Exists(root / "docProps"));
  EXPECT_TRUE(Exists(root / "word/media/image1.png"));
}

// ---------------------------------------------------------------------------------------------
// What an independent parser makes of the written parts.

TEST(FixedPartTexts, AreWellFormedWithTheirNamespacesDeclaredInOrder) {
  PrivateTempScope scope;
  ScratchFolder root;
  RebuildIn(PackageFolder(root));
  using Namespaces = std::vector<std::pair<std::string, std::string>>;
  // Each part's namespaces are listed in declaration order. The first URI is also the namespace of
  // the root element, which is why the cp pair leads for core.xml.
  const std::pair<std::string, Namespaces> cases[] = {
      {"[Content_Types].xml", {{"", kContentTypesNs}}},
      {"_rels/.rels", {{"", kRelationshipsNs}}},
      {"docProps/app.xml", {{"", kExtendedPropertiesNs}, {"vt", kVariantTypesNs}}},
      {"docProps/core.xml",
       {{"cp", kCorePropertiesNs},
        {"dc", kDublinCoreNs},
        {"dcterms", kDcTermsNs},
        {"dcmitype", kDcmiTypeNs},
        {"xsi", kSchemaInstanceNs}}},
      {"word/_rels/document.xml.rels", {{"", kRelationshipsNs}}},
      {"word/theme/theme1.xml", {{"a", kDrawingNs}}},
  };
  // One scratch folder is reused: part.xml is overwritten on each pass.
  ScratchFolder cut;
  for (const auto& [path, namespaces] : cases) {
    SCOPED_TRACE(path);
    const XmlReading reading = ReadXmlWithIndependentParser(root / path);
    ASSERT_TRUE(reading.wellFormed) << reading.diagnostics;
    EXPECT_EQ(reading.namespaces, namespaces);
    // front() is safe here because wellFormed is only true when at least one element was read. The
    // root tag must start with "{uri}" of the first declared namespace.
    EXPECT_EQ(reading.elements.front().tag.rfind("{" + namespaces.front().second + "}", 0), 0U);

    // The parser refuses the same text one byte short, so its verdict above means something.
    const std::string bytes = ReadFileBytes(root / path);
    // Dropping the last byte removes the closing '>' of the root's end tag, because every part
    // ends with that tag.
    WriteFileBytes(cut / "part.xml", bytes.substr(0, bytes.size() - 1));
    EXPECT_FALSE(ReadXmlWithIndependentParser(cut / "part.xml").wellFormed);
  }
}

TEST(FixedPartTexts, ThemeHasTheOfficeColourAndFontSchemes) {
  PrivateTempScope scope;
  ScratchFolder root;
  RebuildIn(PackageFolder(root));
  const XmlReading theme = ReadXmlWithIndependentParser(root / "word/theme/theme1.xml");
  ASSERT_TRUE(theme.wellFormed) << theme.diagnostics;

  // The first element is the root a:theme.
  EXPECT_EQ(theme.elements.front().Attribute("name"), "Office Theme");
  EXPECT_EQ(theme.ChildTags(A("theme")),
            (std::vector<std::string>{A("themeElements"), A("objectDefaults"),
                                      A("extraClrSchemeLst")}));
  // These two lists must be present but empty.
  EXPECT_TRUE(theme.Children(theme.Find(A("objectDefaults"))).empty());
  EXPECT_TRUE(theme.Children(theme.Find(A("extraClrSchemeLst"))).empty());
  EXPECT_EQ(theme.ChildTags(A("themeElements")),
            (std::vector<std::string>{A("clrScheme"), A("fontScheme"), A("fmtScheme")}));
  for (const char* scheme : {"clrScheme", "fontScheme", "fmtScheme"}) {
    EXPECT_EQ(theme.elements[theme.Find(A(scheme))].Attribute("name"), "Office") << scheme;
  }

  struct Colour {
    // An empty lastColour means no lastClr attribute is expected. Only the two sysClr slots carry
    // both val and lastClr.
    std::string_view slot, element, value, lastColour;
  };
  const Colour colours[] = {
      {"dk1", "sysClr", "windowText", "000000"}, {"lt1", "sysClr", "window", "FFFFFF"},
      {"dk2", "srgbClr", "1F497D", ""},          {"lt2", "srgbClr", "EEECE1", ""},
      {"accent1", "srgbClr", "4F81BD", ""},      {"accent2", "srgbClr", "C0504D", ""},
      {"accent3", "srgbClr", "9BBB59", ""},      {"accent4", "srgbClr", "8064A2", ""},
      {"accent5", "srgbClr", "4BACC6", ""},      {"accent6", "srgbClr", "F79646", ""},
      {"hlink", "srgbClr", "0000FF", ""},        {"folHlink", "srgbClr", "800080", ""},
  };
  const std::vector<const XmlElement*> slots = theme.Children(theme.Find(A("clrScheme")));
  ASSERT_EQ(slots.size(), std::size(colours));
  for (std::size_t i = 0; i < slots.size(); ++i) {
    SCOPED_TRACE(colours[i].slot);
    EXPECT_EQ(slots[i]->tag, A(colours[i].slot));
    const std::vector<const XmlElement*> inner =
        theme.Children(static_cast<std::size_t>(slots[i] - theme.elements.data()));
    ASSERT_EQ(inner.size(), 1U);
    EXPECT_EQ(inner[0]->tag, A(colours[i].element));
    std::vector<std::pair<std::string, std::string>> attributes = {
        {"val", std::string(colours[i].value)}};
    if (!colours[i].lastColour.empty()) {
      attributes.emplace_back("lastClr", colours[i].lastColour);
    }
    // Attributes are compared as an ordered vector, so their order in the theme is part of the
    // expectation.
    EXPECT_EQ(inner[0]->attributes, attributes);
  }

  struct Script {
    std::string_view script, major, minor;
  };
  const Script scripts[] = {
      {"Jpan", "ＭＳ ゴシック", "ＭＳ 明朝"},
      {"Hang", "맑은 고딕", "맑은 고딕"},
      {"Hans", "宋体", "宋体"},
      {"Hant", "新細明體", "新細明體"},
      {"Arab", "Times New Roman", "Arial"},
      {"Hebr", "Times New Roman", "Arial"},
      {"Thai", "Angsana New", "Cordia New"},
      {"Ethi", "Nyala", "Nyala"},
      {"Beng", "Vrinda", "Vrinda"},
      {"Gujr", "Shruti", "Shruti"},
      {"Khmr", "MoolBoran", "DaunPenh"},
      {"Knda", "Tunga", "Tunga"},
      {"Guru", "Raavi", "Raavi"},
      {"Cans", "Euphemia", "Euphemia"},
      {"Cher", "Plantagenet Cherokee", "Plantagenet Cherokee"},
      {"Yiii", "Microsoft Yi Baiti", "Microsoft Yi Baiti"},
      {"Tibt", "Microsoft Himalaya", "Microsoft Himalaya"},
      {"Thaa", "MV Boli", "MV Boli"},
      {"Deva", "Mangal", "Mangal"},
      {"Telu", "Gautami", "Gautami"},
      {"Taml", "Latha", "Latha"},
      {"Syrc", "Estrangelo Edessa", "Estrangelo Edessa"},
      {"Orya", "Kalinga", "Kalinga"},
      {"Mlym", "Kartika", "Kartika"},
      {"Laoo", "DokChampa", "DokChampa"},
      {"Sinh", "Iskoola Pota", "Iskoola Pota"},
      {"Mong", "Mongolian Baiti", "Mongolian Baiti"},
      {"Viet", "Times New Roman", "Arial"},
      {"Uigh", "Microsoft Uighur", "Microsoft Uighur"},
  };
  EXPECT_EQ(theme.ChildTags(A("fontScheme")),
            (std::vector<std::string>{A("majorFont"), A("minorFont")}));
  for (const bool major : {true, false}) {
    SCOPED_TRACE(major ? "majorFont" : "minorFont");
    const std::vector<const XmlElement*> fonts =
        theme.Children(theme.Find(A(major ? "majorFont" : "minorFont")));
    // The three leading entries latin, ea and cs, plus one font element per script row: 3 + 29 =
    // 32 children.
    ASSERT_EQ(fonts.size(), 3 + std::size(scripts));
    const std::pair<std::string_view, std::string_view> leading[] = {
        {"latin", major ? "Cambria" : "Calibri"}, {"ea", ""}, {"cs", ""}};
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(fonts[i]->tag, A(leading[i].first));
      EXPECT_EQ(fonts[i]->attributes,
                (std::vector<std::pair<std::string, std::string>>{
                    {"typeface", std::string(leading[i].second)}}));
    }
    for (std::size_t i = 0; i < std::size(scripts); ++i) {
      const XmlElement& font = *fonts[3 + i];
      EXPECT_EQ(font.tag, A("font"));
      EXPECT_EQ(font.attributes,
                (std::vector<std::pair<std::string, std::string>>{
                    {"script", std::string(scripts[i].script)},
                    {"typeface", std::string(major ? scripts[i].major : scripts[i].minor)}}))
          << i;
    }
  }

  // The East Asian typefaces are the only characters outside ASCII.
  std::string rest = ReadFileBytes(root / "word/theme/theme1.xml");
  // The first four rows hold the typefaces outside ASCII. The comparison is byte-wise, so these
  // literals must be stored with the same UTF-8 bytes the theme holds.
  for (const Script& script : {scripts[0], scripts[1], scripts[2], scripts[3]}) {
    for (const std::string_view typeface : {script.major, script.minor}) {
      const std::string attribute = "typeface=\"" + std::string(typeface) + "\"";
      // Searches again from the start after each erase, so every occurrence of the attribute is
      // removed before the ASCII check.
      for (std::size_t at = rest.find(attribute); at != std::string::npos;
           at = rest.find(attribute)) {
        rest.erase(at, attribute.size());
      }
    }
  }
  EXPECT_TRUE(std::all_of(rest.begin(), rest.end(),
                          [](char c) { return static_cast<unsigned char>(c) < 0x80; }));
}

TEST(FixedPartTexts, ThemeFormatSchemeHasTheStatedLists) {
  PrivateTempScope scope;
  ScratchFolder root;
  RebuildIn(PackageFolder(root));
  const std::string path = root / "word/theme/theme1.xml";
  const XmlReading theme = ReadXmlWithIndependentParser(path);
  ASSERT_TRUE(theme.wellFormed) << theme.diagnostics;

  EXPECT_EQ(theme.ChildTags(A("fmtScheme")),
            (std::vector<std::string>{A("fillStyleLst"), A("lnStyleLst"), A("effectStyleLst"),
                                      A("bgFillStyleLst")}));
  // Both fill lists have the same shape: one solidFill, then two gradFill elements with
  // rotWithShape="1".
  for (const char* list : {"fillStyleLst", "bgFillStyleLst"}) {
    SCOPED_TRACE(list);
    const std::vector<const XmlElement*> fills = theme.Children(theme.Find(A(list)));
    ASSERT_EQ(fills.size(), 3U);
    EXPECT_EQ(fills[0]->tag, A("solidFill"));
    for (std::size_t i = 1; i < 3; ++i) {
      EXPECT_EQ(fills[i]->tag, A("gradFill"));
      EXPECT_EQ(fills[i]->Attribute("rotWithShape"), "1");
    }
  }
  // Every fill colour of the fill list is the placeholder colour.
  const std::size_t fillList = theme.Find(A("fillStyleLst"));
  std::size_t schemeColours = 0;
  // Walks every descendant of fillStyleLst at any depth, using the same depth window as Children
  // but without its one-level filter.
  for (std::size_t i = fillList + 1;
       i < theme.elements.size() && theme.elements[i].depth > theme.elements[fillList].depth;
       ++i) {
    const XmlElement& element = theme.elements[i];
    EXPECT_NE(element.tag, A("srgbClr"));
    EXPECT_NE(element.tag, A("sysClr"));
    if (element.tag == A("schemeClr")) {
      ++schemeColours;
      EXPECT_EQ(element.Attribute("val"), "phClr");
    }
  }
  // Requiring at least three scheme colours means an empty walk cannot pass the checks inside the
  // loop.
  EXPECT_GE(schemeColours, 3U);

  const std::vector<const XmlElement*> lines = theme.Children(theme.Find(A("lnStyleLst")));
  ASSERT_EQ(lines.size(), 3U);
  // One width per line style, in order. The attribute vectors below must match exactly, order
  // included.
  const char* widths[] = {"9525", "25400", "38100"};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(lines[i]->tag, A("ln"));
    EXPECT_EQ(lines[i]->attributes,
              (std::vector<std::pair<std::string, std::string>>{
                  {"w", widths[i]}, {"cap", "flat"}, {"cmpd", "sng"}, {"algn", "ctr"}}));
  }
  // The effect list holds exactly three children, all effectStyle.
  EXPECT_EQ(theme.ChildTags(A("effectStyleLst")),
            std::vector<std::string>(3, A("effectStyle")));

  // Elements without children or text close themselves; only the properties parts write an
  // empty element as a start and an end tag.
  const std::string text = ReadFileBytes(path);
  // The backreference \1 matches a start tag followed directly by the end tag of the same
  // a:-prefixed name, with attributes allowed. Any empty theme element written as a start and end
  // tag fails this check.
  EXPECT_FALSE(std::regex_search(text, std::regex(R"(<(a:[A-Za-z0-9]+)( [^>]*)?></\1>)")));
}

}  // namespace
}  // namespace wexolt
