#pragma once
#include <string>

namespace kit {

// Every folder of the app lives under one home folder chosen at start:
//   <home>/Bundle      the app bundle (assets; may hold _CodeSignature)
//   <home>/Documents   the database
//   <home>/Caches      image cache
//   <home>/Preferences user defaults
//   <home>/Logs        the app's log (vexo.log, and vexo.log.1 before it)
//   <home>/vexo.lock   held by the app that uses the home (claimHome)
//   <home>/Push        what the push stand-in holds until the app acknowledges it (sandbox runs)
// The bundle may instead point at the source assets folder. The folders are
// made readable by their owner only (0700); something else in the place of
// one, a link included, is set aside (LocalFiles).
class Paths {
public:
    // Makes `home` the home folder, made when missing. Returns whether it is
    // a folder that can be used; when not, `why` says why ("its file system
    // is read-only", "it is a file, not a folder", ...).
    static bool setHome(const std::string& home, std::string* why = nullptr);
    // The home folder when none is named: VEXO_HOME, else ~/.vexo (only its
    // name: nothing is made).
    static std::string defaultHome();
    static void setBundle(const std::string& bundle);
    static const std::string& home();
    static std::string bundle();
    static std::string documents();
    static std::string caches();
    static std::string preferences();
    static std::string logs();
    // <bundle>/images/<name>.png resolved for an image name, "" if missing.
    static std::string imagePath(const std::string& name);
    // Make a fresh temporary home (tests).
    static std::string makeTempHome(const std::string& prefix = "vexo");

    // One app per home folder. Claims the home for this process until it
    // ends: a lock on <home>/vexo.lock that the system lets go of when the
    // process ends, however it ends (a crash leaves the file behind, never
    // the lock), with the process id in the file for the next one to name.
    // Taken before anything else of the home is read or written; once the
    // home is ours, the unfinished files of writes that an earlier run was
    // killed in are removed from it, its folders and theirs. A lock file of another
    // user is neither changed nor written: it is named in `why`.
    enum class Claim {
        Ours,    // this process has the home now
        InUse,   // another process has it: `holder` is its process id (0 when unknown)
        Failed,  // the lock file cannot be used: `why` names it and says why
    };
    struct ClaimResult {
        Claim claim = Claim::Failed;
        long holder = 0;
        std::string why;
    };
    static ClaimResult claimHome();
    // Whether a start could use `home` (setHome, then claimHome), looking
    // only: nothing in or at it is made, set aside, written or closed up,
    // and no home is set. Ours when it could; InUse when another process
    // holds it; Failed with what a start would say.
    static ClaimResult checkHome(const std::string& home);
    // Lets the claim go (tests; the app holds it to its end).
    static void releaseHome();
};

}  // namespace kit
