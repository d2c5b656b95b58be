#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kit {

// The app's own files and folders under its home. What lies there is outside
// input too: a folder where a file should be, a file where a folder should
// be, garbage, a link. Such an item is never deleted, never followed and
// never stops the app: it is moved aside under a name with the time, closed
// up to its owner, one log line says so, and the app goes on with a fresh
// one. A file with another name too (a hard link: the other name may lie
// anywhere on that disk) is no file of the app's either: before anything
// writes to it in place or changes its mode, it is set aside like a link,
// its mode as it was.
//
// Inside the home no link is followed: each folder from the home down is
// opened on its own without following a link, and files are opened,
// created, renamed and closed up relative to the folder so opened. A link in
// the place of one of the app's files or folders is set aside like an item
// of the wrong kind, and nothing it leads to is read, written or changed.
// The home itself, and what lies outside it, may be reached through links:
// someone chose them.
//
// Folders the app makes are readable by their owner only (0700), and so is
// every file it writes (0600). Only what the user running the app owns is
// ever closed up: the mode of someone else's file or folder is never
// changed. Nothing outside the home folder is ever moved.
// Main thread only (the home folder is read from Paths).
class LocalFiles {
public:
    // Renames `path` to "<path>.broken-<YYYYMMDD-HHMMSS>" (UTC; "-2", "-3"...
    // after it when that name is taken), together with each "<path><suffix>"
    // of `companions` that exists (a database's journal), closes what it
    // moved up to its owner (0700 a folder, 0600 anything else; a link is
    // moved, never what it leads to), and writes one log line with `why` and
    // the new name. Returns the new name, or "" when `path` is not inside the
    // home folder or could not be renamed (then the log line says that
    // instead). Nothing is ever replaced by the rename.
    static std::string setAside(const std::string& path, const std::string& why,
                                const std::vector<std::string>& companions = {});
    // The same for the item `name` of the folder open at `folder` (a
    // descriptor from openToAppend), `path` being its name for the log line,
    // which lies inside the home. With `note`, the line is put there instead
    // of being logged (the log itself sets aside what is in its way).
    static std::string setAsideAt(int folder, const std::string& name, const std::string& path,
                                  const std::string& why, std::string* note = nullptr);

    // Makes `dir` a folder: missing folders up to it are made, each 0700
    // whatever the umask; an existing `dir` is closed up to 0700 when
    // `closeUp` (and the user owns it). An item of another
    // kind (a link included) at `dir` or at one of its parents inside the
    // home folder is set aside first. Returns whether `dir` is a folder now;
    // when not, `why` says why ("its file system is read-only", "it is a
    // file, not a folder", ...).
    static bool makeFolder(const std::string& dir, bool closeUp = true, std::string* why = nullptr);
    // Whether makeFolder would give a folder at `dir`, a place outside the
    // home (or the home itself), looking only: nothing is made or closed
    // up. When not, `why` says what makeFolder would say.
    static bool folderCouldBeMade(const std::string& dir, std::string* why = nullptr);

    enum class Write {
        Whole,    // no reader ever finds half a file
        Durable,  // and once written it survives a power cut (what the user keeps: settings, pictures)
    };
    // Writes `bytes` to `path`, in a folder that exists (see makeFolder):
    // into a temporary file beside it (".<name>.part-<process id>-..."),
    // readable by its owner only, renamed over `path` once complete, so that
    // no reader finds half a file and a write that fails leaves the old file
    // whole. `Durable` also flushes the file to the disk before the rename
    // and the folder after it. A folder, a link or another non-file at
    // `path` inside the home is set aside (outside the home a link is
    // replaced, never followed). On failure nothing of the new bytes stays
    // and false is returned. What a writer that was killed leaves is
    // removed at the next start (removeLeftovers).
    static bool writeFile(const std::string& path, std::string_view bytes, Write how = Write::Whole);

    // Removes from the folder `dir` the temporary files of writeFile whose
    // process is gone (killed while it wrote). Returns how many went.
    static int removeLeftovers(const std::string& dir);

    // What openToAppend does with a file at `path` that another user owns.
    enum class Theirs {
        SetAside,  // inside the home kept aside, a fresh file of the user's own in its place;
                   // outside it used as it is (its mode unchanged)
        Refuse,    // left as it is: -1, and `why` says whose it is
    };
    // Opens the file at `path` for appending, in a folder that exists:
    // created when missing, closed up to 0600 when it was open to others
    // (or closed even to its owner), never through a link; anything but a
    // file in its place is set aside first, and inside the home so is a
    // file with another name. Returns the descriptor (the
    // caller closes it), or -1 with `why` ("cannot be opened (permission
    // denied)", "belongs to another user (uid 1001)", ...). With `folder`,
    // the folder's descriptor (opened by the same walk that refuses links)
    // is handed over too, for later calls relative to it.
    static int openToAppend(const std::string& path, std::string* why = nullptr, int* folder = nullptr,
                            Theirs theirs = Theirs::SetAside);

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
    // folder, a pipe (never waited on), a device, a file that cannot be
    // opened or read, and a longer file are Broken; so is a link inside the
    // home (outside it a link is followed, and one that loops or leads
    // nowhere is Broken).
    static Contents readFile(const std::string& path, std::size_t maxBytes);

    // Closes up the item at `path` inside the home (0600 a file, 0700 a
    // folder) when the user owns it; never through a link. A file that has
    // another name too (a hard link, which may lie outside the home) is
    // not the app's own: it is set aside instead, and false is returned.
    static bool closeUp(const std::string& path);

    // Whether `path` lies inside the home folder (not the home itself).
    static bool insideHome(const std::string& path);

    // What a mode (st_mode) says an item is, for a log line: "a folder",
    // "a file", "a link", "a pipe", "a socket", "a device".
    static std::string kindOf(unsigned mode);

    // What an error number says of a place the app cannot use, in words for
    // a person: "its file system is read-only", "permission denied", ...
    static std::string problem(int err);
};

}  // namespace kit
