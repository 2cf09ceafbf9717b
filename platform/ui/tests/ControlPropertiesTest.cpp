// The library's own classes answer by name for the properties the skinning code reads and sets
// ("Color", "Font" and its "Color", sizes, anchors, a bitmap button's glyph and layout...), their
// ancestors' included, and a property they lack is absent, never an error when asked for first.

#include <gtest/gtest.h>

#include "platform/classes/PublishedProperties.h"
#include "platform/ui/controls/BitBtn.h"
#include "platform/ui/controls/Edit.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/Panel.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "platform/ui/windows/Frame.h"

namespace tervane::test {
namespace {

// One form with one control of each kind the tests ask about. The form is never shown here, so
// properties are read and set on controls that haven't been put on screen.
class ControlPropertiesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form_ = NewForm<TForm>(nullptr);
    form_->SetBounds(100, 100, 400, 300);
    edit_ = new TEdit(form_);
    edit_->SetParent(form_);
    button_ = new TBitBtn(form_);
    button_->SetParent(form_);
    panel_ = new TPanel(form_);
    panel_->SetParent(form_);
    label_ = new TLabel(form_);
    label_->SetParent(form_);
    frame_ = new TFrame(form_);
    frame_->SetParent(form_);
  }
  // The form owns the controls made in SetUp, so they are freed with it and need no delete of
  // their own.
  void TearDown() override { FreeComponent(form_); }

  TForm* form_ = nullptr;
  TEdit* edit_ = nullptr;
  TBitBtn* button_ = nullptr;
  TPanel* panel_ = nullptr;
  TLabel* label_ = nullptr;
  TFrame* frame_ = nullptr;
};

TEST_F(ControlPropertiesTest, OrdinalPropertiesReadAndSetByNameReachTheControls) {
  // One property set by name. The typed getter in `read` is the independent witness: without it, a
  // by-name setter and getter that agreed only with each other would pass.
  struct TCase {
    TControl* control;
    const char* name;
    Integer value;
    std::function<Integer()> read;  // the value as the control has it
  };
  // Flags and enumerations travel as ordinals, so Transparent 0 means false and Layout carries the
  // number of blGlyphTop. The Integer{...} around a getter widens its bool or enumeration for the
  // comparison.
  const TCase cases[] = {
      {edit_, "Color", RGBColor(10, 20, 30), [&] { return edit_->Color(); }},
      {panel_, "Width", 123, [&] { return panel_->Width(); }},
      {label_, "Transparent", 0, [&] { return Integer{label_->Transparent()}; }},
      {edit_, "ReadOnly", 1, [&] { return Integer{edit_->ReadOnly()}; }},
      {edit_, "TabStop", 0, [&] { return Integer{edit_->TabStop()}; }},
      {button_, "Default", 1, [&] { return Integer{button_->Default()}; }},
      {button_, "Layout", blGlyphTop, [&] { return Integer{button_->Layout()}; }},
      {button_, "Margin", 3, [&] { return button_->Margin(); }},
      {button_, "Spacing", 7, [&] { return button_->Spacing(); }},
      {button_, "DragKind", dkDock, [&] { return Integer{button_->DragKind()}; }},
      {panel_, "BevelOuter", bvLowered, [&] { return Integer{panel_->BevelOuter()}; }},
      {panel_, "BorderWidth", 4, [&] { return panel_->BorderWidth(); }},
      {form_, "BorderWidth", 6, [&] { return form_->BorderWidth(); }},
      {form_, "BorderStyle", bsDialog, [&] { return Integer{form_->BorderStyle()}; }},
      {form_, "AlphaBlendValue", 200, [&] { return Integer{form_->AlphaBlendValue()}; }},
      {frame_, "AutoScroll", 1, [&] { return Integer{frame_->AutoScroll()}; }},
  };
  for (const TCase& c : cases) {
    // Checked with ASSERT because asking for an ordinal property the class lacks throws; the
    // message names the class and the property.
    ASSERT_TRUE(IsPublishedProp(c.control, c.name)) << c.control->ClassName() << "." << c.name;
    SetOrdProp(*c.control, c.name, c.value);
    EXPECT_EQ(c.read(), c.value) << c.control->ClassName() << "." << c.name;
    EXPECT_EQ(GetOrdProp(*c.control, c.name), c.value) << c.control->ClassName() << "." << c.name;
  }
}

TEST_F(ControlPropertiesTest, ObjectsSetsAndStringsByName) {
  // The font and its colour, as the skinning code sets a control's text colour.
  auto* font = dynamic_cast<TFont*>(GetObjectProp(*edit_, "Font"));
  // The same pointer, not an equal font: changes made through it must reach the edit. ASSERT also
  // stops the test before a null from a failed cast is used below.
  ASSERT_EQ(font, edit_->Font());
  SetOrdProp(*font, "Color", RGBColor(0, 0, 255));
  EXPECT_EQ(edit_->Font()->Color(), RGBColor(0, 0, 255));
  // Changing the font's colour by name also makes the edit stop following its parent's font,
  // though ParentFont itself was not touched.
  EXPECT_FALSE(edit_->ParentFont());
  // A set is written as its member names joined by commas without blanks, and the empty set as an
  // empty string.
  EXPECT_EQ(GetSetProp(*font, "Style"), "");
  SetSetProp(*font, "Style", "fsBold,fsUnderline");
  EXPECT_TRUE(edit_->Font()->Style().Contains(fsUnderline));

  EXPECT_EQ(GetObjectProp(*button_, "Glyph"), button_->Glyph());
  // A property that exists but holds no object answers null; it isn't treated as absent.
  EXPECT_EQ(GetObjectProp(*panel_, "PopupMenu"), nullptr);

  auto* limits = dynamic_cast<TSizeConstraints*>(GetObjectProp(*form_, "Constraints"));
  ASSERT_EQ(limits, form_->Constraints());
  // The form was made 400 wide in SetUp, so the new limit has to shrink it to 300 at once.
  SetOrdProp(*limits, "MaxWidth", 300);
  EXPECT_EQ(form_->Width(), 300) << "set by name, the limit applies like any other";

  EXPECT_EQ(GetSetProp(*panel_, "Anchors"), "akLeft,akTop");
  // Setting a set replaces it whole: akTop was there before and is gone afterwards, as it isn't in
  // the new text.
  SetSetProp(*panel_, "Anchors", "akLeft,akRight");
  EXPECT_EQ(panel_->Anchors(), (TAnchors{akLeft, akRight}));
  SetSetProp(*form_, "BorderIcons", "biSystemMenu");
  EXPECT_EQ(form_->BorderIcons(), TBorderIcons{biSystemMenu});

  SetStrProp(*button_, "Caption", "Go");
  EXPECT_EQ(button_->Caption(), "Go") << "an ancestor's property (TButton) serves the bitmap button";
  // The caption must reach the window too, not only the property.
  EXPECT_EQ(WindowText(button_->Handle()), "Go");
  SetStrProp(*edit_, "Text", "typed");
  EXPECT_EQ(GetStrProp(*edit_, "Text"), "typed");
  EXPECT_EQ(GetStrProp(*panel_, "Name"), "");

  TEventCounter counter;
  EXPECT_FALSE(IsEventAssigned(*button_, "OnClick"));
  SetEventProp(*button_, "OnClick", TNotifyEvent(&counter, &TEventCounter::Count));
  button_->Click();
  EXPECT_EQ(counter.count, 1);
  // Spelled in lower case on purpose: the name still finds OnClick, so property names are matched
  // without regard to case.
  ClearEventProp(*button_, "onclick");
  EXPECT_FALSE(button_->OnClick.Assigned());
}

// "Glyph" is in the list although the bitmap button publishes it: a property of one class must not
// show up on another.
TEST_F(ControlPropertiesTest, PropertiesAControlLacksAreAbsent) {
  // The skinning code asks before it reads: none of these is the library's.
  for (const char* name : {"FocusColor", "SkinData", "DataSource", "Glyph"})
    EXPECT_FALSE(IsPublishedProp(edit_, name)) << name;
  EXPECT_FALSE(IsPublishedProp(label_, "TabStop")) << "a graphic control has no tab stop";
  // An edit's text goes by "Text"; "Caption" belongs to controls such as the label.
  EXPECT_FALSE(IsPublishedProp(edit_, "Caption"));
  EXPECT_TRUE(IsPublishedProp(label_, "Caption"));
  // Two ways to fail with the same exception: the first name isn't published at all, the second is
  // published but holds an object where an ordinal was asked for.
  EXPECT_THROW(GetOrdProp(*edit_, "FocusColor"), EPropertyError);
  EXPECT_THROW(SetOrdProp(*edit_, "Font", 1), EPropertyError) << "an object is not an ordinal";
}

}  // namespace
}  // namespace tervane::test
