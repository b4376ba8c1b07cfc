#pragma once
// Drives a modal window from a window test: exec() does not return until the window closes,
// so the steps are queued to run inside its event loop. Header only: the support library
// has no widgets, the window tests that include this do.
#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QTimer>
#include <functional>

namespace quill::test {

// Runs script on the modal window of type W as soon as it is shown. If the script leaves the
// window open (a failed check returns early), the window is closed so the test cannot hang.
template <class W>
void WhenModal(std::function<void(W *)> script)
{
    QTimer::singleShot(0, [script] {
        QWidget *modal = QApplication::activeModalWidget();
        W *w = qobject_cast<W *>(modal);
        if (!w) {
            QTest::qFail("the expected modal window was not shown", __FILE__, __LINE__);
            if (auto *d = qobject_cast<QDialog *>(modal))
                d->done(QDialog::Rejected);
            return;
        }
        // Focus (and so every lost-focus check) only works in the active window.
        w->activateWindow();
        if (!QTest::qWaitForWindowActive(w))
            QTest::qFail("the modal window did not become active", __FILE__, __LINE__);
        script(w);
        if (w->isVisible()) {
            if (auto *d = qobject_cast<QDialog *>(w))
                d->done(QDialog::Rejected);
            else
                w->hide();
        }
    });
}

} // namespace quill::test
