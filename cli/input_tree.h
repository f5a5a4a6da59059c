#pragma once
// The inputs of a run with -r/--recursive: every folder among the inputs is
// walked, and each file found there that the tool takes becomes an input
// that remembers where it lies below that folder, so that its output keeps
// the tree under -o.
#include <functional>
#include <string>
#include <vector>

#include "cli/tool_conventions.h"

struct TreeInput {
  std::string path;       // as the tool opens it
  std::string subfolder;  // below the walked folder ("a/b/"); empty for a file at its top or named itself
  bool walked = false;    // found in a folder, not named on the command line
  std::string problem;    // a folder that cannot be read, or one given without -r: why
};

// Whether a file found in a folder is one the tool converts (its content).
using TakesFile = std::function<bool(const std::string& path)>;

// The inputs in command-line order. With recursive, each folder is replaced
// by the files below it: names in byte order, a folder's files and
// subfolders taken as they come, depth first. Below a given folder, links
// are followed to files but not to folders, so no link loop can start, no
// folder is walked twice, and the folder skip (the output folder) is not
// walked. Only regular files reach takes. Without recursive, a folder stays
// an input with its problem said.
std::vector<TreeInput> WalkInputs(const std::vector<std::string>& inputs, bool recursive, const TakesFile& takes,
                                  const std::string& skip);

// Where an input's output goes: for a folder, the input's subfolder in it;
// any other place as it is.
OutputPlace PlaceFor(const TreeInput& input, const OutputPlace& place);

// Makes folder and the folders above it that are missing; empty on success,
// else a sentence naming the folder and the reason.
std::string MakeFolders(const std::string& folder);
