#pragma once

#include <functional>
#include <utility>

// When a page object made in QML appears and leaves: it appears once it is on screen with its
// component complete, and leaves when it goes off screen after that.
class ScreenPresence {
public:
    ScreenPresence(std::function<void()> appear, std::function<void()> leave)
        : m_appear(std::move(appear)), m_leave(std::move(leave)) {}

    bool onScreen() const { return m_onScreen; }
    // QQmlParserStatus: between the two, a change of the flag waits for the component.
    void classBegin() { m_complete = false; }
    void componentComplete() {
        m_complete = true;
        if (m_onScreen) m_appear();
    }
    // Sets the flag; `changed` (the property's signal) runs before the page appears or leaves.
    void setOnScreen(bool on, const std::function<void()>& changed) {
        if (on == m_onScreen) return;
        m_onScreen = on;
        changed();
        if (!m_complete) return;
        if (on)
            m_appear();
        else
            m_leave();
    }

private:
    std::function<void()> m_appear;
    std::function<void()> m_leave;
    bool m_complete = true;
    bool m_onScreen = false;
};
