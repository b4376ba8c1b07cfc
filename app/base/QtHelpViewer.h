#pragma once
#include "engine/core/Seams.h"
#include "app/base/HelpWindow.h"
#include <QPointer>

class QWidget;

namespace quill {

struct Session;

// The help viewer behind the engine's seam: one help window for the whole program, brought
// to the front at the asked page each time help is asked for.
class QtHelpViewer : public HelpViewer {
public:
    ~QtHelpViewer() override;
    void showHelpTopic(QObject *window, const QString &topic) override;
    HelpWindow *window() const { return m_window; }

private:
    QPointer<HelpWindow> m_window;
};

// What each Help button does: asks the session's help viewer for the topic, on behalf of
// the window. An empty topic opens the start page.
void ShowHelpTopic(Session &s, QWidget *window, const QString &topic);

} // namespace quill
