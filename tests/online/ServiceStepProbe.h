#pragma once

#include "FakeService.h"
#include "WaitUntil.h"

#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>
#include <string>

// Holds back the service's reply to the next request of one operation until the window's
// thread has handled an event while that request was in flight: the probe's timer, which
// runs on that thread, sees the request arrive, runs meanwhile (what the user does while
// the dialog waits) and lets the reply go. A window that waits on the network runs no timer
// then: the service answers after the hang bound, and Served() says so.
class ServiceStepProbe {
public:
    ServiceStepProbe(fake::FakeService& service, std::string operation, fake::FakeHandler answer,
                     std::function<void()> meanwhile)
        : m_service(service), m_operation(std::move(operation)) {
        // Shared with the service's thread, which may still answer while the probe goes.
        auto state = m_state;
        service.SetHandler(m_operation, [state, answer = std::move(answer)](const fake::FakeRequest& r) {
            if (!state->released.load()) {
                state->holding = true;
                tamvik_test::WaitUntil([state] { return state->released.load(); });
                state->holding = false;
            }
            return answer(r);
        });
        QObject::connect(&m_timer, &QTimer::timeout, [this, meanwhile = std::move(meanwhile)] {
            // The service holds the request's reply back.
            if (!m_state->holding.load())
                return;
            m_timer.stop();
            meanwhile();
            // Decided here, on the window's thread, before the reply is let go: a test that
            // stops waiting as soon as `meanwhile` is done still sees it.
            m_state->servedInFlight = m_state->holding.load();
            m_state->released = true;
        });
        m_timer.start(2);
    }
    // The operation goes back to its default reply.
    ~ServiceStepProbe() {
        m_state->released = true;
        m_timer.stop();
        m_service.ResetOperation(m_operation);
    }
    ServiceStepProbe(const ServiceStepProbe&) = delete;
    ServiceStepProbe& operator=(const ServiceStepProbe&) = delete;

    // The window served an event while the request was in flight.
    bool Served() const { return m_state->servedInFlight.load(); }

private:
    struct State {
        std::atomic<bool> released{false};
        std::atomic<bool> holding{false}; // the service holds the reply back
        std::atomic<bool> servedInFlight{false};
    };
    fake::FakeService& m_service;
    std::string m_operation;
    std::shared_ptr<State> m_state = std::make_shared<State>();
    QTimer m_timer;
};
