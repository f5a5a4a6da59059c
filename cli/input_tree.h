#pragma once
// The inputs of a run with -r/--recursive: every folder among the inputs is
// walked, and each file found there that the tool takes becomes an input
// that remembers where it lies below that folder, so that its output keeps
// the tree under -o.
#include <functional>
#include <string>
#include <vector>

struct TreeInput {
  std::string path;       // as the tool opens it
  std::string subfolder;  // below the walked folder ("a/b/"); empty for a file at its top or named itself
  bool walked = false;    // found in a folder, not named on the command line
  std::string problem;    // a folder that could not be read: why (path names the folder)
};

// Whether a file found in a folder is one the tool converts (its content).
using TakesFile = std::function<bool(const std::string& path)>;

// The inputs in command-line order, each folder replaced by the files below
// it: names in byte order, a folder's files and subfolders taken as they
// come, depth first. Below a given folder, links are followed to files but
// not to folders, so no link loop can start, no folder is walked twice, and
// the folder skip (the output folder) is not walked. Only regular files
// reach takes.
std::vector<TreeInput> WalkInputs(const std::vector<std::string>& inputs, const TakesFile& takes,
                                  const std::string& skip);

// The folder an input's output goes in: the input's subfolder under
// outputDir, or beside the input when outputDir is empty.
std::string OutputFolderFor(const TreeInput& input, const std::string& outputDir);

// Makes folder and the folders above it that are missing; empty on success,
// else a sentence naming the folder and the reason.
std::string MakeFolders(const std::string& folder);
