/*
 * Checks the About box. Each fixture test shows a new CAboutDlg, yields once so it is laid out,
 * and destroys it afterwards. Controls are found among the dialog's direct children by type, or by
 * id. The tests check the caption, the two-line text, the three links, the two pictures, the
 * default OK button and the column layout. Simulated mouse and keyboard input checks that link
 * clicks reach a handler and that each way of closing ends the modal loop with its own result.
 */
#include "ui/about_dialog.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/hyperlink.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <functional>
#include <vector>

namespace wexolt {
namespace {

// Only direct children are searched, so a control nested in a panel is not found. The result keeps
// the dialog's child order and is empty when no child has the type.
template <typename Control>
std::vector<Control*> ChildrenOf(const wxWindow& window) {
  std::vector<Control*> found;
  for (wxWindow* child : window.GetChildren()) {
    if (auto* control = dynamic_cast<Control*>(child)) found.push_back(control);
  }
  return found;
}

class AboutDialogTest : public testing::Test {
 protected:
  void SetUp() override {
    dialog_ = new CAboutDlg;
    dialog_->Show();
    // Lets pending show and size events run, so the sizes and positions the tests read are the
    // laid-out ones.
    wxYield();
  }
  // Destroy, not delete: a top-level window is removed through wxWidgets' deferred destruction.
  void TearDown() override { dialog_->Destroy(); }

  CAboutDlg* dialog_ = nullptr;
};

TEST_F(AboutDialogTest, CaptionNameAndNotice) {
  EXPECT_EQ(dialog_->GetTitle(), "About Wexolt for Word");

  const auto texts = ChildrenOf<wxStaticText>(*dialog_);
  ASSERT_EQ(texts.size(), 1u);
  const wxString text = texts[0]->GetLabelText();
  // WEXOLT_VERSION_TEXT is a literal joined with its neighbours at compile time, so the first line
  // must be exactly the name and version, followed by a newline.
  EXPECT_TRUE(text.StartsWith("Wexolt for Word, version " WEXOLT_VERSION_TEXT "\n")) << text;
  EXPECT_NE(text.AfterFirst('\n'), "");
  EXPECT_FALSE(text.AfterFirst('\n').Contains("\n")) << "two lines: name and notice";
  // Each line is measured in the control's font. A line wider than the control would wrap and show
  // as more than two lines.
  for (const wxString& line : {text.BeforeFirst('\n'), text.AfterFirst('\n')}) {
    EXPECT_LE(texts[0]->GetTextExtent(line).x, texts[0]->GetSize().x) << "wraps: " << line;
  }
  EXPECT_TRUE(texts[0]->HasFlag(wxALIGN_CENTRE_HORIZONTAL));
}

TEST_F(AboutDialogTest, LinksOpenTheWebPageAndMailTheTwoAddresses) {
  struct Link {
    int id;
    const char* caption;
    const char* url;
  };
  const Link links[] = {
      {1041, "https://wexolt.example/", "https://wexolt.example/"},
      {1043, "sales@wexolt.example", "mailto:sales@wexolt.example"},
      {1045, "support@wexolt.example", "mailto:support@wexolt.example"},
  };
  // Counting the links guards against an extra link besides the three looked up by id.
  EXPECT_EQ(ChildrenOf<wxHyperlinkCtrl>(*dialog_).size(), std::size(links));
  for (const Link& expected : links) {
    SCOPED_TRACE(expected.id);
    // FindWindow searches the dialog's descendants by id. The cast gives null when the id belongs
    // to another kind of control, and the next assertion reports that.
    auto* link = dynamic_cast<wxHyperlinkCtrl*>(dialog_->FindWindow(expected.id));
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->GetLabel(), expected.caption);
    EXPECT_EQ(link->GetURL(), expected.url);
  }
}

// The banner and the program icon, told apart by size.
struct Pictures {
  const wxStaticBitmap* banner = nullptr;
  const wxStaticBitmap* icon = nullptr;
};

// The wider of the two bitmaps is taken as the banner, and equal widths make the second one the
// banner. With any count other than two, both pointers stay null, which callers catch by asserting
// on the banner.
Pictures PicturesOf(const wxDialog& dialog) {
  const auto pictures = ChildrenOf<wxStaticBitmap>(dialog);
  if (pictures.size() != 2) return {};
  const bool firstIsBanner = pictures[0]->GetSize().x > pictures[1]->GetSize().x;
  return {firstIsBanner ? pictures[0] : pictures[1], firstIsBanner ? pictures[1] : pictures[0]};
}

TEST_F(AboutDialogTest, TheBannerFillsItsPlaceAndOkIsTheDefault) {
  const Pictures pictures = PicturesOf(*dialog_);
  ASSERT_NE(pictures.banner, nullptr);
  // The bitmap's own size equals the control's, so the picture is neither cropped nor padded.
  EXPECT_EQ(pictures.banner->GetBitmap().GetSize(), pictures.banner->GetSize());
  EXPECT_EQ(pictures.icon->GetBitmap().GetSize(), wxSize(32, 32));

  auto* ok = dynamic_cast<wxButton*>(dialog_->FindWindow(wxID_OK));
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(ok->GetLabel(), "OK");
  EXPECT_EQ(dialog_->GetDefaultItem(), ok);
}

// Whatever the font makes of the dialog units, the box shows all of every control: each lies
// inside the box, below the one before it, and each link is wide enough for its address.
TEST_F(AboutDialogTest, TheControlsStandOneBelowAnotherInsideTheBox) {
  const Pictures pictures = PicturesOf(*dialog_);
  ASSERT_NE(pictures.banner, nullptr);
  const auto texts = ChildrenOf<wxStaticText>(*dialog_);
  ASSERT_EQ(texts.size(), 1u);
  const std::vector<const wxWindow*> column = {
      pictures.banner,
      pictures.icon,
      texts[0],
      dialog_->FindWindow(CAboutDlg::kWebPageLinkId),
      dialog_->FindWindow(CAboutDlg::kSalesLinkId),
      dialog_->FindWindow(CAboutDlg::kSupportLinkId),
      dialog_->FindWindow(wxID_OK),
  };
  // The client area, from 0,0, is the box that each child's rectangle, in client coordinates, must
  // lie in.
  const wxRect box(dialog_->GetClientSize());
  const wxWindow* above = nullptr;
  for (const wxWindow* control : column) {
    ASSERT_NE(control, nullptr);
    SCOPED_TRACE(control->GetLabel());
    EXPECT_TRUE(box.Contains(control->GetRect())) << "outside the box";
    if (above != nullptr) {
      // wxRect's bottom is its last pixel row. A control at y 10 with height 20 has bottom 29, so
      // the next control passes when it starts at 30 or lower.
      EXPECT_GT(control->GetRect().GetTop(), above->GetRect().GetBottom()) << "overlaps";
    }
    above = control;
  }
  for (const auto* link : ChildrenOf<wxHyperlinkCtrl>(*dialog_)) {
    EXPECT_LE(link->GetTextExtent(link->GetLabel()).x, link->GetSize().x) << link->GetLabel();
  }
}

TEST_F(AboutDialogTest, AClickedLinkHandsItsAddressToTheDesktop) {
  // A link whose event nobody handles launches its URL; the test handles it instead and records.
  std::vector<wxString> opened;
  dialog_->Bind(wxEVT_HYPERLINK,
                [&](wxHyperlinkEvent& event) { opened.push_back(event.GetURL()); });
  // Brings the box to the top so the clicks, given in screen coordinates, land on it and not on
  // another window.
  dialog_->Raise();
  wxUIActionSimulator mouse;
  // The order differs from the layout order, so the recorded list shows that each click reached
  // its own link.
  for (const int id : {1045, 1041, 1043}) {
    wxWindow* link = dialog_->FindWindow(id);
    ASSERT_NE(link, nullptr);
    mouse.MouseMove(link->ClientToScreen(wxPoint(link->GetSize().x / 2, link->GetSize().y / 2)));
    // The wait ends as soon as this click adds an entry. A click that never arrives costs 100
    // rounds of 10 ms and leaves the list short, which the final comparison reports.
    const std::size_t before = opened.size();
    mouse.MouseClick();
    // The click arrives through the display server; give it up to a second.
    for (int i = 0; i < 100 && opened.size() == before; ++i) {
      wxYield();
      wxMilliSleep(10);
    }
  }
  const std::vector<wxString> expected = {"mailto:support@wexolt.example",
                                          "https://wexolt.example/", "mailto:sales@wexolt.example"};
  EXPECT_EQ(opened, expected);
}

// Runs the box modally and, once its loop runs, closes it the given way; a box that does not
// close within five seconds ends with kStillOpen instead of hanging the test.
constexpr int kStillOpen = -2;

// The guard timer, if it fires first, ends the loop with kStillOpen. CallAfter queues the close so
// it runs only once ShowModal's loop handles events, and the yield inside lets the box finish
// appearing before input is simulated.
int RunModalAndClose(CAboutDlg& dialog, const std::function<void(CAboutDlg&)>& close) {
  wxTimer guard;
  guard.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { dialog.EndModal(kStillOpen); });
  guard.StartOnce(5000);
  dialog.CallAfter([&] {
    wxYield();
    close(dialog);
  });
  return dialog.ShowModal();
}

TEST(AboutDialog, ClosesByOkEscapeOrItsCloseButtonAndOpensAgain) {
  struct Way {
    const char* name;
    std::function<void(CAboutDlg&)> close;
    int result;
  };
  // Each way pairs a closing action with the result ShowModal must return: OK gives wxID_OK, while
  // Escape and Close both give wxID_CANCEL.
  const Way ways[] = {
      {"OK clicked",
       [](CAboutDlg& dialog) {
         wxWindow* ok = dialog.FindWindow(wxID_OK);
         wxUIActionSimulator mouse;
         mouse.MouseMove(ok->ClientToScreen(wxPoint(ok->GetSize().x / 2, ok->GetSize().y / 2)));
         mouse.MouseClick();
       },
       wxID_OK},
      {"Escape pressed",
       [](CAboutDlg& dialog) {
         // Focus is put inside the box so the Escape key goes to the dialog, which ends as a
         // cancel.
         dialog.FindWindow(wxID_OK)->SetFocus();
         wxUIActionSimulator keyboard;
         keyboard.Char(WXK_ESCAPE);
       },
       wxID_CANCEL},
      {"closed from the title bar", [](CAboutDlg& dialog) { dialog.Close(); }, wxID_CANCEL},
  };
  // Twice round: the box keeps nothing from one showing to the next.
  for (int round = 0; round < 2; ++round) {
    for (const Way& way : ways) {
      SCOPED_TRACE(way.name);
      // A new dialog on the stack for each way and round, destroyed at the end of the loop pass.
      CAboutDlg dialog;
      EXPECT_EQ(RunModalAndClose(dialog, way.close), way.result);
      // Once the modal loop has ended, the box must be hidden, whichever way closed it.
      EXPECT_FALSE(dialog.IsShown());
    }
  }
}

}  // namespace
}  // namespace wexolt
