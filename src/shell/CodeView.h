#pragma once
#include <memory>
#include <string>

#include "kit/ui/View.h"
#include "shell/CodeViewDelegate.h"

// The help popup of the sign-in screen for users who receive no SMS code:
// a close button above a white card that invites them to the QQ help group
// with the number `num`.
class CodeView : public kit::View {
public:
    CodeView(const kit::Rect& frame, const std::string& num);
    std::string className() const override { return "CodeView"; }

    void setDelegate(std::weak_ptr<CodeViewDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<CodeViewDelegate> delegate() const { return delegate_.lock(); }

    // The button actions: tell the delegate.
    void join();
    void close();

private:
    void initSubview(const std::string& num);

    std::weak_ptr<CodeViewDelegate> delegate_;
};
