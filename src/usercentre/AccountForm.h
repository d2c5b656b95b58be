#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "kit/ui/Button.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/TextField.h"
#include "kit/ui/TextInputTraits.h"
#include "service/HTTP.h"

// The form of the registration and password screens: on a scroll view that
// fills the screen, a white panel of 50-point rows (grey caption, field),
// ruled in light grey, and a red button under it.
struct AccountForm {
    struct Row {
        std::string caption;
        double fieldWidth = 200;
        kit::KeyboardType keyboard = kit::KeyboardType::Default;
        bool secure = false;  // the entry is hidden
        std::string placeholder;
    };

    // Builds the form in `view`: captions `captionWidth` wide, the button
    // titled `buttonTitle` with its top at `buttonTop`.
    static AccountForm build(kit::View& view, double captionWidth, const std::vector<Row>& rows,
                             const std::string& buttonTitle, double buttonTop);

    // The success callback of a form's request: nothing once `screen` has
    // gone; an "ok" answer goes to `done`, any other shows its `msg`.
    template <class VC>
    static HTTP::Success whenOk(std::weak_ptr<VC> screen, std::function<void(VC&, const nlohmann::json&)> done)
    {
        return [screen, done](const nlohmann::json& answer) {
            if (auto vc = screen.lock()) {
                if (isOk(answer))
                    done(*vc, answer);
                else
                    showMessage(answer);
            }
        };
    }
    static bool isOk(const nlohmann::json& answer);
    // The answer's `msg` as a toast (nothing when it has none).
    static void showMessage(const nlohmann::json& answer);

    std::shared_ptr<kit::ScrollView> scroll;
    kit::ViewPtr panel;
    std::vector<std::shared_ptr<kit::TextField>> fields;  // in row order
    std::shared_ptr<kit::Button> button;
};
