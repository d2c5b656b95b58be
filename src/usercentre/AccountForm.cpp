/*
 * Lays out the shared form of the account screens and reads the service's answers to their
 * requests. build puts a full-screen scroll view into the given view, with the ruled panel and the
 * button on it, and returns the form with its fields in row order. isOk and showMessage are what
 * the whenOk callback uses to choose between the screen's own handler and a toast.
 */
#include "usercentre/AccountForm.h"

#include <nlohmann/json.hpp>

#include "kit/ui/Label.h"
#include "kit/ui/Screen.h"
#include "service/JsonRead.h"
#include "service/ToolClass.h"

using kit::Color;
using kit::Rect;

AccountForm AccountForm::build(kit::View& view, double captionWidth, const std::vector<Row>& rows,
                               const std::string& buttonTitle, double buttonTop)
{
    const Rect screen = kit::Screen::main().bounds();
    const double W = screen.width();
    AccountForm form;
    form.scroll = kit::make<kit::ScrollView>(Rect(0, 0, W, screen.height()));
    view.addSubview(form.scroll);

    const double height = 50.0 * static_cast<double>(rows.size());
    form.panel = kit::make<kit::View>(Rect(0, 0, W, height));
    form.panel->backgroundColor = Color::white();
    form.scroll->addSubview(form.panel);
    // Rules along the top, between the rows and along the bottom.
    std::vector<double> rules{0};
    // For three rows the rules fall at y 0, 50, 99.5 and 149.5: the first two are fixed, and each
    // later one sits half a point above its row's lower edge.
    for (std::size_t i = 1; i <= rows.size(); ++i)
        rules.push_back(i == 1 ? 50 : 50.0 * static_cast<double>(i) - 0.5);
    for (double y : rules) {
        auto rule = kit::make<kit::View>(Rect(0, y, W, 0.5));
        rule->backgroundColor = Color::fromHex(0xe8e8e8);
        form.panel->addSubview(rule);
    }

    // Only the first three rows get a caption and a field, so fields never holds more than three
    // entries; any further rows are ruled but empty.
    const double tops[] = {0, 50.5, 100};
    for (std::size_t i = 0; i < rows.size() && i < 3; ++i) {
        const Row& row = rows[i];
        auto caption = kit::make<kit::Label>(Rect(20, tops[i] + 10, captionWidth, 30));
        caption->setText(row.caption);
        caption->font = kit::Font::system(15);
        caption->textColor = Color::fromHex(0x666666);
        form.panel->addSubview(caption);

        // The field starts 10 points right of the caption: with captionWidth 65 it starts at x 95.
        auto field = kit::make<kit::TextField>(Rect(20 + captionWidth + 10, tops[i] + 10, row.fieldWidth, 30));
        field->font = kit::Font::system(15);
        field->keyboardType = row.keyboard;
        field->secureTextEntry = row.secure;
        field->placeholder = row.placeholder;
        form.panel->addSubview(field);
        form.fields.push_back(field);
    }

    // The button sits on the scroll view, not the panel, so buttonTop counts from the top of the
    // scroll content and must clear the panel's height (150 for three rows).
    form.button = kit::make<kit::Button>(kit::Button::Type::Custom, Rect(30, buttonTop, W - 60, 40));
    form.button->setTitle(buttonTitle);
    form.button->setTitleColor(Color::white());
    form.button->titleLabel()->font = kit::Font::system(15);
    form.button->backgroundColor = Color::fromHex(0xff5151);
    form.button->cornerRadius = 5;
    form.scroll->addSubview(form.button);
    return form;
}

bool AccountForm::isOk(const nlohmann::json& answer)
{
    // Anything that is not an object, or has no "ok" state, counts as a refusal.
    return answer.is_object() && JsonRead::text(answer, "state") == "ok";
}

void AccountForm::showMessage(const nlohmann::json& answer)
{
    if (auto msg = JsonRead::text(answer, "msg"))
        ToolClass::showMessage(*msg);
}
