/*
 * Makes uniquely named temporary directories with mkdtemp and records them under a mutex. The
 * removal step takes the whole list under the lock, then deletes each tree with errors ignored, so
 * a directory that is already gone does no harm.
 */
#include "test_dirs.h"

#include <stdlib.h>

#include <filesystem>
#include <mutex>
#include <vector>

namespace {
std::mutex s_lock;
std::vector<std::string> s_made;
}  // namespace

std::string TEST_MakeTempDir(const char* prefix) {
  std::string dir = std::string(getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp") + "/" + prefix + "-XXXXXX";
  // mkdtemp fills in the XXXXXX of the string in place, which is why it gets the string's own
  // buffer.
  if (mkdtemp(dir.data()) == nullptr) return "";
  const std::lock_guard<std::mutex> guard(s_lock);
  s_made.push_back(dir);
  return dir;
}

void TEST_vRemoveMadeTempDirs(void) {
  std::vector<std::string> made;
  {
    const std::lock_guard<std::mutex> guard(s_lock);
    made.swap(s_made);
  }
  for (const std::string& dir : made) {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
}
