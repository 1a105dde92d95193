// Temporary directories of a test or benchmark program. Each one made here
// is noted, and the program's main removes them all when every test has
// passed: thousands of runs a day would otherwise fill /tmp.
#pragma once

#include <string>

// A fresh empty directory under the temporary area ($TMPDIR, else /tmp),
// named prefix-XXXXXX; empty when none can be made.
std::string TEST_MakeTempDir(const char* prefix);

// Removes every directory TEST_MakeTempDir made in this process that is
// still there.
void TEST_vRemoveMadeTempDirs(void);
