#pragma once
#include <string>

// Plays the maker's companion payment app where there is none (a sandbox
// run, journey tests), with the companion app stand-in of the kit: it is
// installed for its address, and each address the app opens becomes its
// payment `period` seconds later (the time a person takes to pay), which
// then returns to the app with `status` ("0" paid) through the address of
// the app's own scheme, as the real companion app would. Nothing runs while
// no address is opened.
//
// A paid order is first announced to the service, as the WeChat side
// announces a payment to the real service (api "wxpay_notify", which only
// the sandbox answers), and the return follows when that exchange has
// ended: the service has booked the order by the time the app hears of it.
class CompanionAppPlayer {
public:
    // Starts playing on the main run loop; a later start replaces the
    // status. Main thread only.
    static void start(const std::string& status, double period = 1.0);
    // Ends the companion app's pending payment now and returns to the app.
    static void answer();
};
