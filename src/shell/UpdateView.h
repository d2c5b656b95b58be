#pragma once
#include <memory>
#include <string>
#include <vector>

#include "kit/ui/Label.h"
#include "kit/ui/View.h"
#include "shell/UpdateViewDelegate.h"

// The new-version dialog: a red title "有新版本更新啦！", the numbered
// changes, two closing lines and the button "立即更新". It has no close
// control.
//
// Built from the pieces of the service's update text: pieces 0 and 1 are
// the closing lines, pieces 2 to n - 1 the numbered changes 1 to n - 2.
// With fewer than two pieces the missing closing lines stay empty.
class UpdateView : public kit::View {
public:
    UpdateView(const kit::Rect& frame, const std::vector<std::string>& strAry);
    std::string className() const override { return "UpdateView"; }

    // Lays out the dialog for the pieces (W = the dialog's width).
    void initSubview(const std::vector<std::string>& strAry);
    // The button's action: asks the delegate to update.
    void updateNow();
    // A round red badge showing `text`.
    static std::shared_ptr<kit::Label> createNum(const std::string& text);

    void setDelegate(std::weak_ptr<UpdateViewDelegate> d) { delegate_ = std::move(d); }
    std::shared_ptr<UpdateViewDelegate> delegate() const { return delegate_.lock(); }

private:
    std::weak_ptr<UpdateViewDelegate> delegate_;
};
