/*
 * Builds the logon form that the layout, painting and keyboard tests drive, and holds the table of
 * bounds those tests compare it with. The constructor creates the controls through a few local
 * helpers, hands them to one loader and attaches the event handlers. From then on the handlers
 * write to the form's public records: focus changes go into FocusLog, Enter in the password edit
 * into LoginRuns, clicks on BBOK into LoginClicks. The tests send real input and read these
 * records back.
 */
#include "platform/ui/tests/LogonTestForm.h"

namespace tervane::test {

// The constructor repeats these numbers by hand, so a moved control must be changed in both
// places. Rect takes edges and Bounds takes a size: Edit1 runs from x 111 to 314. A null class
// name marks a control without a window of its own, for which the test skips the window checks.
const std::vector<TExpectedBounds> kLogonLayout = {
    {"Panel1", "TPanel", Rect(0, 0, 340, 184)},          {"Panel2", "TPanel", Bounds(25, 16, 80, 22)},
    {"Panel3", "TPanel", Bounds(25, 41, 80, 22)},        {"Panel5", "TPanel", Bounds(25, 66, 80, 22)},
    {"EdtLoginName", "TEdit", Bounds(111, 16, 149, 21)}, {"Edit1", "TEdit", Bounds(111, 16, 203, 21)},
    {"CmbName", "TComboBox", Bounds(111, 41, 203, 21)},  {"EdtPass", "TEdit", Bounds(111, 66, 203, 21)},
    {"Panel6", "TPanel", Bounds(89, 96, 107, 41)},       {"BBOK", nullptr, Bounds(1, 1, 104, 40)},
    {"Panel7", "TPanel", Bounds(206, 96, 107, 41)},      {"BBCancel", nullptr, Bounds(1, 1, 104, 40)},
    {"Label1", nullptr, Bounds(62, 150, 212, 16)},
};

// The square keeps a border of 3 pixels, so size must be above 6 to show one: at 20 it covers 3 to
// 17, which is 14 by 14.
void MakeGlyph(TBitmap& glyph, Integer size, TColor color) {
  glyph.SetPixelFormat(pf24bit);
  glyph.SetSize(size, size);
  TCanvas& canvas = *glyph.Canvas();
  canvas.Brush()->SetColor(clFuchsia);
  canvas.FillRect(Rect(0, 0, size, size));
  canvas.Brush()->SetColor(color);
  canvas.FillRect(Rect(3, 3, size - 3, size - 3));
}

TLogonTestForm::TLogonTestForm(TComponent* owner) : TForm(owner) {
  TComponentLoader loader;
  // The form goes in before its controls, and Finish comes after the last property is set.
  loader.Add(this);
  SetName("frmLocalLogOn");
  SetCaption(text::kCaption);
  SetHint(text::kHint);
  SetBorderStyle(bsSingle);
  SetBorderIcons({biSystemMenu, biMinimize});
  SetFormStyle(fsStayOnTop);
  SetPosition(poScreenCenter);
  SetScaled(false);
  SetColor(clBtnFace);
  Font()->SetName(text::kFixedFont);
  Font()->SetCharset(HANGEUL_CHARSET);
  Font()->SetHeight(-13);
  SetClientWidth(340);
  SetClientHeight(184);

  auto panel = [&](TPanel*& field, const char* name, TWinControl* parent, TRect bounds, TColor color,
                   const char* caption, Integer tabOrder) {
    field = loader.Add(new TPanel(this));
    // The tests look controls up by this name with FindComponent, so it must match the name in
    // kLogonLayout.
    field->SetName(name);
    field->SetBounds(bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
    field->SetColor(color);
    field->SetCaption(caption);
    // Places are given out of creation order: Panel2 is Panel1's first child but asks for 3.
    // Panel1's children together use 0 to 8, once each.
    field->SetTabOrder(tabOrder);
    field->SetParent(parent);
  };
  panel(Panel1, "Panel1", this, Rect(0, 0, 340, 184), 13434053, "", 0);
  Panel1->SetAlign(alClient);
  Panel1->SetBevelInner(bvRaised);
  Panel1->SetBevelOuter(bvLowered);
  panel(Panel2, "Panel2", Panel1, Bounds(25, 16, 80, 22), 13225610, text::kDbPath, 3);
  panel(Panel3, "Panel3", Panel1, Bounds(25, 41, 80, 22), 13225610, text::kShopId, 4);
  panel(Panel5, "Panel5", Panel1, Bounds(25, 66, 80, 22), 13225610, text::kPassword, 5);

  auto edit = [&](TEdit*& field, const char* name, TRect bounds, TColor color, Integer tabOrder) {
    field = loader.Add(new TEdit(this));
    field->SetName(name);
    field->SetBounds(bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
    field->SetColor(color);
    field->SetTabOrder(tabOrder);
    field->SetParent(Panel1);
    field->OnEnter = TNotifyEvent(this, &TLogonTestForm::ControlEnter);
    field->OnExit = TNotifyEvent(this, &TLogonTestForm::ControlExit);
  };
  edit(EdtLoginName, "EdtLoginName", Bounds(111, 16, 149, 21), clWhite, 0);
  EdtLoginName->OnKeyPress = TKeyPressEvent(this, &TLogonTestForm::EnterMovesOn);
  // Lies over EdtLoginName, which starts at the same corner but ends at x 260. The test expects it
  // directly above that edit in the window order.
  edit(Edit1, "Edit1", Bounds(111, 16, 203, 21), 13565951, 8);
  Edit1->SetEnabled(false);
  Edit1->SetText("C:\\TERVANE");

  CmbName = loader.Add(new TComboBox(this));
  CmbName->SetName("CmbName");
  CmbName->SetBounds(111, 41, 203, 21);
  CmbName->SetTabOrder(1);
  CmbName->SetParent(Panel1);
  CmbName->Items()->Add(text::kShop1);
  CmbName->Items()->Add(text::kShop2);
  CmbName->SetDropDownCount(2);
  CmbName->SetText(text::kShop1);
  CmbName->OnEnter = TNotifyEvent(this, &TLogonTestForm::ControlEnter);
  CmbName->OnExit = TNotifyEvent(this, &TLogonTestForm::ControlExit);
  CmbName->OnKeyPress = TKeyPressEvent(this, &TLogonTestForm::EnterMovesOn);

  edit(EdtPass, "EdtPass", Bounds(111, 66, 203, 21), clWhite, 2);
  EdtPass->SetPasswordChar('*');
  EdtPass->OnKeyPress = TKeyPressEvent(this, &TLogonTestForm::PassKeyPress);

  auto speedButton = [&](TPanel*& holder, const char* holderName, TRect holderBounds, Integer tabOrder,
                         TSpeedButton*& field, const char* name, const char* caption, TColor glyphColor) {
    panel(holder, holderName, Panel1, holderBounds, 16436655, "", tabOrder);
    field = loader.Add(new TSpeedButton(this));
    field->SetName(name);
    // Relative to the holder: in a panel of 107 by 41 the button ends at x 105 and y 41.
    field->SetBounds(1, 1, 104, 40);
    field->SetCaption(caption);
    field->SetFlat(true);
    TBitmap glyph;
    MakeGlyph(glyph, 20, glyphColor);
    field->SetGlyph(glyph);
    field->SetParent(holder);
  };
  speedButton(Panel6, "Panel6", Bounds(89, 96, 107, 41), 6, BBOK, "BBOK", text::kLogin, clGreen);
  BBOK->OnClick = TNotifyEvent(this, &TLogonTestForm::LoginClick);
  speedButton(Panel7, "Panel7", Bounds(206, 96, 107, 41), 7, BBCancel, "BBCancel", text::kQuit, clMaroon);

  Label1 = loader.Add(new TLabel(this));
  Label1->SetName("Label1");
  Label1->SetAutoSize(false);
  Label1->SetBounds(62, 150, 212, 16);
  Label1->Font()->SetName(text::kFixedFont);
  Label1->Font()->SetCharset(HANGEUL_CHARSET);
  Label1->Font()->SetHeight(-16);
  Label1->Font()->SetStyle({fsBold});
  Label1->Font()->SetColor(clBlue);
  Label1->SetCaption(text::kCustomerCentre);
  Label1->SetParent(Panel1);

  // The tests wait for this control to have the focus before they send any keys.
  SetActiveControl(CmbName);
  loader.Finish();
}

void TLogonTestForm::ControlEnter(TObject* sender) {
  // The cast is unchecked, so this handler may be attached to components only.
  FocusLog.push_back("enter:" + static_cast<TComponent*>(sender)->Name());
}

void TLogonTestForm::ControlExit(TObject* sender) {
  FocusLog.push_back("exit:" + static_cast<TComponent*>(sender)->Name());
}

void TLogonTestForm::EnterMovesOn(TObject*, char& key) {
  if (key != '\r') return;
  // Zero swallows the key, so the control does not get the Enter as well.
  key = 0;
  // Goes forward through the tab stops: from EdtLoginName to CmbName, from there to EdtPass.
  SelectNext(ActiveControl(), true, true);
}

void TLogonTestForm::PassKeyPress(TObject*, char& key) {
  if (key != '\r') return;
  key = 0;
  // The focus stays in EdtPass, unlike with EnterMovesOn.
  ++LoginRuns;
}

// Counted apart from LoginRuns, so a test can tell a click on the button from Enter in the
// password edit.
void TLogonTestForm::LoginClick(TObject*) { ++LoginClicks; }

}  // namespace tervane::test
