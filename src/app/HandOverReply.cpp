/*
 * Copies share one Answer; Tell empties its callback before calling it, so it fires only once, and
 * the last copy to be destroyed sends false if it was never told.
 */
#include "HandOverReply.h"

#include <utility>

struct HandOverReply::Answer {
    std::function<void(bool)> tell;
    std::function<bool()> waiting;
    ~Answer() {
        if (tell)
            tell(false);
    }
};

HandOverReply::HandOverReply(std::function<void(bool opened)> tell, std::function<bool()> waiting)
    : m_answer(std::make_shared<Answer>()) {
    m_answer->tell = std::move(tell);
    m_answer->waiting = std::move(waiting);
}

void HandOverReply::Tell(bool opened) const {
    if (!m_answer || !m_answer->tell)
        return;
    std::exchange(m_answer->tell, {})(opened);
}

bool HandOverReply::Waiting() const {
    // A default reply, or one with no waiting callback, counts as waiting; once told, a reply
    // never does.
    return !m_answer || !m_answer->waiting || (m_answer->tell && m_answer->waiting());
}
