// Preferences store costs as the game sees them: a change written to disk before the call
// returns, a write of the value already stored, and a read (several screens read keys every
// frame). Runs on a store in the system temp folder.
#include "platform/store/prefs.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>

#include "platform/base/log.h"

namespace {

namespace fs = std::filesystem;

// A scratch folder holding one store, removed when the benchmark ends.
class ScratchStore {
 public:
  ScratchStore() {
    std::random_device rd;
    dir_ = fs::temp_directory_path() /
           ("inkfall-bench-prefs-" + std::to_string(getpid()) + "-" + std::to_string(rd()));
    fs::create_directories(dir_);
  }
  ~ScratchStore() {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  fs::path file() const { return dir_ / "prefs.db"; }

 private:
  fs::path dir_;
};

// About as many keys as a player who has finished every level holds.
void fillLikeASave(ink::Prefs& p) {
  for (int mode = 1; mode <= 4; ++mode)
    for (int n = 1; n <= (mode == 1 ? 90 : 20); ++n)
      p.setInt("M" + std::to_string(mode) + "StarLevel" + std::to_string(n), 3);
  for (int pen = 0; pen < 10; ++pen) p.setInt("Pen" + std::to_string(pen), 1);
  p.setInt("Coin", 1500);
  p.setFloat("Applovin_TimeShowAds", 45.f);
}

void BM_WriteNewIntValue(benchmark::State& state) {
  ScratchStore scratch;
  ink::Prefs p(scratch.file());
  fillLikeASave(p);
  int value = 0;
  for (auto _ : state) p.setInt("Coin", ++value);
}
BENCHMARK(BM_WriteNewIntValue);

void BM_WriteNewFloatValue(benchmark::State& state) {
  ScratchStore scratch;
  ink::Prefs p(scratch.file());
  fillLikeASave(p);
  float value = 0.f;
  for (auto _ : state) p.setFloat("Applovin_TimeShowAds", value += 1.f);
}
BENCHMARK(BM_WriteNewFloatValue);

void BM_WriteSameValue(benchmark::State& state) {
  ScratchStore scratch;
  ink::Prefs p(scratch.file());
  fillLikeASave(p);
  for (auto _ : state) p.setInt("Coin", 1500);
}
BENCHMARK(BM_WriteSameValue);

void BM_ReadInt(benchmark::State& state) {
  ScratchStore scratch;
  ink::Prefs p(scratch.file());
  fillLikeASave(p);
  const std::string key = "M1StarLevel45";
  for (auto _ : state) benchmark::DoNotOptimize(p.getInt(key));
}
BENCHMARK(BM_ReadInt);

void BM_ReadMissingKey(benchmark::State& state) {
  ScratchStore scratch;
  ink::Prefs p(scratch.file());
  fillLikeASave(p);
  const std::string key = "Tutorial7";
  for (auto _ : state) benchmark::DoNotOptimize(p.getInt(key));
}
BENCHMARK(BM_ReadMissingKey);

// A win as the progress model writes it: four keys in one transaction, against the same four
// written one transaction each.
void BM_WinAsOneBatch(benchmark::State& state) {
  ScratchStore scratch;
  ink::Prefs p(scratch.file());
  fillLikeASave(p);
  int value = 0;
  for (auto _ : state) {
    ++value;
    p.batch([&] {
      p.setInt("SceneUnlockedBM", value);
      p.setInt("Coin", value);
      p.setInt("M1StarLevel5", value);
      p.setInt("ShowRate", value);
    });
  }
}
BENCHMARK(BM_WinAsOneBatch);

void BM_WinAsFourWrites(benchmark::State& state) {
  ScratchStore scratch;
  ink::Prefs p(scratch.file());
  fillLikeASave(p);
  int value = 0;
  for (auto _ : state) {
    ++value;
    p.setInt("SceneUnlockedBM", value);
    p.setInt("Coin", value);
    p.setInt("M1StarLevel5", value);
    p.setInt("ShowRate", value);
  }
}
BENCHMARK(BM_WinAsFourWrites);

// One frame's store work while another program holds the file's write lock: a change, a batch
// and the engine's end-of-frame retry. Every other frame waits its few milliseconds once.
void BM_FrameOnABusyStore(benchmark::State& state) {
  ink::Log::setEcho(false);  // the store's one line about the busy file, once per run
  ScratchStore scratch;
  ink::Prefs p(scratch.file());
  fillLikeASave(p);
  sqlite3* other = nullptr;
  sqlite3_open(scratch.file().c_str(), &other);
  sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  int value = 0;
  for (auto _ : state) {
    ++value;
    p.setInt("Frame", value);
    p.batch([&] {
      p.setInt("Coin", value);
      p.setInt("ShowRate", value);
    });
    p.retryPending();
  }
  state.counters["waits/frame"] =
      benchmark::Counter(double(p.busyWaits()) / double(state.iterations()));
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  ink::Log::setEcho(true);
}
BENCHMARK(BM_FrameOnABusyStore)->Unit(benchmark::kMicrosecond);

// Start-up cost: open, integrity check and load of a store holding `range(0)` keys.
void BM_OpenStore(benchmark::State& state) {
  ScratchStore scratch;
  {
    ink::Prefs p(scratch.file());
    for (int i = 0; i < state.range(0); ++i) p.setInt("Key" + std::to_string(i), i);
  }
  for (auto _ : state) {
    ink::Prefs p(scratch.file());
    benchmark::DoNotOptimize(p.getInt("Key0"));
  }
}
BENCHMARK(BM_OpenStore)->Arg(160)->Arg(5000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
