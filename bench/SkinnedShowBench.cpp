// Creating and showing the logon form skinned, beside the same form unskinned (a Windows program;
// tools/bench runs it under Wine). The form is laid out like the launcher's logon form: its panels,
// edits, combo box, flat speed buttons with glyphs and label, without the database work of its
// OnCreate, which costs the same either way and would hide the skin's share. The skinned form
// carries a form skinner and takes the launcher's skin "Tervane (internal)" with extended borders,
// as the launcher shows it; the skin is loaded once beforehand. Every show makes a fresh form,
// shows it, lets it paint (handles messages until none is left) and frees it. Animations are off:
// they wait a fixed time whatever the painting costs.
//
// Two unskinned cases: the form in this process, where the skin manager exists throughout and its
// window-creation hook is installed (its rules leave a form without a skinner of its own
// unskinned), and the form in a plain application, a child process of this program with no skin
// manager and no hook at all ("--plain FILE": it writes its figures into FILE). The cases run in
// kRounds rounds: in each, the child shows its form kShows times, and this process shows the
// skinned and the unskinned form kShows times each, alternating; the child goes first every other
// round, so that all see the same load on a shared machine. A round's figure of a case is the
// median of its shows (after one show of each thrown away), and a round's ratio that of its own
// figures. Prints the medians over the rounds of each case's wall and CPU time (process, user +
// system) and of the ratios, with the spread (lowest to highest), and last "ratio: R", skinned over
// the plain application by median wall time; the line above it gives skinned over the unskinned
// form beside the manager.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/core/Win32.h"
#include "platform/ui/tests/LogonTestForm.h"
#include "platform/ui/windows/Application.h"
#include "skin/engine/commondata/CommonData.h"
#include "skin/engine/manager/SkinManager.h"
#include "skin/engine/messaging/SkinMessaging.h"
#include "skin/windows/formskinning/WindowSkinning.h"
#include "skin/windows/provider/SkinProvider.h"
#include "bench/BenchRounds.h"

using namespace tervane;
using bench::MedianOf;
using bench::Spread;

namespace {

constexpr int kRounds = 9;
constexpr int kShows = 7;
constexpr int kWarmUpShows = 3;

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

// The plain application: no skin manager, no hook; a few shows thrown away (a fresh process pays for
// what the first ones load), then kShows, their median written into `file` as "wall cpu".
int RunPlain(const char* file) {
  Application->Initialize();
  for (int i = 0; i < kWarmUpShows; ++i) ShowOnce(false);
  std::vector<TRound> shows;
  for (int i = 0; i < kShows; ++i) shows.push_back(ShowOnce(false));
  const TRound median = Median(shows);
  FILE* out = std::fopen(file, "w");
  if (!out) return 1;
  std::fprintf(out, "%.9f %.9f\n", median.Wall, median.Cpu);
  return std::fclose(out) == 0 ? 0 : 1;
}

// Runs the plain application in a child process and answers its figures.
TRound RunPlainChild() {
  char program[MAX_PATH];
  char folder[MAX_PATH];
  char file[MAX_PATH];
  if (!::GetModuleFileNameA(nullptr, program, MAX_PATH) || !::GetTempPathA(MAX_PATH, folder) ||
      !::GetTempFileNameA(folder, "shw", 0, file)) {
    std::fprintf(stderr, "no program path or temporary file for the plain application\n");
    std::exit(1);
  }
  std::string command;
  command.append(1, '"').append(program).append("\" --plain \"").append(file).append(1, '"');
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!::CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
    std::fprintf(stderr, "cannot start %s\n", command.c_str());
    std::exit(1);
  }
  ::WaitForSingleObject(info.hProcess, INFINITE);
  DWORD code = 1;
  ::GetExitCodeProcess(info.hProcess, &code);
  ::CloseHandle(info.hThread);
  ::CloseHandle(info.hProcess);
  TRound figures{0, 0};
  FILE* in = std::fopen(file, "r");
  const bool read = in && std::fscanf(in, "%lf %lf", &figures.Wall, &figures.Cpu) == 2;
  if (in) std::fclose(in);
  ::DeleteFileA(file);
  if (code != 0 || !read) {
    std::fprintf(stderr, "the plain application failed\n");
    std::exit(1);
  }
  return figures;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--plain") return RunPlain(argv[2]);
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

  // The first show of each loads what every later one finds ready.
  ShowOnce(false);
  ShowOnce(true);
  std::vector<double> plainWall, plainCpu, bareWall, bareCpu, skinWall, skinCpu, overPlain, overBare;
  for (int round = 0; round < kRounds; ++round) {
    TRound plain{0, 0};
    if (round % 2 == 0) plain = RunPlainChild();
    std::vector<TRound> bareShows, skinShows;
    for (int i = 0; i < kShows; ++i) {
      // Which goes first alternates too: a show may pay for what the one before it left behind.
      const bool skinnedFirst = i % 2 != 0;
      for (const bool skinned : {skinnedFirst, !skinnedFirst})
        (skinned ? skinShows : bareShows).push_back(ShowOnce(skinned));
    }
    if (round % 2 != 0) plain = RunPlainChild();
    const TRound bare = Median(bareShows);
    const TRound skin = Median(skinShows);
    plainWall.push_back(plain.Wall * 1e3);
    plainCpu.push_back(plain.Cpu * 1e3);
    bareWall.push_back(bare.Wall * 1e3);
    bareCpu.push_back(bare.Cpu * 1e3);
    skinWall.push_back(skin.Wall * 1e3);
    skinCpu.push_back(skin.Cpu * 1e3);
    overPlain.push_back(skin.Wall / plain.Wall);
    overBare.push_back(skin.Wall / bare.Wall);
  }
  FreeComponent(manager);

  std::printf("skinned show, a form laid out like the logon form; %d interleaved rounds of %d shows a case, medians "
              "over the rounds (lowest to highest)\n",
              kRounds, kShows);
  std::printf("plain application:          wall %s ms  CPU %s ms\n", Spread(plainWall, "%.2f").c_str(),
              Spread(plainCpu, "%.2f").c_str());
  std::printf("unskinned beside the skins: wall %s ms  CPU %s ms\n", Spread(bareWall, "%.2f").c_str(),
              Spread(bareCpu, "%.2f").c_str());
  std::printf("skinned:                    wall %s ms  CPU %s ms\n", Spread(skinWall, "%.2f").c_str(),
              Spread(skinCpu, "%.2f").c_str());
  std::printf("skinned over the unskinned form beside the skins: %s\n", Spread(overBare, "%.3f").c_str());
  std::printf("skinned over the plain application: %s\n", Spread(overPlain, "%.3f").c_str());
  std::printf("ratio: %.3f\n", MedianOf(overPlain));
  return 0;
}
