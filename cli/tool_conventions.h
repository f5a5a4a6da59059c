#pragma once
// What horalux-decode and horalux-encode share as command-line tools: exit
// codes, and the way their messages count things.
#include <cstdint>
#include <string>

// Exit codes; a run of many files gives the worst of its files, by Severity.
enum ExitCode : int {
  kExitOk = 0,       // every file converted whole
  kExitFailed = 1,   // a file not converted
  kExitUsage = 2,    // a wrong command line: nothing read or written
  kExitPartial = 3,  // a picture drawn in part; its outputs written
};

// Failed is worse than partial, which is worse than ok.
int Severity(int code);

// "1 colour", "16 colours": count and noun, the noun plural unless the count is 1.
std::string CountOf(int64_t count, const std::string& noun);
