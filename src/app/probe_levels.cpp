/*
 * Turns the command's words into probe settings and a range of levels, hands both to
 * inkfall::probeLevels, and reports what comes back. Parsing finishes before any probing starts,
 * so a bad argument costs no work and returns 2. The results go out as a table first, then as the
 * optional CSV and JSON files, and last as a timing summary. A failed level or file sets the
 * status to 1 without stopping the later steps.
 */
#include "app/probe_levels.h"

#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "app/options.h"
#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/core/templates.h"
#include "play/level_probe.h"
#include "save/keys.h"

namespace inkapp {

namespace {

// A failed open leaves the stream false, so the write is skipped and the second test reports it on
// progress.
bool writeFile(const std::string& path, const std::string& text, std::FILE* progress) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  if (f) f << text;
  if (!f) {
    std::fprintf(progress, "inkfall probe-levels: cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}

}  // namespace

std::string probeLevelsUsage() {
  return "usage: inkfall probe-levels [FIRST [LAST]] [--seed N] [--candidates N] [--threads N]\n"
         "                            [--settle S] [--csv FILE] [--json FILE]\n"
         "  --seed N        seed of the candidate family (default 1)\n"
         "  --candidates N  candidates per level (default 200)\n"
         "  --threads N     threads (default: one per core)\n"
         "  --settle S      game seconds after the last stroke for the win (default 20)\n"
         "  --csv FILE      also write the table as CSV\n"
         "  --json FILE     also write the results as JSON\n";
}

int runProbeLevels(const std::vector<std::string>& args, std::FILE* out, std::FILE* progress) {
  inkfall::ProbeOptions o;
  std::string csv, jsonFile;
  std::vector<int> range;
  const int most = inkfall::levels::kLevelCount;
  // Returns 2 itself so that each check can report and leave in one statement.
  auto bad = [&](const std::string& why) {
    std::fprintf(progress, "inkfall probe-levels: %s\n%s", why.c_str(), probeLevelsUsage().c_str());
    return 2;
  };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Acts at its place in the list: "0 --help" still returns 2, because the 0 is rejected first.
    if (a == "--help") {
      std::fputs(probeLevelsUsage().c_str(), out);
      return 0;
    }
    if (a.rfind("--", 0) == 0) {
      if (i + 1 >= args.size()) return bad(a + " expects a value");
      // Takes the next word whatever it looks like, so "--csv --json" names a file "--json".
      const std::string& v = args[++i];
      std::string e;
      int n = 0;
      if (a == "--seed") {
        e = parseInt(v, 0, 2147483647, n);
        o.seed = uint64_t(n);
      } else if (a == "--candidates") {
        e = parseInt(v, 1, 100000, o.candidates);
      } else if (a == "--threads") {
        e = parseInt(v, 1, 1024, o.threads);
      } else if (a == "--settle") {
        e = parseInt(v, 1, 600, n);
        o.settleSeconds = n;
      } else if (a == "--csv") {
        csv = v;
      } else if (a == "--json") {
        jsonFile = v;
      } else {
        return bad("unknown option " + a);
      }
      // The error text from parseInt begins with "expects", so this reads like "--threads expects
      // a number from 1 to 1024".
      if (!e.empty()) return bad(a + " " + e);
      continue;
    }
    if (range.size() == 2) return bad("expects at most FIRST and LAST");
    int n = 0;
    if (std::string e = parseInt(a, 1, most, n); !e.empty())
      return bad(std::string(range.empty() ? "FIRST " : "LAST ") + e);
    range.push_back(n);
  }
  int first = range.empty() ? 1 : range[0];
  // "3 9" probes 3 to 9, "7" probes 7 alone, and no numbers means 1 to most.
  int last = range.size() == 2 ? range[1] : range.size() == 1 ? first : most;
  if (last < first) return bad("LAST is before FIRST");
  if (range.empty()) {
    // Without a range: every level that has a file, from 1 up to the last one written.
    ink::Templates files(ink::defaultResourceDir());
    while (last >= first && !files.exists(inkfall::levels::levelTemplate(last))) --last;
    // The loop above drops only missing levels at the end, not gaps lower down; last reaches 0
    // when no file exists.
    if (last < first) {
      std::fprintf(progress, "inkfall probe-levels: no level files in %s\n",
                   files.root().string().c_str());
      return 1;
    }
  }

  ink::Log::setEcho(false);  // the engines would echo the reader's messages; the table says it
  const bool terminal = ::isatty(::fileno(progress));
  // hardware_concurrency may return 0 when the count is unknown, hence the floor of 1.
  const int threads =
      o.threads > 0 ? o.threads : std::max(1, int(std::thread::hardware_concurrency()));
  // Stored back so that the probe and the JSON get the same count as the summary.
  o.threads = threads;
  o.progress = [&](int level, int done, int total) {
    // On a terminal one line rewritten in place; in a log one line a level.
    if (terminal)
      std::fprintf(progress, "\rprobing level %d: %d of %d candidates   ", level, done, total);
    else if (done == total)
      std::fprintf(progress, "probed level %d: %d candidates\n", level, total);
    std::fflush(progress);
  };
  const auto started = std::chrono::steady_clock::now();
  std::vector<inkfall::LevelProbe> probes = inkfall::probeLevels(first, last, o);
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  // Overwrites the progress line with 60 spaces and returns the cursor to its start.
  if (terminal) std::fprintf(progress, "\r%-60s\r", "");

  std::fputs(inkfall::probeTable(probes).c_str(), out);
  std::fflush(out);
  int status = 0;
  for (auto& p : probes)
    if (!p.error.empty()) status = 1;
  if (!csv.empty() && !writeFile(csv, inkfall::probeCsv(probes), progress)) status = 1;
  if (!jsonFile.empty() &&
      !writeFile(jsonFile, inkfall::probeJson(probes, o).dump(2) + "\n", progress))
    status = 1;

  long candidates = 0;
  uint64_t frames = 0;
  double cpu = 0;
  for (auto& p : probes) {
    candidates += p.tried;
    frames += p.frames;
    cpu += p.cpuSeconds;
  }
  // The rates divide by summed CPU seconds, not wall time: 400 candidates over 20 CPU seconds give
  // 20.0 per thread, however many threads ran. A CPU total of zero prints 0.
  std::fprintf(progress,
               "probed %d levels, %ld candidates (seed %llu) in %.1f s on %d threads: "
               "%.1f candidates/s per thread, %.0f frames/s per thread\n",
               last - first + 1, candidates, (unsigned long long)o.seed, wall, threads,
               cpu > 0 ? candidates / cpu : 0.0, cpu > 0 ? frames / cpu : 0.0);
  return status;
}

}  // namespace inkapp
