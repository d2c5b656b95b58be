#pragma once
#include <optional>
#include <string>
#include <vector>

namespace kit {

// The maker's companion payment app, which pays an order through WeChat and
// then opens the application again. This stand-in pays nothing: it takes
// the address the application opens it with,
//   VUZERAZ://info=<order number>&<payment link>&<return scheme>
// (each part percent-encoded), keeps that payment pending, and lets a test
// (or a sandbox run) end it with the status the real app would report ("0"
// paid). Ending it gives the address through which the app returns:
//   <return scheme>:///status=<status>
// Whoever plays the system hands that address to the application.
// Main thread only.
class CompanionPayClient {
public:
    static constexpr const char* kScheme = "VUZERAZ";

    struct Payment {
        std::string orderNo;
        std::string payUrl;
        std::string returnScheme;
    };

    static CompanionPayClient& shared();

    // The companion app's part of an address; none when `url` is not one of
    // its addresses or lacks one of the three parts. Decoded bytes that are
    // not UTF-8 become U+FFFD.
    static std::optional<Payment> parse(const std::string& url);

    // The application opened `url`. True when it is the companion app's
    // address: its payment becomes the pending one (the app takes one
    // payment at a time, so a later one replaces one still pending).
    bool open(const std::string& url);

    bool hasPendingPayment() const { return pending_.has_value(); }
    const std::optional<Payment>& pendingPayment() const { return pending_; }
    // Every payment it was handed, in order.
    const std::vector<Payment>& payments() const { return payments_; }

    // Ends the pending payment with `status`. Returns the address to return
    // to the application through; none when no payment is pending or its
    // return scheme is not a plain scheme name (nothing is returned then).
    std::optional<std::string> finish(const std::string& status);

    void reset();

private:
    CompanionPayClient() = default;
    std::optional<Payment> pending_;
    std::vector<Payment> payments_;
};

}  // namespace kit
