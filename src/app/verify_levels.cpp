#include "app/verify_levels.h"

#include <unistd.h>

#include <chrono>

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
  if (args.size() > 2) {
    std::fprintf(progress, "inkfall verify-levels: expects at most FIRST and LAST\n");
    return 2;
  }
  const int most = inkfall::levels::kLevelCount;
  int first = 1, last = most;
  bool explicitRange = !args.empty();
  for (size_t i = 0; i < args.size(); ++i) {
    int& v = i == 0 ? first : last;
    if (std::string e = parseInt(args[i], 1, most, v); !e.empty()) {
      std::fprintf(progress, "inkfall verify-levels: %s %s\n", i == 0 ? "FIRST" : "LAST",
                   e.c_str());
      return 2;
    }
  }
  if (args.size() == 1) last = first;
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
  int failed = 0;
  const auto started = std::chrono::steady_clock::now();
  const int count = last - first + 1;
  // On a terminal the progress line is rewritten in place; in a log it is one line a level.
  const bool terminal = ::isatty(::fileno(progress));
  for (int level = first; level <= last; ++level) {
    std::fprintf(
        progress,
        terminal ? "\rverifying level %d (%d of %d)..." : "verifying level %d (%d of %d)\n", level,
        level - first + 1, count);
    std::fflush(progress);
    inkfall::ProofResult r = inkfall::proveLevel(level);
    std::string stars =
        r.stars < 0 ? "-" : std::to_string(r.stars) + "/" + std::to_string(r.promisedStars);
    std::string strokes = r.strokes < 0 ? "-" : std::to_string(r.strokes);
    std::string win = r.secondsToWin < 0 ? "-" : seconds(r.secondsToWin);
    std::string result = r.passed ? "pass" : "FAIL: " + r.reason;
    // Lint findings come one a line, under the level's row.
    for (size_t at = result.find('\n'); at != std::string::npos; at = result.find('\n', at + 1))
      result.insert(at + 1, "       ");
    std::fprintf(out, "%-6d %-8s %-6s %-9s %s\n", level, strokes.c_str(), stars.c_str(),
                 win.c_str(), result.c_str());
    std::fflush(out);
    if (!r.passed) ++failed;
  }
  double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  if (terminal) std::fprintf(progress, "\r%-48s\r", "");
  std::fprintf(progress, "%d of %d levels passed in %s s\n", count - failed, count,
               seconds(took).c_str());
  return failed ? 1 : 0;
}

}  // namespace inkapp
