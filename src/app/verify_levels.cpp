#include "app/verify_levels.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <thread>

#include "app/options.h"
#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/core/templates.h"
#include "play/level_proof.h"
#include "save/keys.h"

namespace inkapp {

namespace {

std::string seconds(double s) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", s);
  return buf;
}

}  // namespace

int runVerifyLevels(const std::vector<std::string>& args, std::FILE* out, std::FILE* progress) {
  const int most = inkfall::levels::kLevelCount;
  std::vector<int> range;
  int threads = 0;  // one per core
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--threads") {
      std::string e = i + 1 < args.size() ? parseInt(args[++i], 1, 1024, threads) : "expects a value";
      if (!e.empty()) {
        std::fprintf(progress, "inkfall verify-levels: --threads %s\n", e.c_str());
        return 2;
      }
      continue;
    }
    if (range.size() == 2) {
      std::fprintf(progress, "inkfall verify-levels: expects at most FIRST and LAST\n");
      return 2;
    }
    int v = 0;
    if (std::string e = parseInt(args[i], 1, most, v); !e.empty()) {
      std::fprintf(progress, "inkfall verify-levels: %s %s\n", range.empty() ? "FIRST" : "LAST",
                   e.c_str());
      return 2;
    }
    range.push_back(v);
  }
  const bool explicitRange = !range.empty();
  int first = explicitRange ? range[0] : 1;
  int last = range.size() == 2 ? range[1] : explicitRange ? first : most;
  if (last < first) {
    std::fprintf(progress, "inkfall verify-levels: LAST (%d) is before FIRST (%d)\n", last, first);
    return 2;
  }

  // Without a range: every level that has a file, from 1 up to the last one written.
  ink::Templates files(ink::defaultResourceDir());
  if (!explicitRange) {
    while (last >= first && !files.exists(inkfall::levels::levelTemplate(last))) --last;
    if (last < first) {
      std::fprintf(progress, "inkfall verify-levels: no level files in %s\n",
                   files.root().string().c_str());
      return 1;
    }
  }

  // The engines the proof opens would echo the reader's messages; the table says it all.
  ink::Log::setEcho(false);
  std::fprintf(out, "%-6s %-8s %-6s %-9s %s\n", "level", "strokes", "stars", "win (s)", "result");
  const auto started = std::chrono::steady_clock::now();
  const int count = last - first + 1;
  if (threads <= 0) threads = std::max(1, int(std::thread::hardware_concurrency()));
  threads = std::min(threads, count);
  // On a terminal the progress line is rewritten in place; in a log it is one line a level.
  const bool terminal = ::isatty(::fileno(progress));

  // Each level is proven in engines of its own, so levels run side by side; the table still
  // comes in level order: a row is written once every level before it is done.
  std::vector<std::optional<inkfall::ProofResult>> results(static_cast<size_t>(count));
  std::atomic<int> next{0};
  std::mutex mutex;
  int printed = 0, failed = 0;
  auto work = [&] {
    for (int i = next++; i < count; i = next++) {
      inkfall::ProofResult r = inkfall::proveLevel(first + i);
      std::lock_guard lock(mutex);
      results[size_t(i)] = std::move(r);
      for (; printed < count && results[size_t(printed)]; ++printed) {
        const int level = first + printed;
        const inkfall::ProofResult& p = *results[size_t(printed)];
        std::fprintf(progress,
                     terminal ? "\rverified level %d (%d of %d)..." : "verified level %d (%d of %d)\n",
                     level, printed + 1, count);
        std::fflush(progress);
        std::string stars =
            p.stars < 0 ? "-" : std::to_string(p.stars) + "/" + std::to_string(p.promisedStars);
        std::string strokes = p.strokes < 0 ? "-" : std::to_string(p.strokes);
        std::string win = p.secondsToWin < 0 ? "-" : seconds(p.secondsToWin);
        std::string result = p.passed ? "pass" : "FAIL: " + p.reason;
        // Lint findings come one a line, under the level's row.
        for (size_t at = result.find('\n'); at != std::string::npos; at = result.find('\n', at + 1))
          result.insert(at + 1, "       ");
        std::fprintf(out, "%-6d %-8s %-6s %-9s %s\n", level, strokes.c_str(), stars.c_str(),
                     win.c_str(), result.c_str());
        std::fflush(out);
        if (!p.passed) ++failed;
      }
    }
  };
  std::vector<std::thread> pool;
  for (int i = 1; i < threads; ++i) pool.emplace_back(work);
  work();
  for (auto& t : pool) t.join();

  double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  if (terminal) std::fprintf(progress, "\r%-48s\r", "");
  std::fprintf(progress, "%d of %d levels passed in %s s on %d thread%s\n", count - failed, count,
               seconds(took).c_str(), threads, threads == 1 ? "" : "s");
  return failed ? 1 : 0;
}

}  // namespace inkapp
