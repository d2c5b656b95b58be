#pragma once

// What the "no code received" help popup asks of its owner. Both optional.
class CodeViewDelegate {
public:
    virtual ~CodeViewDelegate() = default;
    // The close button: remove the popup and its mask.
    virtual void codeViewClose() {}
    // "点击加入": open the players' QQ help group.
    virtual void join_qq() {}
};
