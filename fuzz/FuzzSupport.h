#pragma once
// Shared set-up of the libFuzzer harnesses: a private home folder (on a
// memory file system when there is one, so the database costs little), the
// app's own settings, a quiet log, and a way to state what must hold.
#include <sanitizer/allocator_interface.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "kit/foundation/Log.h"
#include "kit/foundation/Paths.h"
#include "kit/foundation/Settings.h"
#include "SourceTree.h"  // VEXO_ASSETS_DIR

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

// A harness keeps nothing from one input to the next: what an input makes
// (log lines, the stand-ins' records, screens) is gone by its end. When
// inputs leave allocations behind, libFuzzer stops checking for leaks after
// each input (it cannot tell kept state from a leak), and a harness whose
// input depends on the ones before cannot be replayed alone. An `Input` at
// the top of a harness's input counts the allocations it leaves; past a
// few such inputs (state made once: the run loop, the stand-ins, caches
// growing to their size) the run stops.
class Input {
public:
    Input() : before_(live().load()) {}
    ~Input()
    {
        if (live().load() > before_ && ++keeping() > kMostKeeping)
            require(false, "inputs keep memory for the next ones (see fuzz::Input)");
    }
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;

    // Allocations made and not freed since the counting started.
    static std::atomic<long>& live()
    {
        static std::atomic<long> count{0};
        static const bool counting = [] {
            __sanitizer_install_malloc_and_free_hooks([](const volatile void*, std::size_t) { ++count; },
                                                      [](const volatile void*) { --count; });
            return true;
        }();
        (void)counting;
        return count;
    }

private:
    static constexpr int kMostKeeping = 50;
    static int& keeping()
    {
        static int inputs = 0;
        return inputs;
    }
    long before_;
};

inline std::string text(const unsigned char* data, std::size_t size)
{
    return std::string(reinterpret_cast<const char*>(data), size);
}

}  // namespace fuzz
