#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kit {

// The app's own files and folders under its home. What lies there is outside
// input too: a folder where a file should be, a file where a folder should
// be, garbage, a link that leads nowhere. Such an item is never deleted and
// never stops the app: it is moved aside under a name with the time, one log
// line says so, and the app goes on with a fresh one.
//
// Folders the app makes are readable by their owner only (0700), and so is
// every file it writes (0600). Nothing outside the home folder is ever moved.
// Main thread only (the home folder is read from Paths).
class LocalFiles {
public:
    // Renames `path` to "<path>.broken-<YYYYMMDD-HHMMSS>" (UTC; "-2", "-3"...
    // after it when that name is taken), together with each "<path><suffix>"
    // of `companions` that exists (a database's journal), and writes one log
    // line with `why` and the new name. Returns the new name, or "" when
    // `path` is not inside the home folder or could not be renamed (then
    // the log line says that instead).
    static std::string setAside(const std::string& path, const std::string& why,
                                const std::vector<std::string>& companions = {});

    // Makes `dir` a folder: missing folders up to it are made 0700; an
    // existing `dir` is closed up to 0700 when `closeUp`. An item of another
    // kind at `dir` or at one of its parents inside the home folder is set
    // aside first. Returns whether `dir` is a folder now.
    static bool makeFolder(const std::string& dir, bool closeUp = true);

    // Writes `bytes` to `path`, in a folder that exists (see makeFolder):
    // into a temporary file beside it, readable by its owner only, renamed
    // over `path` once complete, so that no reader finds half a file. A
    // folder or other non-file at `path` is set aside. On failure nothing of
    // the new bytes stays and false is returned.
    static bool writeFile(const std::string& path, std::string_view bytes);

    enum class Outcome {
        Read,     // bytes holds the whole file
        Missing,  // nothing at path
        Broken,   // something that cannot be read as a file: why says what
    };
    struct Contents {
        Outcome outcome = Outcome::Missing;
        std::string bytes;
        std::string why;
    };
    // Reads the regular file at `path`, of at most `maxBytes` bytes. A
    // folder, a pipe (never waited on), a device, a link that loops, a file
    // that cannot be opened or read, and a longer file are Broken.
    static Contents readFile(const std::string& path, std::size_t maxBytes);

    // Whether `path` lies inside the home folder (not the home itself).
    static bool insideHome(const std::string& path);
};

}  // namespace kit
