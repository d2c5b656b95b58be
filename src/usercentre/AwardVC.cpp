/*
 * Builds the invite-reward screen and pages its list of invited friends in from the service.
 * viewDidLoad lays out the header, the column bar and the table, then asks for page 1. The table's
 * refresh footer calls pullUp, which either repeats page 1 or asks for the next page through
 * request. request's success callback appends the page's objects to yqAry, rewrites the two totals
 * and reloads the table, which reads yqAry through the data-source methods. loading_ and
 * firstArrived_ are the state that pullUp consults.
 */
#include "usercentre/AwardVC.h"

#include "kit/foundation/Log.h"
#include "kit/foundation/Text.h"
#include "kit/ui/Button.h"
#include "kit/ui/NavigationBar.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/RefreshFooter.h"
#include "kit/ui/Screen.h"
#include "service/JsonRead.h"
#include "service/ServerController.h"
#include "service/TempData.h"
#include "service/ToolClass.h"
#include "usercentre/JLCell.h"

namespace {

// The identifier under which JLCell rows are both dequeued and created; the two uses must agree.
const char* const kCellId = "JLCell";

std::shared_ptr<kit::Label> label(const kit::Rect& frame, const std::string& text, double size,
                                  const kit::Color& colour)
{
    auto l = std::make_shared<kit::Label>(frame);
    l->setText(text);
    l->font = kit::Font::system(size);
    l->textColor = colour;
    l->textAlignment = kit::TextAlignment::Center;
    return l;
}

// The navigation bar's background, made see-through while this screen shows.
void setBarBackgroundAlpha(kit::ViewController& vc, double alpha)
{
    auto nav = vc.navigationController();
    if (!nav)
        return;
    // Nothing changes when the screen has no navigation controller or the bar has no subviews;
    // only the bar's first subview is faded.
    auto bar = nav->navigationBar();
    if (bar && !bar->subviews().empty())
        bar->subviews().front()->alpha = alpha;
}

}  // namespace

void AwardVC::viewDidLoad()
{
    BaseVC::viewDidLoad();
    setTitle("好友奖励");
    yqAry = nlohmann::json::array();
    page = 1;
    // initSubView must run before addData, because the answer's callback writes to the labels and
    // the table that it creates.
    initSubView();
    addData();
}

void AwardVC::viewWillAppear(bool animated)
{
    BaseVC::viewWillAppear(animated);
    // The bar is faded for the red header here and restored to opaque on leaving, so other screens
    // get their normal bar back.
    setBarBackgroundAlpha(*this, 0);
}

void AwardVC::viewWillDisappear(bool animated)
{
    BaseVC::viewWillDisappear(animated);
    setBarBackgroundAlpha(*this, 1);
}

void AwardVC::initSubView()
{
    auto self = std::static_pointer_cast<AwardVC>(shared_from_this());
    const kit::Rect screen = kit::Screen::main().bounds();
    const double W = screen.width(), H = screen.height();
    const kit::Color white = kit::Color::white();

    // The header takes the top 200 points; the column bar fills 200–240 and the table the rest, H
    // - 240 tall.
    auto header = std::make_shared<kit::View>(kit::Rect(0, 0, W, 200));
    header->backgroundColor = ToolClass::colorWithHex(0xff5151);
    auto picture = std::make_shared<kit::ImageView>(kit::Rect(0, 0, W, 200));
    picture->setImageNamed("qv_home_invite_bg");
    header->addSubview(picture);

    auto title = std::make_shared<kit::Label>(kit::Rect(0, 20, W, 44));
    title->setText("我的奖励");
    title->textColor = white;
    title->font = kit::Font::bold(18);
    title->textAlignment = kit::TextAlignment::Center;
    header->addSubview(title);

    auto backBtn = std::make_shared<kit::Button>(kit::Button::Type::Custom, kit::Rect(0, 20, 50, 44));
    auto arrow = std::make_shared<kit::ImageView>(kit::Rect(15, 12, 10, 20));
    arrow->setImageNamed("qv_back_white");
    backBtn->addSubview(arrow);
    backBtn->addTarget(self, &AwardVC::back, kit::ControlEvent::TouchUpInside);
    header->addSubview(backBtn);

    // A translucent white line, 60 points tall at the centre, separates the gold total on the left
    // half from the friend count on the right.
    auto divider = std::make_shared<kit::View>(kit::Rect(W / 2, 100, 1, 60));
    divider->backgroundColor = kit::Color::fromHex(0xffffff, 0.2);
    header->addSubview(divider);
    header->addSubview(label(kit::Rect(0, 100, W / 2, 30), "累计奖励（金币）", 18, white));
    yqnumLabel = label(kit::Rect(0, 130, W / 2, 30), "", 20, white);
    header->addSubview(yqnumLabel);
    header->addSubview(label(kit::Rect(W / 2, 100, W / 2, 30), "好友人数（人）", 18, white));
    rsnumLabel = label(kit::Rect(W / 2, 130, W / 2, 30), "", 20, white);
    header->addSubview(rsnumLabel);
    view()->addSubview(header);

    auto columns = std::make_shared<kit::View>(kit::Rect(0, 200, W, 40));
    columns->backgroundColor = ToolClass::colorWithHex(0xeeeeee);
    const char* names[] = {"好友账号", "注册时间", "我获得的奖励"};
    for (int i = 0; i < 3; ++i)
        columns->addSubview(label(kit::Rect(i * W / 3, 0, W / 3, 40), names[i], 15, kit::Color::black()));
    auto rule = std::make_shared<kit::View>(kit::Rect(0, 39.5, W, 0.5));
    rule->backgroundColor = ToolClass::colorWithHex(0xe7e7e7);
    columns->addSubview(rule);
    view()->addSubview(columns);

    jlTableView = std::make_shared<kit::TableView>(kit::Rect(0, 240, W, H - 240));
    jlTableView->setDelegate(std::static_pointer_cast<kit::TableViewDelegate>(self));
    jlTableView->setDataSource(std::static_pointer_cast<kit::TableViewDataSource>(self));
    auto footer = std::make_shared<kit::View>();
    footer->backgroundColor = white;
    jlTableView->setTableFooterView(footer);
    // The footer's closure holds the screen only weakly, so it doesn't keep the screen alive, and
    // a pull-up after the screen has gone does nothing.
    std::weak_ptr<AwardVC> weak = self;
    kit::RefreshFooter::install(jlTableView, [weak] {
        if (auto vc = weak.lock())
            vc->pullUp();
    });
    view()->addSubview(jlTableView);
}

void AwardVC::pullUp()
{
    // The footer stops refreshing at once; a pull-up while a page is still
    // on its way asks for nothing, so pages arrive in order. Until the first
    // page has come (lost, or refused) a pull-up asks for it again.
    if (!loading_.busy()) {
        // page only grows here, once page 1 has come and no request is under way: after page 3, a
        // pull-up asks for page 4.
        if (firstArrived_) {
            page += 1;
            addData1();
        } else {
            addData();
        }
    }
    // Runs whether or not a request was sent, so a refused pull-up still ends the footer's
    // refreshing state.
    if (auto footer = kit::RefreshFooter::of(*jlTableView))
        footer->endRefreshing();
}

void AwardVC::addData() { request(true); }

void AwardVC::addData1() { request(false); }

void AwardVC::request(bool first)
{
    const auto user = TempData::getuserdata();
    // With nobody signed in, nothing is sent and no hold is taken, so the screen is never marked
    // busy.
    if (!user)
        return;
    std::weak_ptr<AwardVC> weak = std::static_pointer_cast<AwardVC>(shared_from_this());
    // Both callbacks capture the hold, so pullUp treats the request as under way until the
    // transport has released both of them.
    auto hold = loading_.take();
    ServerController::getInviteRecord(
        user->username, user->token, page,
        [weak, first, hold](const nlohmann::json& answer) {
            auto self = weak.lock();
            if (!self)
                return;
            // Every answer is logged, refused ones included.
            kit::Log::line(kit::jsonText(answer));
            if (JsonRead::text(answer, "state") != "ok")
                return;
            // Only an "ok" answer to a first-page request counts. A refused or lost answer leaves
            // firstArrived_ false, so the next pull-up asks for page 1 again.
            if (first)
                self->firstArrived_ = true;
            const nlohmann::json data = answer.value("data", nlohmann::json());
            // Missing or null data ends the list. On a later page it only brings a toast; on the
            // first it shows zero totals and the empty-state picture in place of the table.
            if (data.is_null()) {
                if (!first) {
                    ToolClass::showMessage("没有更多了");
                    return;
                }
                const kit::Rect screen = kit::Screen::main().bounds();
                const double W = screen.width(), H = screen.height();
                self->yqnumLabel->setText("0个");
                self->rsnumLabel->setText("0人");
                // The picture is made once and kept in noneImg. On a 375-point-wide screen it is a
                // 175-point square at x 100, so it is centred across, with its top at (H - 200) /
                // 2.
                if (!self->noneImg) {
                    self->noneImg = std::make_shared<kit::ImageView>(kit::Rect(100, (H - 200) / 2, W - 200, W - 200));
                    self->noneImg->setImageNamed("jqd_f_none.png");
                    self->view()->addSubview(self->noneImg);
                }
                self->jlTableView->hidden = true;
                return;
            }
            // Items that are not objects are skipped, and a page without a list still updates the
            // totals.
            if (const auto list = JsonRead::list(data, "list"))
                for (const auto& item : *list)
                    if (item.is_object())
                        self->yqAry.push_back(item);
            // The totals show the latest answer's figures; a missing sum or count leaves its label
            // blank.
            self->yqnumLabel->setText(JsonRead::text(data, "sum").value_or(""));
            self->rsnumLabel->setText(JsonRead::text(data, "count").value_or(""));
            self->jlTableView->reloadData();
        },
        [hold](const std::string& error) { kit::Log::line("error " + error); });
}

long AwardVC::numberOfRowsInSection(kit::TableView&, long) { return static_cast<long>(yqAry.size()); }

std::shared_ptr<kit::TableViewCell> AwardVC::cellForRowAtIndexPath(kit::TableView& tv, const kit::IndexPath& ip)
{
    auto cell = std::dynamic_pointer_cast<JLCell>(tv.dequeueReusableCell(kCellId));
    if (!cell)
        cell = std::make_shared<JLCell>(kCellId);
    const auto row = static_cast<std::size_t>(ip.row);
    // A row beyond yqAry gets a null record instead of reading past the end.
    cell->setCellData(row < yqAry.size() ? yqAry[row] : nlohmann::json());
    return cell;
}

void AwardVC::didSelectRowAtIndexPath(kit::TableView& tv, const kit::IndexPath& ip)
{
    // Selection is only cleared, with animation; a row leads nowhere.
    tv.deselectRowAtIndexPath(ip, true);
}

void AwardVC::back()
{
    if (auto nav = navigationController())
        nav->pop(true);
}
