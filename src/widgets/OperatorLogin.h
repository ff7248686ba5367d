#pragma once

#include <functional>

// The operator's log-in with the answer service and the rights it gave, as the owners of
// the main window read it. The online commands implement it; the window hands it to the
// owners that need it as it makes them.
struct OperatorLogin {
    // Asks the service for the operator's rights (the log-in of Option.ini).
    virtual void AuthenticateUser() = 0;
    // Runs step once the user's rights are known (at once when no log-in is under way).
    virtual void AfterLogin(std::function<void()> step) = 0;
    virtual bool FullUser() const = 0;
    // The rights are decided and restricted (without the open command).
    virtual bool Restricted() const = 0;

protected:
    ~OperatorLogin() = default;
};
