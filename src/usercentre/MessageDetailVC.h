#pragma once
#include <memory>
#include <string>

#include "kit/ui/Button.h"
#include "kit/ui/TextView.h"
#include "service/MsgModel.h"
#include "shell/BaseVC.h"

// One pushed message, titled "系统消息". A plain message (any kind but 0)
// shows its whole body as text. A message of kind 0 carries HTML: its body
// is shown as the document's text above a bottom bar that leads to the
// account-help web page ("各平台注册步骤", MessageWebVC) and to customer
// service ("联系客服", ServiceVC). A body that cannot be read as HTML leaves
// the text empty. The message is given before the push and read once, when
// the view loads; the page changes nothing in the database.
class MessageDetailVC : public BaseVC {
public:
    std::string className() const override { return "MessageDetailVC"; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    void setMsgModel(std::shared_ptr<MsgModel> model) { msgModel = std::move(model); }
    std::shared_ptr<MsgModel> msgModel;

    // "各平台注册步骤": pushes the account-help web page.
    void to_wb();
    // "联系客服": pushes customer service.
    void to_service();

    // The body (null before the view loads) and, for HTML messages, the bar
    // under it (null otherwise).
    std::shared_ptr<kit::TextView> textView;
    kit::ViewPtr bottomBar;
};
