#pragma once

// What the recharge questions panel tells the page that holds it. Each
// message says that question N has just closed (`closed` true) or opened
// (`closed` false) and how tall its answer is; the page resizes the panel
// and what holds it. A question that closes because another one opens is
// not reported.
class CZXZViewDelegate {
public:
    virtual ~CZXZViewDelegate() = default;
    virtual void openQuestion1(bool closed, double h) = 0;
    virtual void openQuestion2(bool closed, double h) = 0;
    virtual void openQuestion3(bool closed, double h) = 0;
    virtual void openQuestion4(bool closed, double h) = 0;
};
