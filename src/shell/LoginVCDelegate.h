#pragma once

// What the sign-in screen tells the screen that presented it. Both optional.
class LoginVCDelegate {
public:
    virtual ~LoginVCDelegate() = default;
    // The user signed in; the new user is already current and stored.
    virtual void loginSuccess() {}
    // The service refused the sign-in (its msg is toasted); the screen stays.
    virtual void loginFail() {}
};
