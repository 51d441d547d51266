/*
 * Checks the HTML help book built beside the program. It must exist under kHelpBookFileName and
 * load through AddHelpBook with the expected title, start page, contents tree and index keywords.
 * Every contents and index entry must open a page that has a title tag. A path to a file that does
 * not exist must be refused.
 */
#include <gtest/gtest.h>
#include <wx/filename.h>
#include <wx/filesys.h>
#include <wx/html/helpctrl.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ui/artwork.h"
#include "ui/help_book.h"

namespace wexolt {
namespace {

class HelpBookTest : public testing::Test {
 protected:
  // WEXOLT_HELP_BOOK_FOLDER comes from the build, so every test looks in the same place.
  static wxFileName BookPath() { return wxFileName(WEXOLT_HELP_BOOK_FOLDER, kHelpBookFileName); }
};

TEST_F(HelpBookTest, BuiltBesideTheProgramUnderItsName) {
  EXPECT_TRUE(BookPath().FileExists()) << BookPath().GetFullPath();
}

TEST_F(HelpBookTest, LoadsWithContentsAndIndexThatReachEveryPage) {
  // No parent window: the test only loads the book's data and never displays the help window.
  wxHtmlHelpController help(wxHF_DEFAULT_STYLE, nullptr);
  ASSERT_TRUE(AddHelpBook(help, BookPath()));
  const wxHtmlHelpData& data = *help.GetHelpData();
  ASSERT_EQ(data.GetBookRecArray().size(), 1u);
  EXPECT_EQ(data.GetBookRecArray()[0].GetTitle(), "Wexolt for Word Help");
  EXPECT_EQ(data.GetBookRecArray()[0].GetStart(), "overview.html");

  // The book itself heads its contents, the chapters follow one level down.
  const char* const chapters[] = {"Wexolt for Word Help", "What Wexolt for Word does",
                                  "Adding files", "Running a repair",
                                  "Reading the output folders"};
  const wxHtmlHelpDataItems& contents = data.GetContentsArray();
  ASSERT_EQ(contents.size(), std::size(chapters));
  for (std::size_t i = 0; i < contents.size(); ++i) {
    EXPECT_EQ(contents[i].name, chapters[i]);
    // Only the first entry, the book itself, is at level 0.
    EXPECT_EQ(contents[i].level, i == 0 ? 0 : 1);
  }

  const wxHtmlHelpDataItems& index = data.GetIndexArray();
  std::set<wxString> keywords;
  for (std::size_t i = 0; i < index.size(); ++i) keywords.insert(index[i].name);
  // Only these keywords must be present; the index may hold more.
  for (const char* keyword : {"Adding files", "Output folders", "Pictures folder",
                              "Media folder", "Stopping a run", "Repair run"}) {
    EXPECT_TRUE(keywords.count(keyword)) << keyword;
  }

  // Every entry of the contents and the index opens a page of the book that has a title.
  wxFileSystem files;
  std::vector<const wxHtmlHelpDataItem*> entries;
  for (std::size_t i = 0; i < contents.size(); ++i) entries.push_back(&contents[i]);
  for (std::size_t i = 0; i < index.size(); ++i) entries.push_back(&index[i]);
  for (const wxHtmlHelpDataItem* item : entries) {
    SCOPED_TRACE(item->page);
    // The anchor after # is cut off, because only the file is opened. GetFullPath resolves the
    // page relative to its own book.
    const std::unique_ptr<wxFSFile> page(files.OpenFile(item->book->GetFullPath(item->page.BeforeFirst('#'))));
    ASSERT_NE(page, nullptr);
    wxInputStream& stream = *page->GetStream();
    std::string bytes;
    // Reads in 4 KiB chunks until a read returns nothing, appending as many bytes as LastRead
    // reports.
    char buffer[4096];
    while (stream.Read(buffer, sizeof buffer).LastRead() > 0) bytes.append(buffer, stream.LastRead());
    // On failure, shows the first 80 bytes of the page.
    EXPECT_NE(bytes.find("<title>"), std::string::npos) << bytes.substr(0, 80);
  }
}

TEST_F(HelpBookTest, AMissingBookIsRefused) {
  wxHtmlHelpController help(wxHF_DEFAULT_STYLE, nullptr);
  // Silences log output for this scope, so a failing load neither prints nor shows an error.
  wxLogNull quiet;
  EXPECT_FALSE(AddHelpBook(help, wxFileName(WEXOLT_HELP_BOOK_FOLDER, "no such book.htb")));
}

}  // namespace
}  // namespace wexolt
