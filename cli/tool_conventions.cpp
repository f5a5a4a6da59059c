#include "cli/tool_conventions.h"

int Severity(int code) { return code == kExitFailed ? 2 : code == kExitPartial ? 1 : 0; }

std::string CountOf(int64_t count, const std::string& noun) {
  return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}
