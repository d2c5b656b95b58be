#pragma once
#include <memory>
#include <optional>
#include <string>

#include "kit/ui/Color.h"
#include "kit/ui/Geometry.h"

namespace kit {
class ImageView;
class Label;
class View;
}  // namespace kit

struct GameModel;

// Pieces that the 80-point game rows of the new-games and my-games screens
// share: the icon, labels, the rule at the foot, the measured name and the
// kind line.
class GameRowParts {
public:
    // The 60-point icon at (10, 10) showing the placeholder "qv_place_head";
    // with rounded corners (12) when `rounded`.
    static std::shared_ptr<kit::ImageView> icon(const std::shared_ptr<kit::View>& content, bool rounded);
    // The icon of `game` (its `gameicon`) through the image loader, the
    // placeholder until it comes.
    static void showIcon(kit::ImageView& icon, const GameModel& game);
    // A label in the system font of `size`, in `color` when given.
    static std::shared_ptr<kit::Label> label(const std::shared_ptr<kit::View>& content, const kit::Rect& frame,
                                             double size, std::optional<kit::Color> color = std::nullopt);
    // The 0.5-point rule in #e8e8e8 at the foot of the row, `width` wide.
    static void bottomRule(const std::shared_ptr<kit::View>& content, double width);
    // How wide `name` is measured in the system font of `size` (ToolClass's
    // spaced-text size at the screen's width).
    static double nameWidth(const std::string& name, double size);
    // "<genre> | 手机页游" for a browser game (`client_type` "3"), else
    // "<genre> | <fsize>M".
    static std::string kindText(const GameModel& game);
};
