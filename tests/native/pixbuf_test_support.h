#pragma once
// For the tests of the Pi loader module and the desktop files: the module
// and the MIME type as if installed, without touching the system.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "tests/native/tool_test_support.h"

// Every gdk-pixbuf call of the process sees the private loader cache, and
// a private MIME database beside the system's: gdk-pixbuf picks a loader for
// a file by its MIME type. PNGs (horalux-decode's) load with gdk-pixbuf's
// built-in loader.
class PrivateDesktopData : public ::testing::Environment {
 public:
  void SetUp() override {
    char pattern[] = "/tmp/horalux-pixbuf-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    const std::string cache = dir_ + "/loaders.cache";
    RunResult r = RunCommand(std::string(HORALUX_QUERY_LOADERS) + " '" + HORALUX_PIXBUF_MODULE + "' > '" + cache +
                             "' 2>&1");
    ASSERT_EQ(r.exitCode, 0);
    setenv("GDK_PIXBUF_MODULE_FILE", cache.c_str(), 1);
    r = RunCommand("mkdir -p '" + dir_ + "/mime/packages' && cp '" HORALUX_SOURCE_DIR "/desktop/horalux-pi.xml' '" +
                   dir_ + "/mime/packages/' && update-mime-database '" + dir_ + "/mime' 2>&1");
    ASSERT_EQ(r.exitCode, 0) << r.out;
    setenv("XDG_DATA_DIRS", (dir_ + ":/usr/local/share:/usr/share").c_str(), 1);
  }
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

 private:
  std::string dir_;
};
