// Properties read and set by name: a class that publishes them answers for itself and its
// descendants, every other class answers "absent", and each kind converts as the registry says.

#include "platform/classes/PublishedProperties.h"

#include <gtest/gtest.h>

namespace tervane {
namespace {

// The position of an element decides its bit in a set: hoVisible is 1, hoOwnerDraw 2 and hoDrag 4.
// The names registered in SetUpTestSuite must keep this order, or text and bits would no longer
// agree.
enum THeaderOption { hoVisible, hoOwnerDraw, hoDrag };
using THeaderOptions = TFlags<THeaderOption>;
enum TTreeStyle { tsPlain, tsLines, tsButtons };

class THeader : public TObject {
  TERVANE_CLASS(THeader, TObject)
 public:
  THeaderOptions Options() const { return options_; }
  void SetOptions(THeaderOptions options) { options_ = options; }
  // Has no setter, so it is published read-only.
  Integer Height() const { return 17; }

 private:
  THeaderOptions options_{hoVisible};
};

using TDrawEvent = TDelegate<void(TObject* sender, Integer element)>;

// Offers a property of each kind the registry is asked for here except a set, which its header
// supplies.
class TTree : public TObject {
  TERVANE_CLASS(TTree, TObject)
 public:
  bool Themed() const { return themed_; }
  void SetThemed(bool value) { themed_ = value; }
  TTreeStyle Style() const { return style_; }
  void SetStyle(TTreeStyle style) { style_ = style; }
  Integer FocusColor() const { return focusColor_; }
  void SetFocusColor(Integer color) { focusColor_ = color; }
  // Points at a member, so the header lives exactly as long as its tree, and a change made through
  // the pointer changes the tree's own header.
  THeader* Header() { return &header_; }
  const AnsiString& Text() const { return text_; }
  void SetText(const AnsiString& text) { text_ = text; }

  // Events are public fields because they are published by member pointer, without a getter or
  // setter.
  TDrawEvent OnAdvancedHeaderDraw;
  TNotifyEvent OnChange;

 private:
  bool themed_ = true;
  TTreeStyle style_ = tsLines;
  Integer focusColor_ = 0x00FF0000;
  THeader header_;
  AnsiString text_ = "tree";
};

// A descendant that publishes nothing of its own but "Style" again, read-only.
class TFancyTree : public TTree {
  TERVANE_CLASS(TFancyTree, TTree)
};

// A class that publishes nothing.
class TUnregistered : public TObject {
  TERVANE_CLASS(TUnregistered, TObject)
 public:
  // Shares its name with a property of TTree, yet stays absent by name: registration decides, not
  // the presence of a getter.
  Integer FocusColor() const { return 1; }
};

class TPainter : public TObject {
 public:
  void Paint(TObject*, Integer element) { painted = element; }
  // Takes no element, so it fits TNotifyEvent but not TDrawEvent; the event test uses it as the
  // wrong type.
  void Changed(TObject*) {}
  // Starts at -1, so a handler that was not called cannot be taken for one that got an element.
  Integer painted = -1;
};

class PublishedPropertiesTest : public ::testing::Test {
 protected:
  // Runs once, before the first test of the suite. What is published belongs to the class, while
  // the objects below are made anew for each test and so start with their default values.
  static void SetUpTestSuite() {
    TPublished<THeader>()
        .Set("Options", {"hoVisible", "hoOwnerDraw", "hoDrag"}, &THeader::Options, &THeader::SetOptions)
        .Ordinal("Height", &THeader::Height);
    TPublished<TTree>()
        .Ordinal("Themed", &TTree::Themed, &TTree::SetThemed)
        .Ordinal("Style", &TTree::Style, &TTree::SetStyle)
        .Ordinal("FocusColor", &TTree::FocusColor, &TTree::SetFocusColor)
        .Object("Header", &TTree::Header)
        .String("Text", &TTree::Text, &TTree::SetText)
        .Event("OnAdvancedHeaderDraw", &TTree::OnAdvancedHeaderDraw)
        .Event("OnChange", &TTree::OnChange);
    // Without a setter this entry is read-only, although the ancestor's "Style" can be written.
    TPublished<TFancyTree>().Ordinal("Style", [](TFancyTree& tree) { return tree.Style(); });
  }

  TTree tree_;
  TFancyTree fancy_;
  TUnregistered plain_;
  TPainter painter_;
};

// Queries answer quietly with false, nullptr or an empty list, even for a null object. Reading or
// writing a value that is absent throws instead.
TEST_F(PublishedPropertiesTest, AClassThatPublishesNothingAnswersAbsent) {
  EXPECT_FALSE(IsPublishedProp(&plain_, "FocusColor"));
  EXPECT_EQ(GetPropInfo(&plain_, "FocusColor"), nullptr);
  EXPECT_FALSE(IsPublishedProp(nullptr, "FocusColor"));
  EXPECT_TRUE(GetPropList(TUnregistered::StaticClass()).empty());
  EXPECT_THROW(GetOrdProp(plain_, "FocusColor"), EPropertyError);
  EXPECT_THROW(SetOrdProp(plain_, "FocusColor", 3), EPropertyError);
  // A publishing class answers absent for a name it does not publish.
  EXPECT_FALSE(IsPublishedProp(&tree_, "VETColors"));
}

TEST_F(PublishedPropertiesTest, OrdinalsReadAndSetByNameInAnyCase) {
  EXPECT_TRUE(IsPublishedProp(&tree_, "focuscolor"));
  EXPECT_EQ(GetOrdProp(tree_, "FocusColor"), 0x00FF0000);
  // The value has its top bit set and is negative as an Integer; all 32 bits must survive the
  // round trip.
  SetOrdProp(tree_, "FOCUSCOLOR", static_cast<Integer>(0xFF00000F));
  EXPECT_EQ(tree_.FocusColor(), static_cast<Integer>(0xFF00000F));

  // Booleans travel as ordinals, 1 for true and 0 for false.
  EXPECT_EQ(GetOrdProp(tree_, "Themed"), 1);
  SetOrdProp(tree_, "Themed", 0);
  EXPECT_FALSE(tree_.Themed());
  SetOrdProp(tree_, "Style", tsButtons);
  EXPECT_EQ(tree_.Style(), tsButtons);
  EXPECT_EQ(GetOrdProp(tree_, "Style"), 2);
}

TEST_F(PublishedPropertiesTest, DescendantsInheritAndMayPublishANameAgain) {
  EXPECT_TRUE(IsPublishedProp(&fancy_, "FocusColor"));
  SetOrdProp(fancy_, "FocusColor", 5);
  EXPECT_EQ(fancy_.FocusColor(), 5);
  // Its own "Style" is read-only and hides the ancestor's.
  EXPECT_EQ(GetOrdProp(fancy_, "Style"), tsLines);
  EXPECT_FALSE(GetPropInfo(&fancy_, "Style")->Writable());
  // The search stops at the descendant's own entry and does not fall back to the ancestor's
  // setter.
  EXPECT_THROW(SetOrdProp(fancy_, "Style", tsPlain), EPropertyError);
  EXPECT_EQ(fancy_.Style(), tsLines);
  const auto list = GetPropList(TFancyTree::StaticClass());
  // TTree publishes five properties and two events. The second "Style" replaces the inherited one;
  // were both listed, the count would be 8.
  EXPECT_EQ(list.size(), 7u);
  EXPECT_EQ(std::count_if(list.begin(), list.end(), [](const TPropertyInfo* p) { return p->Name() == "Style"; }), 1);
}

TEST_F(PublishedPropertiesTest, SetsAsBitsAndAsElementNames) {
  // The property hands back a general object, so the caller must know its class before casting.
  THeader& header = *static_cast<THeader*>(GetObjectProp(tree_, "Header"));
  EXPECT_EQ(&header, tree_.Header());
  EXPECT_EQ(GetSetProp(header, "Options"), "hoVisible");
  EXPECT_EQ(GetOrdProp(header, "Options"), 1);

  struct Case {
    const char* text;
    Integer bits;
    const char* readBack;
  };
  // Brackets, blanks and letter case are free on input, but the names read back come in enum order
  // without brackets. "[hoDrag, hovisible]" sets 4 and 1, so the bits are 5 and the text is
  // "hoVisible,hoDrag".
  for (const Case& c : {Case{"hoVisible,hoOwnerDraw", 3, "hoVisible,hoOwnerDraw"},
                        Case{"[hoDrag, hovisible]", 5, "hoVisible,hoDrag"}, Case{"", 0, ""}, Case{"[]", 0, ""}}) {
    SetSetProp(header, "Options", c.text);
    EXPECT_EQ(GetOrdProp(header, "Options"), c.bits) << c.text;
    EXPECT_EQ(GetSetProp(header, "Options"), c.readBack) << c.text;
  }
  SetOrdProp(header, "Options", 2);
  EXPECT_TRUE(header.Options() == THeaderOptions(hoOwnerDraw));
  // One unknown name refuses the whole text: hoVisible, though valid and first, is not applied.
  EXPECT_THROW(SetSetProp(header, "Options", "hoVisible,hoSortable"), EPropertyError);
  EXPECT_TRUE(header.Options() == THeaderOptions(hoOwnerDraw));  // unchanged by the failed set
  EXPECT_THROW(GetSetProp(header, "Height"), EPropertyError);
  EXPECT_THROW(SetOrdProp(header, "Height", 3), EPropertyError);
}

TEST_F(PublishedPropertiesTest, StringsAndObjects) {
  EXPECT_EQ(GetStrProp(tree_, "Text"), "tree");
  SetStrProp(tree_, "text", "나무");
  EXPECT_EQ(tree_.Text(), "나무");
  // Asking for a property as the wrong kind throws; Themed is not turned into text.
  EXPECT_THROW(GetStrProp(tree_, "Themed"), EPropertyError);
  EXPECT_THROW(GetObjectProp(tree_, "Text"), EPropertyError);
  EXPECT_EQ(GetPropInfo(&tree_, "Header")->Kind(), pkObject);
}

TEST_F(PublishedPropertiesTest, EventsAreTestedClearedAndSetWithTheirOwnType) {
  EXPECT_FALSE(IsEventAssigned(tree_, "OnAdvancedHeaderDraw"));
  SetEventProp(tree_, "OnAdvancedHeaderDraw", TDrawEvent(&painter_, &TPainter::Paint));
  EXPECT_TRUE(IsEventAssigned(tree_, "OnAdvancedHeaderDraw"));
  tree_.OnAdvancedHeaderDraw(&tree_, 4);
  EXPECT_EQ(painter_.painted, 4);
  // Delegates compare equal when they bind the same object and the same method.
  EXPECT_TRUE(tree_.OnAdvancedHeaderDraw == TDrawEvent(&painter_, &TPainter::Paint));

  // A delegate of another type is refused and leaves the event as it was.
  EXPECT_THROW(SetEventProp(tree_, "OnAdvancedHeaderDraw", TNotifyEvent(&painter_, &TPainter::Changed)),
               EPropertyError);
  EXPECT_TRUE(IsEventAssigned(tree_, "OnAdvancedHeaderDraw"));
  ClearEventProp(tree_, "OnAdvancedHeaderDraw");
  EXPECT_FALSE(tree_.OnAdvancedHeaderDraw.Assigned());
  // For a property that is no event the question itself is an error, not a plain false.
  EXPECT_THROW(IsEventAssigned(tree_, "Themed"), EPropertyError);
}

}  // namespace
}  // namespace tervane
