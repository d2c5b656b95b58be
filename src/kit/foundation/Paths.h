#pragma once
#include <string>

namespace kit {

// Every folder of the app lives under one home folder chosen at start:
//   <home>/Bundle      the app bundle (assets; may hold _CodeSignature)
//   <home>/Documents   the database
//   <home>/Caches      image cache
//   <home>/Preferences user defaults
//   <home>/Logs        the app's log (vexo.log, and vexo.log.1 before it)
// The bundle may instead point at the source assets folder. The folders are
// made readable by their owner only (0700); something else in the place of
// one is set aside (LocalFiles).
class Paths {
public:
    static void setHome(const std::string& home);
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
};

}  // namespace kit
