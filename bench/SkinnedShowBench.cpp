// Creating and showing the logon form skinned, beside the same form unskinned (a Windows program;
// tools/bench runs it under Wine). The form is laid out like the launcher's logon form: its panels,
// edits, combo box, flat speed buttons with glyphs and label, without the database work of its
// OnCreate, which costs the same either way and would hide the skin's share. The skinned form
// carries a form skinner and takes the launcher's skin "Tervane (internal)" with extended borders,
// as the launcher shows it; the skin is loaded once beforehand. Every round makes a fresh form,
// shows it, lets it paint (handles messages until none is left) and frees it. Animations are off:
// they wait a fixed time whatever the painting costs.
//
// The two cases alternate round by round, so that both see the same load on a shared machine: the
// manager exists throughout, and its rules leave a form without a skinner of its own unskinned
// (the plain form is never skinned on its activation). Prints the median wall and CPU time
// (process, user + system) of a round for each case over kRounds rounds after one round of each
// thrown away, and "ratio: R", skinned over unskinned by median wall time.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/core/Win32.h"
#include "platform/ui/tests/LogonTestForm.h"
#include "platform/ui/windows/Application.h"
#include "skin/engine/commondata/CommonData.h"
#include "skin/engine/manager/SkinManager.h"
#include "skin/engine/messaging/SkinMessaging.h"
#include "skin/windows/formskinning/WindowSkinning.h"
#include "skin/windows/provider/SkinProvider.h"

using namespace tervane;

namespace {

constexpr int kRounds = 30;

double CpuSeconds() {
  FILETIME created, exited, kernel, user;
  ::GetProcessTimes(::GetCurrentProcess(), &created, &exited, &kernel, &user);
  const auto seconds = [](const FILETIME& time) {
    return static_cast<double>((static_cast<unsigned long long>(time.dwHighDateTime) << 32) | time.dwLowDateTime) /
           1e7;
  };
  return seconds(kernel) + seconds(user);
}

void HandleWaitingMessages() {
  MSG message;
  while (::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&message);
    ::DispatchMessageA(&message);
  }
}

struct TRound {
  double Wall;
  double Cpu;
};

bool HasSkinner(const TComponent& form) {
  for (Integer i = 0; i < form.ComponentCount(); ++i)
    if (dynamic_cast<TsSkinProvider*>(form.Components(i))) return true;
  return false;
}

TRound ShowOnce(bool skinned) {
  const double cpu = CpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  {
    auto* form = new test::TLogonTestForm(nullptr);
    TsSkinProvider* provider = nullptr;
    if (skinned) {
      // Made as a form's stored components are, then told of the skin as the manager tells every
      // form when it applies one.
      TComponentLoader loader;
      provider = loader.Add(new TsSkinProvider(form));
      loader.Finish();
      PerformSkinCommand(form, scSkinApplied, DefaultManager()->ManagerParam());
    }
    form->Show();
    ::UpdateWindow(form->Handle());
    HandleWaitingMessages();
    if (provider && !provider->SkinData()->Skinned(true)) {
      std::fprintf(stderr, "the skinned form was not skinned\n");
      std::exit(1);
    }
    if (!skinned && HasSkinner(*form)) {
      std::fprintf(stderr, "the plain form was skinned\n");
      std::exit(1);
    }
    FreeComponent(form);
    HandleWaitingMessages();
  }
  const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
  return {wall.count(), CpuSeconds() - cpu};
}

TRound Median(const std::vector<TRound>& rounds) {
  const auto middle = [&](auto field) {
    std::vector<double> values;
    for (const TRound& round : rounds) values.push_back(round.*field);
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
  };
  return {middle(&TRound::Wall), middle(&TRound::Cpu)};
}

}  // namespace

int main() {
  Application->Initialize();
  const TacWindowSkinning windowSkinning;
  TComponentLoader loader;
  auto* manager = loader.Add(new TsSkinManager(nullptr));
  manager->SetExtendedBorders(true);
  manager->SetSkinningRules({srStdDialogs, srThirdParty});
  manager->AnimEffects().FormShow.Active = false;
  manager->AnimEffects().FormHide.Active = false;
  manager->AnimEffects().SkinChanging.Active = false;
  manager->SetSkinDirectory("Z:" TERVANE_SKINS_FOLDER);
  manager->SetSkinName("tervane");
  loader.Finish();

  // The first round of each loads what every later one finds ready.
  ShowOnce(false);
  ShowOnce(true);
  std::vector<TRound> plainRounds;
  std::vector<TRound> skinRounds;
  for (int i = 0; i < kRounds; ++i) {
    // Which goes first alternates too: a round may pay for what the one before it left behind.
    const bool skinnedFirst = i % 2 != 0;
    for (const bool skinned : {skinnedFirst, !skinnedFirst})
      (skinned ? skinRounds : plainRounds).push_back(ShowOnce(skinned));
  }
  FreeComponent(manager);
  const TRound plain = Median(plainRounds);
  const TRound skin = Median(skinRounds);

  std::printf("skinned show, a form laid out like the logon form, median of %d rounds each, interleaved\n",
              kRounds);
  std::printf("unskinned:  wall %.2f ms  CPU %.2f ms\n", plain.Wall * 1e3, plain.Cpu * 1e3);
  std::printf("skinned:    wall %.2f ms  CPU %.2f ms\n", skin.Wall * 1e3, skin.Cpu * 1e3);
  std::printf("ratio: %.3f\n", skin.Wall / plain.Wall);
  return 0;
}
