#pragma once
// A form laid out like the launcher's logon form: its panels, edits, combo box, two flat speed
// buttons with glyphs and the label, with Korean captions in code page 949. Built in code as the
// launcher builds its forms, and recording the focus and key events of its controls.

#include <string>
#include <vector>

#include "platform/ui/controls/ComboBox.h"
#include "platform/ui/controls/Edit.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/Panel.h"
#include "platform/ui/controls/SpeedButton.h"
#include "platform/ui/windows/Forms.h"

namespace tervane::test {

namespace text {
inline const char kCaption[] = "\xBB\xE7\xBF\xEB\xC0\xDA \xC0\xCE\xC1\xF5(v1.0.6.1)";  // 사용자 인증(v1.0.6.1)
inline const char kHint[] =
    "\xC5\xD7\xB8\xA3\xB9\xD9\xB3\xD7 \xBD\xC3\xBD\xBA\xC5\xDB\xBF\xA1 \xC1\xA2\xBC\xD3\xC7\xD5\xB4\xCF\xB4\xD9.";
inline const char kDbPath[] = "DB \xB0\xE6\xB7\xCE";                 // DB 경로
inline const char kShopId[] = "\xC6\xC7\xB8\xC5\xC1\xA1ID";          // 판매점ID (I and D are not hex digits)
inline const char kPassword[] = "\xBA\xF1\xB9\xD0\xB9\xF8\xC8\xA3";  // 비밀번호
inline const char kLogin[] = "\xB7\xCE\xB1\xD7\xC0\xCE";             // 로그인
inline const char kQuit[] = "\xC1\xBE  \xB7\xE1";                    // 종  료
inline const char kCustomerCentre[] = "\xB0\xED\xB0\xB4\xBC\xBE\xC5\xCD : 02-000-0000";  // 고객센터 : ...
inline const char kFixedFont[] = "\xB1\xBC\xB8\xB2\xC3\xBC";                             // 굴림체
inline const char kShop1[] = "\xB0\xA1\xB3\xAA\xB4\xD9 \xC6\xC7\xB8\xC5\xC1\xA1";        // 가나다 판매점
inline const char kShop2[] = "\xB6\xF3\xB8\xB6\xB9\xD9 \xC6\xC7\xB8\xC5\xC1\xA1";        // 라마바 판매점
}  // namespace text

// The expected bounds of each control, relative to its parent's client area.
struct TExpectedBounds {
  const char* Name;
  const char* ClassName;
  TRect Bounds;
};
extern const std::vector<TExpectedBounds> kLogonLayout;

class TLogonTestForm : public TForm {
  TERVANE_CLASS(TLogonTestForm, TForm)

 public:
  explicit TLogonTestForm(TComponent* owner);

  TPanel* Panel1;
  TPanel* Panel2;
  TPanel* Panel3;
  TPanel* Panel5;
  TEdit* EdtLoginName;
  TEdit* Edit1;
  TComboBox* CmbName;
  TEdit* EdtPass;
  TPanel* Panel6;
  TSpeedButton* BBOK;
  TPanel* Panel7;
  TSpeedButton* BBCancel;
  TLabel* Label1;

  // "enter:Name" and "exit:Name", in the order they fired.
  std::vector<std::string> FocusLog;
  int LoginClicks = 0;
  int LoginRuns = 0;

 private:
  void ControlEnter(TObject* sender);
  void ControlExit(TObject* sender);
  void EnterMovesOn(TObject* sender, char& key);
  void PassKeyPress(TObject* sender, char& key);
  void LoginClick(TObject* sender);
};

// A glyph of `size` pixels: a coloured square on a magenta (transparent) background.
void MakeGlyph(TBitmap& glyph, Integer size, TColor color);

}  // namespace tervane::test
