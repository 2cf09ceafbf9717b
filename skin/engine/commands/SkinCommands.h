#pragma once
// The skin command message: one private window message through which every skinned element talks
// to every other (a skin was applied, what lies behind you, are you skinned, ...). The command is
// the high word of wParam, a flag the low word; lParam is the command's argument and the result
// its answer. A window that knows nothing of skins answers 0 to every command.
//
// The message number is fixed (0xA100), the same in every process: the name is registered with the
// system at start-up, as other skinned programs expect, but the registered number is not used.
// Every command is sent, never posted, so a sender may read what the receiver wrote into a record
// as soon as the call returns.

#include "platform/core/Messages.h"
#include "platform/core/Types.h"

namespace tervane {

inline constexpr Cardinal SM_ALPHACMD = 0xA100;
inline constexpr const char* SkinCommandMessageName = "SM_ALPHACMD";

// The commands. Numbers 12, 13, 24, 39-50, 53-59 and above 61 carry no command.
enum TacSkinCommand : Word {
  scSkinApplied = 1,             // lParam the manager whose skin became active (manager-matched)
  scSkinRemoved = 2,             // lParam the manager whose skin goes away (manager-matched)
  scReloadLook = 3,              // lParam the manager (manager-matched): re-read indexes, repaint
  scQueryFormSkinner = 4,        // answer: the form's form skinner, else 0
  scChildPaintNotice = 5,        // a track bar tells its parent it paints; no effect
  scUpdateFinished = 6,          // repaint when waiting for the end of an update
  scQueryHandled = 7,            // answer: 1 from any skinned receiver
  scSetUpdatingFlag = 8,         // lo: 1 enter, 0 leave the updating state
  scSetImmediatePaint = 9,       // lo: 1 set, 0 clear painting at once
  scQueryUpdating = 10,          // answer: 1 while updating
  scQueryPartlyHidden = 11,      // answer: the partly-hidden flag
  scMenuRegionSet = 14,          // a popup-menu window's region was changed
  scAssignSection = 15,          // lParam a TacSectionInfo whose Name becomes the section
  scPrepareRepaint = 16,         // lParam the manager, before scReloadLook to all forms
  scFlagBackgroundChanged = 17,  // the cache must be rebuilt at the next paint
  scRepaintNow = 18,             // repaint at once
  scQueryPatterned = 19,         // answer: 1 when the background has a gradient or a texture
  scBackgroundMoved = 20,        // lo: 1 also invalidates the receiver
  scQueryBackgroundColour = 21,  // answer: the background colour (senders pass 0xFF00FF)
  scFlagPartlyHidden = 22,       // set the partly-hidden flag
  scRebuildCache = 23,           // paint the skin background into the cache now
  scAttachControl = 25,          // lParam a control (or 0): its form skinner hooks it
  scQuerySectionIndex = 26,      // lParam a TacSectionInfo preset to -1: the receiver writes its index
  scQueryHostInfo = 27,          // answer: a group box's caption height, a tab control's manager
  scRescanDialog = 28,           // a dialog window re-attaches handlers to its children
  scHoverStart = 29,             // lParam the manager (or 0 from a button to itself)
  scHoverEnd = 30,               // lParam the manager
  scUpdateBegun = 31,            // from BeginUpdate; no receiver acts
  scUpdateEnded = 32,            // from EndUpdate at count 0
  scReleaseCaches = 33,          // free the cache (windowed children first)
  scQueryBackground = 34,        // lParam a TsBackgroundQuery the receiver fills; answer 1 when answered
  scQueryDisabledLook = 35,      // lParam a 32-bit integer preset to 1 that no receiver writes
  scQuerySkinState = 36,         // lParam 0: answer the state flags (bit 0 plain background); 1: re-evaluate
  scQueryCommonData = 37,        // answer: the receiver's TsCommonData
  scSetPrintTarget = 38,         // lParam the DC being printed into, 0 ends; answer 1
  scScrollBegin = 51,            // lParam MAKELONG(scroll request, WM_HSCROLL or WM_VSCROLL); answer 1: taken over
  scScrollEnd = 52,              // lParam as for scScrollBegin
  scQueryAppObject = 60,         // answer: the application object
  scQueryClientOrigin = 61,      // answer: MAKELONG(x, y) of the client area inside the window
};

// wParam of a command: the flag in the low word, the command in the high word.
constexpr NativeUInt SkinCommandWParam(Word command, Word flag = 0) {
  return (static_cast<NativeUInt>(command) << 16) | flag;
}
inline Word SkinCommandOf(const TMessage& message) { return message.WParamHi(); }
inline Word SkinCommandFlagOf(const TMessage& message) { return message.WParamLo(); }
inline bool IsSkinCommand(const TMessage& message) { return message.Msg == SM_ALPHACMD; }

// The commands whose lParam points into the sender's memory (an object or a record the receiver
// reads or writes). The number is fixed and public, so another program or thread could send one
// with an address of its choosing: receivers act on these only when the message comes from their
// own thread through the skin senders (SkinCommandIsTrusted, Windows).
constexpr bool IsPointerCommand(Word command) {
  return command == scAssignSection || command == scAttachControl || command == scQuerySectionIndex ||
         command == scQueryBackground || command == scQueryDisabledLook;
}

// The commands a window answers whoever sends them (another thread or process, sent or posted):
// the questions that hand back a number and change nothing. Every other command changes a
// receiver's state, hands out an address of this process (a form skinner, the application, skin
// data, a manager) or carries one, and is refused at the window procedure unless this thread sent
// it (InitSkinMessaging registers the rule with the platform's one, MessageOrigin.h). No other
// program has a part in the skin's work: the skin editor hands its skin over by WM_COPYDATA and its
// own message, not by these commands.
constexpr bool IsAnsweredFromAnywhere(Word command) {
  return command == scQueryHandled || command == scQueryUpdating || command == scQueryPartlyHidden ||
         command == scQueryPatterned || command == scQueryBackgroundColour || command == scQueryClientOrigin;
}

// The section record of scAssignSection and scQuerySectionIndex.
struct TacSectionInfo {
  Integer SkinIndex = -1;
  AnsiString Name;
  Byte Flag = 0;  // read by no receiver
};

// Answer flags of scQuerySkinState.
inline constexpr Word ssPlainBackground = 0x0001;

}  // namespace tervane
