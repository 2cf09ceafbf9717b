// The other library's virtual tree apart from any window, natively: the header paint record's
// layout for this pointer size and an unaligned sort-arrow position read back; an element's state
// and caption flags; the two header events installed only where the application left them
// unassigned, and on removal only the handler's own cleared; the tree's colours and switches given
// and given back by property name, a class that publishes some of them changed only there and one
// that publishes none left alone.

#include <gtest/gtest.h>

#include "platform/classes/PublishedProperties.h"
#include "platform/core/Flags.h"
#include "skin/controls/lists/VirtualTreeLook.h"

namespace tervane::test {
namespace virtual_tree_look_test {

// The order matches the names listed in Publish. hoHotTrack is there to show that switching
// hoOwnerDraw leaves an unrelated option alone.
enum THeaderOption { hoVisible, hoOwnerDraw, hoHotTrack };
using THeaderOptions = TFlags<THeaderOption>;
enum TColumnOption { coWrapCaption, coResizable };
using TColumnOptions = TFlags<TColumnOption>;

class TTreeFont : public TObject {
  TERVANE_CLASS(TTreeFont, TObject)
 public:
  TColor color = clBtnText;
};

class TFakeHeader : public TObject {
  TERVANE_CLASS(TFakeHeader, TObject)
 public:
  THeaderOptions options{hoVisible, hoHotTrack};
  // Stays 22 even while hoVisible is off, so the code that reads it has to look at the visibility
  // itself.
  Integer height = 22;
  TColor color = 0x0000C0;
  Integer sortDirection = 0;
  TTreeFont font;
};

class TFakeVetColours : public TObject {
  TERVANE_CLASS(TFakeVetColours, TObject)
 public:
  // Three different values, so a restore that mixed the names up would show. The middle one is a
  // system colour, which must come back as the symbol and not as its resolved RGB.
  TColor compressed = 0xFF0000, file = clWindowText, folder = 0x008000;
};

class TFakeInfoColumn : public TObject {
  TERVANE_CLASS(TFakeInfoColumn, TObject)
 public:
  TColor color = 0x00C0C0;
  Integer style = 0;
};

class TFakeColumn : public TObject {
  TERVANE_CLASS(TFakeColumn, TObject)
 public:
  AnsiString text = "Name";
  TColumnOptions options{coResizable};
};

// Shared by the published and the unpublished tree, so what differs between those two is what can
// be found by name.
struct TTreeFields {
  TFakeHeader header;
  TFakeVetColours vet;
  TFakeInfoColumn info;
  Integer themed = 1;
  TacHeaderPaintEvent onPaint;
  TacHeaderQueryEvent onQuery;
};

// A tree publishing everything the handler reads.
class TFakeTree : public TObject, public TTreeFields {
  TERVANE_CLASS(TFakeTree, TObject)
};

// A tree with only the item colours and a header, and its paint event of another type.
class TItemsOnlyTree : public TObject {
  TERVANE_CLASS(TItemsOnlyTree, TObject)
 public:
  TFakeHeader header;
  TFakeVetColours vet;
  // Published under the name OnAdvancedHeaderDraw but of a different event type, so a lookup by
  // name alone is not enough to install a header painter here.
  TNotifyEvent onPaint;
};

// The same fields, nothing published.
class TUnpublishedTree : public TObject, public TTreeFields {
  TERVANE_CLASS(TUnpublishedTree, TObject)
};

// Stands in for the handler the events name.
struct TListener {
  // Stays empty because the tests compare which object and method an event names and do not fire
  // it.
  void Paint(TObject*, const void*, Integer) {}
  void Query(TObject*, const void*, Integer& elements) { elements = kHeaderAllElements; }
};

// Registers the fakes once per process, although SetUp calls it for each test. TUnpublishedTree is
// left out on purpose, as the tests rely on nothing being found for it.
void Publish() {
  static const bool done = [] {
    TPublished<TTreeFont>().Ordinal("Color", [](TTreeFont& f) { return f.color; },
                                    [](TTreeFont& f, TColor c) { f.color = c; });
    TPublished<TFakeHeader>()
        .Set("Options", {"hoVisible", "hoOwnerDraw", "hoHotTrack"}, [](TFakeHeader& h) { return h.options; },
             [](TFakeHeader& h, THeaderOptions o) { h.options = o; })
        .Ordinal("Height", [](TFakeHeader& h) { return h.height; })
        .Ordinal("Color", [](TFakeHeader& h) { return h.color; }, [](TFakeHeader& h, TColor c) { h.color = c; })
        .Ordinal("SortDirection", [](TFakeHeader& h) { return h.sortDirection; })
        .Object("Font", [](TFakeHeader& h) { return &h.font; });
    TPublished<TFakeVetColours>()
        .Ordinal("CompressedTextColor", [](TFakeVetColours& v) { return v.compressed; },
                 [](TFakeVetColours& v, TColor c) { v.compressed = c; })
        .Ordinal("FileTextColor", [](TFakeVetColours& v) { return v.file; },
                 [](TFakeVetColours& v, TColor c) { v.file = c; })
        .Ordinal("FolderTextColor", [](TFakeVetColours& v) { return v.folder; },
                 [](TFakeVetColours& v, TColor c) { v.folder = c; });
    TPublished<TFakeInfoColumn>()
        .Ordinal("Color", [](TFakeInfoColumn& i) { return i.color; }, [](TFakeInfoColumn& i, TColor c) { i.color = c; })
        .Ordinal("Style", [](TFakeInfoColumn& i) { return i.style; }, [](TFakeInfoColumn& i, Integer s) { i.style = s; });
    TPublished<TFakeColumn>()
        .String("Text", [](TFakeColumn& c) { return c.text; })
        .Set("Options", {"coWrapCaption", "coResizable"}, [](TFakeColumn& c) { return c.options; });
    // The casts turn member pointers of TTreeFields, where the events are declared, into member
    // pointers of TFakeTree.
    TPublished<TFakeTree>()
        .Object("Header", [](TFakeTree& t) { return &t.header; })
        .Object("VETColors", [](TFakeTree& t) { return &t.vet; })
        .Object("PaintInfoColumn", [](TFakeTree& t) { return &t.info; })
        .Ordinal("Themed", [](TFakeTree& t) { return t.themed; }, [](TFakeTree& t, Integer v) { t.themed = v; })
        .Event("OnAdvancedHeaderDraw", static_cast<TacHeaderPaintEvent TFakeTree::*>(&TFakeTree::onPaint))
        .Event("OnHeaderDrawQueryElements", static_cast<TacHeaderQueryEvent TFakeTree::*>(&TFakeTree::onQuery));
    // Neither PaintInfoColumn, Themed nor a query event is published, so this tree covers the
    // partly matching case.
    TPublished<TItemsOnlyTree>()
        .Object("Header", [](TItemsOnlyTree& t) { return &t.header; })
        .Object("VETColors", [](TItemsOnlyTree& t) { return &t.vet; })
        .Event("OnAdvancedHeaderDraw", &TItemsOnlyTree::onPaint);
    return true;
  }();
  (void)done;
}

// ---- the record -------------------------------------------------------------------------------------

TEST(VirtualTreeRecordTest, TheOffsetsFollowThePointerSize) {
  using namespace header_paint_record;
  // With 8-byte pointers the arrow position lies at 2 * 8 + 47 = 63 and the size is 67; with
  // 4-byte pointers they are 55 and 59. The last field takes the final four bytes, with no padding
  // after it.
  const std::size_t p = sizeof(void*);
  const std::pair<std::size_t, std::size_t> offsets[] = {
      {kColumn, p}, {kPaintRect, 2 * p}, {kTextRect, 2 * p + 16}, {kHot, 2 * p + 32},
      {kPressed, 2 * p + 33}, {kShowSortArrow, 2 * p + 36}, {kSortArrowX, 2 * p + 47}, {kSize, 2 * p + 51},
  };
  for (const auto& [offset, expected] : offsets) EXPECT_EQ(offset, expected);
}

TEST(VirtualTreeRecordTest, ARecordReadsBackWithItsUnalignedArrowPosition) {
  // Plain objects will do, since the record carries just their addresses.
  TObject canvas, column;
  TacHeaderPaintInfo written;
  written.Canvas = &canvas;
  written.Column = &column;
  written.PaintRect = {-3, 2, 120, 24};
  written.TextRect = {4, 5, 100, 20};
  written.Hot = true;
  written.ShowSortArrow = true;
  written.SortArrowX = -70000;  // a position wider than 16 bits, and negative
  const TacHeaderPaintRecord record = PackHeaderPaintRecord(written);
  // Guards the test itself: at an aligned offset the round trip would no longer prove that an
  // unaligned position is read correctly.
  EXPECT_NE(header_paint_record::kSortArrowX % 4, 0u) << "the position is unaligned";
  const TacHeaderPaintInfo read = ReadHeaderPaintRecord(record.data());
  EXPECT_EQ(read.Canvas, &canvas);
  EXPECT_EQ(read.Column, &column);
  EXPECT_EQ(read.PaintRect, written.PaintRect);
  EXPECT_EQ(read.TextRect, written.TextRect);
  EXPECT_TRUE(read.Hot);
  EXPECT_FALSE(read.Pressed);
  EXPECT_TRUE(read.ShowSortArrow);
  EXPECT_EQ(read.SortArrowX, -70000);
  // A null record reads as an empty one and is not dereferenced.
  EXPECT_EQ(ReadHeaderPaintRecord(nullptr).Column, nullptr);
}

TEST(VirtualTreeRecordTest, StatesAndCaptionFlags) {
  // Pressed wins over hot: with both set the state is 2, the same as for pressed alone.
  struct Case {
    bool hot, pressed;
    Integer state;
  } states[] = {{false, false, 0}, {true, false, 1}, {false, true, 2}, {true, true, 2}};
  for (const Case& c : states) {
    TacHeaderPaintInfo info;
    info.Hot = c.hot;
    info.Pressed = c.pressed;
    EXPECT_EQ(HeaderElementState(info), c.state) << c.hot << c.pressed;
  }
  // Without the first argument there are no flags at all, whatever the wrapping. With it
  // DT_END_ELLIPSIS (0x8000) and DT_VCENTER (0x4) are set, plus DT_WORDBREAK (0x10) when wrapping
  // or DT_SINGLELINE (0x20) when not.
  EXPECT_EQ(HeaderCaptionFlags(false, true), 0u);
  EXPECT_EQ(HeaderCaptionFlags(true, true), 0x8014u);   // centred vertically, ellipsis, word breaks
  EXPECT_EQ(HeaderCaptionFlags(true, false), 0x8024u);  // centred vertically, ellipsis, one line
}

// ---- properties ---------------------------------------------------------------------------------------

class VirtualTreeLookTest : public ::testing::Test {
 protected:
  void SetUp() override { Publish(); }
  // Builds a new event at each call; two of them compare equal because they name the same object
  // and method.
  TacHeaderPaintEvent PaintEvent() { return {&listener_, &TListener::Paint}; }
  TacHeaderQueryEvent QueryEvent() { return {&listener_, &TListener::Query}; }
  // Two objects of one type, so an event of the application differs from the handler's by its
  // object alone.
  TListener listener_, application_;
};

TEST_F(VirtualTreeLookTest, TheEventsAreInstalledOnlyWhereUnassignedAndOnlyTheirOwnCleared) {
  {
    SCOPED_TRACE("both unassigned");
    TFakeTree tree;
    const TacInstalledHeaderEvents installed = InstallHeaderEvents(&tree, PaintEvent(), QueryEvent());
    EXPECT_TRUE(installed.Paint && installed.Query);
    EXPECT_TRUE(tree.onPaint == PaintEvent());
    EXPECT_TRUE(tree.onQuery == QueryEvent());
    EXPECT_TRUE(tree.header.options.Contains(hoOwnerDraw));
    EXPECT_TRUE(tree.header.options.Contains(hoHotTrack));
    // A second installation finds both events assigned and reports that it installed nothing, even
    // though they are the handler's own. The first result is therefore the one to keep for
    // clearing.
    const TacInstalledHeaderEvents again = InstallHeaderEvents(&tree, PaintEvent(), QueryEvent());
    EXPECT_FALSE(again.Paint || again.Query);
    ClearHeaderEvents(&tree, installed);
    EXPECT_FALSE(tree.onPaint.Assigned() || tree.onQuery.Assigned());
  }
  {
    SCOPED_TRACE("the application paints its header");
    TFakeTree tree;
    tree.onPaint = TacHeaderPaintEvent(&application_, &TListener::Paint);
    const TacInstalledHeaderEvents installed = InstallHeaderEvents(&tree, PaintEvent(), QueryEvent());
    EXPECT_FALSE(installed.Paint || installed.Query);
    EXPECT_FALSE(tree.onQuery.Assigned());
    // With the paint event taken, the header is not made owner-drawn on the handler's behalf
    // either.
    EXPECT_FALSE(tree.header.options.Contains(hoOwnerDraw));
    ClearHeaderEvents(&tree, installed);
    EXPECT_TRUE(tree.onPaint == TacHeaderPaintEvent(&application_, &TListener::Paint)) << "kept past the skin";
  }
  {
    SCOPED_TRACE("the application answers the query");
    TFakeTree tree;
    tree.onQuery = TacHeaderQueryEvent(&application_, &TListener::Query);
    // The two events are judged separately here: a query taken by the application does not stop
    // the paint event from being installed, whereas a taken paint event stops both.
    const TacInstalledHeaderEvents installed = InstallHeaderEvents(&tree, PaintEvent(), QueryEvent());
    EXPECT_TRUE(installed.Paint);
    EXPECT_FALSE(installed.Query);
    ClearHeaderEvents(&tree, installed);
    EXPECT_FALSE(tree.onPaint.Assigned());
    EXPECT_TRUE(tree.onQuery == TacHeaderQueryEvent(&application_, &TListener::Query));
  }
  {
    SCOPED_TRACE("a paint event of another type, and no query");
    TItemsOnlyTree tree;
    // The published paint event has the wrong type, so neither it nor the owner-draw option is
    // touched.
    const TacInstalledHeaderEvents installed = InstallHeaderEvents(&tree, PaintEvent(), QueryEvent());
    EXPECT_FALSE(installed.Paint || installed.Query);
    EXPECT_FALSE(tree.onPaint.Assigned());
    EXPECT_FALSE(tree.header.options.Contains(hoOwnerDraw));
  }
  {
    SCOPED_TRACE("nothing published");
    TUnpublishedTree tree;
    EXPECT_FALSE(InstallHeaderEvents(&tree, PaintEvent(), QueryEvent()).Paint);
    // Claims both events as installed on a tree where neither can be found; the call has to cope
    // with that, as the installation copes with a null tree.
    ClearHeaderEvents(&tree, {true, true});
    EXPECT_FALSE(InstallHeaderEvents(nullptr, PaintEvent(), QueryEvent()).Paint);
  }
}

TEST_F(VirtualTreeLookTest, ATreeGetsTheSkinsColoursAndItsOwnLookBack) {
  TFakeTree tree;
  tree.header.options.Include(hoOwnerDraw);  // the application's own choice
  TacVirtualTreeSavedLook saved;
  // Saving must come before Apply and before the events are installed, or the skin's values would
  // be remembered as the tree's own.
  saved.Save(&tree);
  EXPECT_TRUE(saved.HeaderOwnerDraw);
  // Four distinct values, so the checks below show where each one goes: item texts, information
  // column, header, header font.
  const TacVirtualTreeSkinColours skin{0xA00001, 0xA00002, 0xA00003, 0xA00004};
  EXPECT_TRUE(TacVirtualTreeSavedLook::Apply(&tree, skin));
  EXPECT_EQ(tree.vet.compressed, 0xA00001);
  EXPECT_EQ(tree.vet.file, 0xA00001);
  EXPECT_EQ(tree.vet.folder, 0xA00001);
  EXPECT_EQ(tree.info.color, 0xA00002);
  EXPECT_EQ(tree.info.style, 1);
  EXPECT_EQ(tree.header.color, 0xA00003);
  EXPECT_EQ(tree.header.font.color, 0xA00004);
  EXPECT_EQ(tree.themed, 0);

  // Puts the events in between saving and restoring, as in real use, so the restore has to cope
  // with an option that the installation also sets.
  InstallHeaderEvents(&tree, PaintEvent(), QueryEvent());
  saved.Restore(&tree);
  EXPECT_EQ(tree.vet.compressed, 0xFF0000);
  EXPECT_EQ(tree.vet.file, clWindowText);  // a system colour stays symbolic
  EXPECT_EQ(tree.vet.folder, 0x008000);
  // The option was on before the skin came, so the restore keeps it on.
  EXPECT_TRUE(tree.header.options.Contains(hoOwnerDraw));
  EXPECT_EQ(tree.info.color, 0x00C0C0);
  EXPECT_EQ(tree.info.style, 0);
  EXPECT_EQ(tree.header.color, 0x0000C0);
  EXPECT_EQ(tree.header.font.color, clBtnText);
  EXPECT_EQ(tree.themed, 1);

  // A header that was not owner-drawn loses what the events put in.
  TFakeTree plain;
  // The opposite case: hoOwnerDraw is off when saved, the installation switches it on, and the
  // restore takes it off again without disturbing hoVisible.
  TacVirtualTreeSavedLook plainSaved;
  plainSaved.Save(&plain);
  InstallHeaderEvents(&plain, PaintEvent(), QueryEvent());
  ASSERT_TRUE(plain.header.options.Contains(hoOwnerDraw));
  plainSaved.Restore(&plain);
  EXPECT_FALSE(plain.header.options.Contains(hoOwnerDraw));
  EXPECT_TRUE(plain.header.options.Contains(hoVisible));
}

TEST_F(VirtualTreeLookTest, ATreeWithoutAnInformationColumnKeepsItsHeaderAndThemedLook) {
  TItemsOnlyTree tree;
  TacVirtualTreeSavedLook saved;
  saved.Save(&tree);
  // False does not mean that nothing was changed: the item colours are already set by then. The
  // header is left as it was although it is published, because the information column is missing.
  EXPECT_FALSE(TacVirtualTreeSavedLook::Apply(&tree, {0xA00001, 0xA00002, 0xA00003, 0xA00004}));
  EXPECT_EQ(tree.vet.file, 0xA00001);
  EXPECT_EQ(tree.header.color, 0x0000C0);
  EXPECT_EQ(tree.header.font.color, clBtnText);
  saved.Restore(&tree);
  EXPECT_EQ(tree.vet.file, clWindowText);
}

TEST_F(VirtualTreeLookTest, ATreeThatPublishesNothingIsLeftAlone) {
  TUnpublishedTree tree;
  TacVirtualTreeSavedLook saved;
  saved.Save(&tree);
  // With nothing to find by name, saving, applying and restoring must all pass without changing a
  // field.
  EXPECT_FALSE(TacVirtualTreeSavedLook::Apply(&tree, {0xA00001, 0xA00002, 0xA00003, 0xA00004}));
  saved.Restore(&tree);
  EXPECT_EQ(tree.vet.file, clWindowText);
  EXPECT_EQ(tree.info.color, 0x00C0C0);
  EXPECT_EQ(tree.header.color, 0x0000C0);
  EXPECT_EQ(tree.themed, 1);
  // A header that is not published counts as height 0, so a caller can add the result without
  // asking first.
  EXPECT_EQ(VisibleHeaderHeight(&tree), 0);
  EXPECT_EQ(TreeHeader(&tree), nullptr);
  TacVirtualTreeSavedLook::Apply(nullptr, {});  // no tree at all
}

TEST_F(VirtualTreeLookTest, TheHeaderHeightCountsOnlyWhileTheHeaderIsVisible) {
  TFakeTree tree;
  EXPECT_EQ(VisibleHeaderHeight(&tree), 22);
  tree.header.options.Exclude(hoVisible);
  // The published Height is still 22 here; the 0 comes from hoVisible being off.
  EXPECT_EQ(VisibleHeaderHeight(&tree), 0);
  TFakeColumn column;
  EXPECT_EQ(ColumnCaption(&column), "Name");
  EXPECT_FALSE(ColumnWrapsCaption(&column));
  column.options.Include(coWrapCaption);
  EXPECT_TRUE(ColumnWrapsCaption(&column));
  // The tree publishes no Text, so the caption comes back empty instead of failing.
  EXPECT_EQ(ColumnCaption(&tree), "");
  // Set on the header but asked for through the tree, which shows that the function finds the
  // header itself. A null tree gives 0.
  tree.header.sortDirection = 1;
  EXPECT_EQ(HeaderSortDirection(&tree), 1);
  EXPECT_EQ(HeaderSortDirection(nullptr), 0);
}

}  // namespace virtual_tree_look_test
}  // namespace tervane::test
