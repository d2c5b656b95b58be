#pragma once
// Shared set-up of the libFuzzer harnesses: a private home folder (on a
// memory file system when there is one, so the database costs little), the
// app's own settings, a quiet log, and a way to state what must hold.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "kit/foundation/Log.h"
#include "kit/foundation/Paths.h"
#include "kit/foundation/Settings.h"

namespace fuzz {

inline void setUp()
{
    kit::Log::setEcho(false);
    if (!std::getenv("TMPDIR") && ::access("/dev/shm", W_OK) == 0)
        ::setenv("TMPDIR", "/dev/shm", 0);
    kit::Paths::makeTempHome("vexo-fuzz");
    kit::Paths::setBundle(VEXO_ASSETS_DIR);
    kit::Settings::reload();
}

// A property of the code under test that the input broke: report and stop,
// so that libFuzzer keeps the input.
inline void require(bool holds, const char* what)
{
    if (holds)
        return;
    std::fprintf(stderr, "property broken: %s\n", what);
    std::abort();
}

inline std::string text(const unsigned char* data, std::size_t size)
{
    return std::string(reinterpret_cast<const char*>(data), size);
}

}  // namespace fuzz
