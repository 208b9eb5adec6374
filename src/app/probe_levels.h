// `inkfall probe-levels [FIRST [LAST]] [options]`: measures levels with the difficulty probe
// (a seeded family of candidate strokes per level, played headless on every core) and prints
// a table; --csv and --json write it to files as well.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace inkapp {

// `args`: the words after the command. Progress and the timing summary go to `progress`
// (stderr), the table to `out` (stdout). Returns 0 when every level could be probed, 1 when
// one could not (or a file could not be written), 2 for bad arguments.
int runProbeLevels(const std::vector<std::string>& args, std::FILE* out = stdout,
                   std::FILE* progress = stderr);

// The command's own options, for --help.
std::string probeLevelsUsage();

}  // namespace inkapp
