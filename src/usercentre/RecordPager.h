#pragma once
#include <functional>
#include <memory>

#include <nlohmann/json_fwd.hpp>

#include "service/HTTP.h"

namespace kit {
class ViewController;
}

// The paging of a record list (orders, gold, points, gift codes): page 1
// when the list is chosen, one more page at each pull-up.
//
// Only answers of the list on screen count: once the list starts again
// (another kind chosen) or its screen has gone, earlier answers are dropped.
// The page number moves on only when its page has arrived, and a pull-up
// while a page of the list is on its way asks for nothing; before the first
// page has arrived (lost, or answered with no page) a pull-up asks for the
// first page again, never for the second. A later page
// whose `data` is null shows "没有更多了"; an expired sign-in gets the usual
// rule (silent re-login, else the sign-in screen and the answer's `msg`).
class RecordPager : public std::enable_shared_from_this<RecordPager> {
public:
    // Sends the request for `page` of the list with the pager's callbacks.
    using Send = std::function<void(int page, HTTP::Success, HTTP::Failure)>;

    enum class Outcome {
        List,     // "ok" with a list (possibly empty)
        Null,     // "ok" with JSON null: no records (on the first page), no more (later)
        Expired,  // the sign-in has expired
        Other,    // any other answer
    };
    // An answer of the list on screen. `data` is the list for Outcome::List.
    using Arrived = std::function<void(bool firstPage, Outcome outcome, const nlohmann::json& data)>;

    static std::shared_ptr<RecordPager> make(std::weak_ptr<kit::ViewController> screen, Arrived arrived);

    // Page 1 of a list: `send` asks for pages of it from now on.
    void first(Send send);
    // The page after the last one that arrived, or the first page while it
    // has not arrived (nothing while a page is on its way or before a list
    // was chosen).
    void more();

    // The last page that arrived (1 before any).
    int page() const { return page_; }
    // Whether a page of the list on screen is on its way.
    bool busy() const { return busy_; }

    RecordPager(std::weak_ptr<kit::ViewController> screen, Arrived arrived);

private:
    void request(int page);
    void answered(unsigned generation, int page, const nlohmann::json& answer);

    std::weak_ptr<kit::ViewController> screen_;
    Arrived arrived_;
    Send send_;
    unsigned generation_ = 0;
    int page_ = 1;
    bool busy_ = false;
    // Whether the list's first page has come (with records or none).
    bool firstArrived_ = false;
};
