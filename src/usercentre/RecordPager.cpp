#include "usercentre/RecordPager.h"

#include <nlohmann/json.hpp>

#include "kit/foundation/Log.h"
#include "kit/foundation/OnRelease.h"
#include "kit/ui/ViewController.h"
#include "service/JsonRead.h"
#include "service/ToolClass.h"
#include "shell/UserHelper.h"

std::shared_ptr<RecordPager> RecordPager::make(std::weak_ptr<kit::ViewController> screen, Arrived arrived)
{
    return std::make_shared<RecordPager>(std::move(screen), std::move(arrived));
}

RecordPager::RecordPager(std::weak_ptr<kit::ViewController> screen, Arrived arrived)
    : screen_(std::move(screen)), arrived_(std::move(arrived))
{
}

void RecordPager::first(Send send)
{
    send_ = std::move(send);
    ++generation_;
    page_ = 1;
    busy_ = false;
    firstArrived_ = false;
    request(1);
}

void RecordPager::more()
{
    if (!send_ || busy_)
        return;
    // Until the first page has come there is nothing to add to: ask for it
    // again (it was lost, or the answer was no page).
    request(firstArrived_ ? page_ + 1 : 1);
}

void RecordPager::request(int page)
{
    busy_ = true;
    const unsigned generation = generation_;
    std::weak_ptr<RecordPager> weak = shared_from_this();
    // The exchange is over once both callbacks are released, whether one ran
    // or the transport gave up without calling either.
    auto end = kit::OnRelease::make([weak, generation] {
        if (auto pager = weak.lock(); pager && pager->generation_ == generation)
            pager->busy_ = false;
    });
    send_(
        page,
        [weak, generation, page, end](const nlohmann::json& answer) {
            if (auto pager = weak.lock())
                pager->answered(generation, page, answer);
        },
        [end](const std::string& error) { kit::Log::line("error " + error); });
}

void RecordPager::answered(unsigned generation, int page, const nlohmann::json& answer)
{
    auto screen = screen_.lock();
    if (!screen || generation != generation_) {
        kit::Log::line("records: answer for a list no longer shown; dropped");
        return;
    }
    busy_ = false;
    const bool firstPage = page == 1;
    const bool ok = answer.is_object() && JsonRead::text(answer, "state") == "ok";
    const nlohmann::json none;
    const nlohmann::json& data = answer.is_object() && answer.contains("data") ? answer["data"] : none;

    Outcome outcome = Outcome::Other;
    if (ok && data.is_null())
        outcome = Outcome::Null;
    else if (ok && data.is_array())
        outcome = Outcome::List;
    else if (UserHelper::isNoLogin(answer))
        outcome = Outcome::Expired;

    if (outcome == Outcome::List)
        page_ = page;
    if (firstPage && (outcome == Outcome::List || outcome == Outcome::Null))
        firstArrived_ = true;
    if (outcome == Outcome::Null && !firstPage)
        ToolClass::showMessage("没有更多了");
    arrived_(firstPage, outcome, outcome == Outcome::List ? data : none);
    if (outcome == Outcome::Expired)
        UserHelper::handleNoLogin(answer, screen);
}
