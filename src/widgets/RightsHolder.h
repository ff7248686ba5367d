#pragma once

// A window with a command that follows the user's rights in a way the rights table cannot
// switch by itself (a state the window keeps, not a control's visibility): the table hands
// it the decision.
class RightsHolder {
public:
    virtual void SetChangeAllowed(bool allowed) = 0;

protected:
    ~RightsHolder() = default;
};
