#pragma once
#include <string>

namespace kit {

// Every folder of the app lives under one home folder chosen at start:
//   <home>/Bundle      the app bundle (assets; may hold _CodeSignature)
//   <home>/Documents   the database
//   <home>/Caches      image cache
//   <home>/Preferences user defaults
// The bundle may instead point at the source assets folder.
class Paths {
public:
    static void setHome(const std::string& home);
    static void setBundle(const std::string& bundle);
    static const std::string& home();
    static std::string bundle();
    static std::string documents();
    static std::string caches();
    static std::string preferences();
    // <bundle>/images/<name>.png resolved for an image name, "" if missing.
    static std::string imagePath(const std::string& name);
    // Make a fresh temporary home (tests).
    static std::string makeTempHome(const std::string& prefix = "vexo");
};

}  // namespace kit
