#pragma once

// What the new-version dialog asks of the screen that shows it.
class UpdateViewDelegate {
public:
    virtual ~UpdateViewDelegate() = default;
    // "立即更新" was tapped: start the update. The dialog stays on screen.
    virtual void updateRightNow() = 0;
};
