// `inkfall verify-levels [FIRST [LAST]] [--threads N]`: proves levels headless (their reference
// solutions win with the promised stars; nobody drawing for 15 s does not win) and prints a
// table in level order. Levels are proven side by side on N threads (default: one per core).
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace inkapp {

// `args`: the words after the command. Progress goes to `progress` (stderr), the table to
// `out` (stdout). Returns the exit status: 0 when every level passed, 1 when one failed, 2 for
// bad arguments.
int runVerifyLevels(const std::vector<std::string>& args, std::FILE* out = stdout,
                    std::FILE* progress = stderr);

}  // namespace inkapp
