/*
 * Derives the answers from the facts alone, keeping no state; VisibleClose is set first because
 * the visibility of maximize, minimize and restore builds on it.
 */
#include "skin/windows/sysmenu/SystemMenuAnswers.h"

namespace tervane {

TacSysMenuAnswers SystemMenuAnswers(const TacSysMenuFacts& facts) {
  TacSysMenuAnswers answers;
  answers.VisibleClose = facts.SystemMenu;
  answers.VisibleMax =
      answers.VisibleClose && (facts.Iconic || facts.MDIChild || (facts.SingleOrSizeable && facts.BiMaximize));
  answers.VisibleMin =
      answers.VisibleClose && (facts.Iconic || facts.MDIChild || (facts.SingleOrSizeable && facts.BiMinimize));
  answers.EnabledMax = facts.BiMaximize && (facts.MDIChild || (!facts.Maximized && facts.SingleOrSizeable));
  // With biMinimize set, an iconic main form keeps minimize enabled, while another iconic form
  // loses it.
  answers.EnabledMin = facts.BiMinimize && (!facts.Iconic || facts.MainForm);
  // A minimized form can be restored without biMaximize; a maximized one needs it.
  answers.EnabledRestore = (facts.BiMaximize && !facts.Normal) || facts.Minimized;
  answers.RestoreVisible = answers.VisibleClose && (facts.MDIChild || facts.SingleOrSizeable);
  answers.SizeVisible = facts.MDIChild || !facts.NoSizeBorder;
  answers.MoveEnabled = !facts.Maximized;
  answers.SizeEnabled = !facts.SingleBorder && !facts.Iconic;
  return answers;
}

}  // namespace tervane
