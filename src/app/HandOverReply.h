#pragma once

#include <functional>
#include <memory>

// What a later start that handed its project over waits for: whether the project opened.
// The single instance makes one per hand-over; the window tells it once, when the project
// is open or when it knows it will not open it. A reply dropped untold tells "not opened",
// so no path of the window leaves a later start believing in a project it never showed.
// Copies share one answer. A default one has nobody waiting (a project the window was
// handed in-process).
class HandOverReply {
public:
    HandOverReply() = default;
    // tell hears the answer, once; waiting says whether the later start still waits.
    HandOverReply(std::function<void(bool opened)> tell, std::function<bool()> waiting);

    // Whether a later start waits on it (not a default one).
    explicit operator bool() const { return m_answer != nullptr; }
    void Tell(bool opened) const;
    // False once the later start has given up: its project is not to be opened.
    bool Waiting() const;

private:
    struct Answer;
    std::shared_ptr<Answer> m_answer;
};
