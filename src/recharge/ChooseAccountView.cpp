#include "recharge/ChooseAccountView.h"

#include <algorithm>

#include "kit/foundation/Log.h"
#include "kit/foundation/Text.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/LongPressGestureRecognizer.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/ShapeView.h"
#include "kit/ui/TapGestureRecognizer.h"
#include "service/GameModel.h"
#include "service/JsonRead.h"
#include "service/ServerController.h"
#include "service/TempData.h"
#include "service/ToolClass.h"
#include "service/UserModel.h"

using kit::Color;
using kit::Rect;

std::shared_ptr<ChooseAccountView> ChooseAccountView::create(const Rect& frame, std::shared_ptr<GameModel> gameModel)
{
    auto view = std::make_shared<ChooseAccountView>(frame, std::move(gameModel));
    view->getHistoryAccount();
    return view;
}

ChooseAccountView::ChooseAccountView(const Rect& frame, std::shared_ptr<GameModel> gm)
    : kit::View(frame), gameModel(std::move(gm)), w(frame.width()), h(40)
{
    backgroundColor = Color::white();
}

void ChooseAccountView::getHistoryAccount()
{
    auto user = TempData::getuserdata();
    std::weak_ptr<ChooseAccountView> weak = std::static_pointer_cast<ChooseAccountView>(shared_from_this());
    ServerController::getHistoryAcc(
        user ? user->username : std::nullopt, user ? user->token : std::nullopt, std::string(),
        gameModel ? gameModel->plat_id : std::nullopt, std::string(), std::string(),
        [weak](const nlohmann::json& answer) {
            kit::Log::line(kit::jsonText(answer));
            auto view = weak.lock();
            if (!view)
                return;
            if (JsonRead::text(answer, "state") == "ok") {
                const auto data = answer.is_object() ? answer.find("data") : answer.end();
                if (data == answer.end() || data->is_null())
                    ToolClass::showMessage("无历史账号");
                else if (data->is_array())
                    view->accAry = *data;
            } else if (auto msg = JsonRead::text(answer, "msg")) {
                ToolClass::showMessage(*msg);
            }
            view->initSubview();
        },
        [](const std::string& error) { kit::Log::line("error " + error); });
}

void ChooseAccountView::initSubview()
{
    cornerRadius = 10;
    masksToBounds = true;

    auto title = kit::make<kit::Label>(Rect(10, 0, w - 20, 40));
    title->setText("请选择游戏账号");
    title->font = kit::Font::system(18);
    title->textColor = Color::fromHex(0x1B1B1B);
    addSubview(title);

    auto rule = kit::make<kit::View>(Rect(0, 40, w, 0.5));
    rule->backgroundColor = Color::fromHex(0xE8E8E8);
    addSubview(rule);

    // Eight rows show; more scroll. The list keeps room for title and
    // footer even when its own answer holds more accounts than the one
    // that sized it.
    const std::size_t n = accAry.size();
    const double rowsHeight = static_cast<double>(n) * h;
    const double shown = std::min({rowsHeight, 8 * h, std::max(0.0, bounds().height() - 80)});
    scrollView = kit::make<kit::ScrollView>(Rect(0, 40, w, shown));
    scrollView->setContentSize(kit::Size(0, rowsHeight));
    addSubview(scrollView);

    auto me = std::static_pointer_cast<ChooseAccountView>(shared_from_this());
    for (std::size_t i = 0; i < n; ++i) {
        auto row = createBtn(static_cast<int>(i));
        row->setFrame(Rect(0, static_cast<double>(i) * h, w, h));
        row->tag = static_cast<long>(i);
        auto press = std::make_shared<kit::LongPressGestureRecognizer>();
        press->minimumPressDuration = 1.5;
        press->addTarget(me, &ChooseAccountView::longPressToDo);
        row->addGestureRecognizer(press);
        auto tap = std::make_shared<kit::TapGestureRecognizer>();
        tap->addTarget(me, &ChooseAccountView::btnClick);
        row->addGestureRecognizer(tap);
        scrollView->addSubview(row);
    }

    auto footer = kit::make<kit::Label>(Rect(0, bounds().height() - 30, w, 20));
    footer->setText("长按账号可清除记录");
    footer->font = kit::Font::system(15);
    footer->textColor = Color::fromHex(0x999999);
    footer->textAlignment = kit::TextAlignment::Center;
    addSubview(footer);
}

std::shared_ptr<kit::Button> ChooseAccountView::createBtn(int i)
{
    auto row = kit::make<kit::Button>(Rect(0, 0, w, 40));

    auto icon = kit::make<kit::ImageView>(Rect(10, 10, 20, 20));
    icon->setImageNamed("qv_game_sb");
    icon->userInteractionEnabled = false;
    row->addSubview(icon);

    auto name = kit::make<kit::Label>(Rect(35, 10, w - 65, 20));
    name->setText(JsonRead::text(accAry.at(static_cast<std::size_t>(i)), "plat_username").value_or(""));
    name->font = kit::Font::system(13);
    name->textColor = Color::fromHex(0x666666);
    name->userInteractionEnabled = false;
    row->addSubview(name);

    auto check = kit::make<kit::ImageView>(Rect(w - 30, 10, 20, 20));
    check->setImageNamed("qv_check");
    check->userInteractionEnabled = false;
    row->addSubview(check);

    auto line = kit::make<kit::View>(Rect(0, 39, w, 1));
    line->userInteractionEnabled = false;
    drawDashLine(line, kit::Point(0, 0), kit::Point(w, 0));
    row->addSubview(line);
    return row;
}

void ChooseAccountView::btnClick(kit::GestureRecognizer& recognizer)
{
    auto row = recognizer.view();
    if (!row || row->tag < 0 || static_cast<std::size_t>(row->tag) >= accAry.size())
        return;
    if (auto d = delegate())
        d->chooseAccount(accAry[static_cast<std::size_t>(row->tag)]);
}

void ChooseAccountView::longPressToDo(kit::GestureRecognizer& recognizer)
{
    if (recognizer.state() != kit::GestureRecognizer::State::Began)
        return;
    auto row = recognizer.view();
    if (!row || row->tag < 0 || static_cast<std::size_t>(row->tag) >= accAry.size())
        return;
    if (auto d = delegate())
        d->deleteAccount(accAry[static_cast<std::size_t>(row->tag)]);
}

void ChooseAccountView::drawDashLine(const kit::ViewPtr& view, kit::Point start, kit::Point end)
{
    if (!view)
        return;
    const Rect b = view->bounds();
    // A layer of the view's size centred on the view's bottom edge.
    auto layer = kit::make<kit::ShapeView>(Rect(0, b.height() / 2, b.width(), b.height()));
    layer->fillColor = std::nullopt;
    layer->strokeColor = Color::fromHex(0xE8E8E8);
    layer->lineWidth = 1;
    layer->lineJoin = kit::LineJoin::Round;
    layer->lineDashPattern = {3, 1};
    layer->path = kit::Path().moveTo(start).lineTo(end);
    layer->userInteractionEnabled = false;
    view->addSubview(layer);
}
