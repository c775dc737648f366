/*
 * Swallows mouse, wheel, keyboard, touch and tablet events through an event filter that sits on
 * the application object between engage() and release(). Paint, timer and close events pass, so
 * the window can still redraw and be asked to close.
 */
#include "input_blocker.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

namespace {

bool isOperatorInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
        return true;
    default:
        return false;
    }
}

} // namespace

InputBlocker::InputBlocker(QWidget *window) : QObject(window), m_window(window) {}

InputBlocker::~InputBlocker()
{
    release();
}

void InputBlocker::engage()
{
    if (m_engaged)
        return;
    QCoreApplication::instance()->installEventFilter(this);
    m_engaged = true;
}

void InputBlocker::release()
{
    if (!m_engaged)
        return;
    // The application object may be gone by the time the destructor gets here.
    if (auto *app = QCoreApplication::instance())
        app->removeEventFilter(this);
    m_engaged = false;
}

bool InputBlocker::eventFilter(QObject *watched, QEvent *event)
{
    if (!isOperatorInput(event->type()) || !watched->isWidgetType())
        return false;
    // A dialog is its own window() even when parented to m_window, so its events compare unequal
    // and pass.
    return static_cast<QWidget *>(watched)->window() == m_window;
}
