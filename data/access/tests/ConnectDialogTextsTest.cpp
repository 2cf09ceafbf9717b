// The connect dialog's own string table (Windows): every label set reads the English texts,
// and every block also holds the database and port texts.

#include <gtest/gtest.h>

#include "data/access/components/ConnectDialog.h"
#include "platform/text/ResourceStrings.h"

namespace tervane {
namespace {

TEST(ConnectDialogTexts, EveryLabelSetReadsTheEnglishTexts) {
  TCustomConnectDialog dialog(nullptr);
  for (Byte labelSet = 1; labelSet <= 9; ++labelSet) {
    dialog.SetLabelSet(0);
    dialog.SetCaption("");
    dialog.SetLabelSet(labelSet);
    EXPECT_EQ(dialog.Caption(), "Connect") << int{labelSet};
    EXPECT_EQ(dialog.UsernameLabel(), "User Name") << int{labelSet};
    EXPECT_EQ(dialog.PasswordLabel(), "Password") << int{labelSet};
    EXPECT_EQ(dialog.ServerLabel(), "Server") << int{labelSet};
    EXPECT_EQ(dialog.ConnectButton(), "Connect") << int{labelSet};
    EXPECT_EQ(dialog.CancelButton(), "Cancel") << int{labelSet};
  }
  for (Integer block = 0; block <= 700; block += 100) {
    EXPECT_EQ(LoadStr(block + 6), "Database") << block;
    EXPECT_EQ(LoadStr(block + 7), "Port") << block;
    EXPECT_EQ(LoadStr(block + 8), "") << block;
  }
}

}  // namespace
}  // namespace tervane
