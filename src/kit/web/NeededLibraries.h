#pragma once
#include <cstddef>
#include <string>

namespace kit {

// Loads the shared libraries that the shared object at `path` needs, and
// those they need, one at a time and each after the ones it needs, with a
// pause between them (RTLD_NOW | RTLD_LOCAL; kept for the life of the
// process), so that a later dlopen of `path` finds them loaded. The
// dynamic loader holds one lock while it loads and relocates, and the whole
// process waits on it to start a thread or load anything: a tree of two
// hundred libraries loaded in one dlopen holds it for a tenth of a second
// or more, one library at a time for a few milliseconds at most. Libraries
// are found as the loader finds them, in its cache (/etc/ld.so.cache); one
// that is not found there, or cannot be read, is left to the loading of
// the library that needs it. Returns how many were loaded here.
std::size_t loadNeededLibraries(const std::string& path);

}  // namespace kit
