#pragma once
#include <string>

namespace kit {

// The device the app runs on: what screens may ask of it.
class Device {
public:
    static Device& current();

    // The operating system's version text ("9.3.5" by default; tests set
    // others).
    const std::string& systemVersion() const { return systemVersion_; }
    void setSystemVersion(std::string version) { systemVersion_ = std::move(version); }
    // The leading decimal number of the version text ("9.3.5" reads 9.3;
    // 0 when the text starts with no number).
    double systemVersionNumber() const;

    const std::string& model() const { return model_; }
    void reset();

private:
    Device() { reset(); }
    std::string systemVersion_;
    std::string model_;
};

}  // namespace kit
