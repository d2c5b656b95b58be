#include "kit/clients/CompanionPayClient.h"

#include <cctype>

#include "kit/foundation/Text.h"

namespace kit {

namespace {

bool sameLetters(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// A scheme name: a letter, then letters, digits, "+", "-" or ".".
bool plainScheme(const std::string& s) {
    if (s.empty() || s.size() > 32 || !std::isalpha(static_cast<unsigned char>(s[0]))) return false;
    for (char c : s)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return false;
    return true;
}

}  // namespace

CompanionPayClient& CompanionPayClient::shared() {
    static CompanionPayClient* client = new CompanionPayClient();  // lives until the process ends
    return *client;
}

std::optional<CompanionPayClient::Payment> CompanionPayClient::parse(const std::string& url) {
    const std::string scheme = kScheme;
    const std::string lead = "://info=";
    if (url.size() < scheme.size() + lead.size() || !sameLetters(url.substr(0, scheme.size()), scheme) ||
        url.compare(scheme.size(), lead.size(), lead) != 0)
        return std::nullopt;
    const std::vector<std::string> parts = split(url.substr(scheme.size() + lead.size()), "&");
    if (parts.size() != 3) return std::nullopt;
    return Payment{validUtf8(percentDecode(parts[0])), validUtf8(percentDecode(parts[1])),
                   validUtf8(percentDecode(parts[2]))};
}

bool CompanionPayClient::open(const std::string& url) {
    auto payment = parse(url);
    if (!payment) return false;
    payments_.push_back(*payment);
    pending_ = std::move(payment);
    return true;
}

std::optional<std::string> CompanionPayClient::finish(const std::string& status) {
    if (!pending_) return std::nullopt;
    const Payment done = *pending_;
    pending_.reset();
    if (!plainScheme(done.returnScheme)) return std::nullopt;
    return done.returnScheme + ":///status=" + percentEncode(status);
}

void CompanionPayClient::reset() {
    pending_.reset();
    payments_.clear();
}

}  // namespace kit
