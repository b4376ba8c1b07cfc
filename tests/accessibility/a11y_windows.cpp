// One window of the table, shown on a real display for atspi_check.py to read over the
// accessibility bus, and what the window knows about itself, to check the bus against.
//   a11y_windows --list          the tags of the windows, one a line
//   a11y_windows TAG             shows the window; then, one command a line on standard input:
//     controls                   one line per control: kind, screen rectangle, the name it
//                                should be read by, and for a drop-down list the entry shown
//     click N                    a mouse click on control N of the last "controls"
//     state                      what the window shows and has done, one line each
//     quit
// Every answer ends with a line "END".
#include "tests/support/WindowWitness.h"
#include <QCheckBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRadioButton>
#include <QSocketNotifier>
#include <cstdio>
#include <iostream>
#include <string>

using namespace quill;
using namespace quill::test;

namespace {

void Say(const QString &line)
{
    std::fputs(qPrintable(line + u'\n'), stdout);
}

void End()
{
    Say(QStringLiteral("END"));
    std::fflush(stdout);
}

QString KindOf(QWidget *w)
{
    if (qobject_cast<QLineEdit *>(w))
        return QStringLiteral("box");
    if (auto *c = qobject_cast<QComboBox *>(w))
        return c->isEditable() ? QStringLiteral("box") : QStringLiteral("choice");
    if (qobject_cast<QAbstractItemView *>(w) && !w->inherits("QHeaderView")) // a table's headings are the table's
        return QStringLiteral("list");
    if (qobject_cast<QRadioButton *>(w))
        return QStringLiteral("option");
    if (qobject_cast<QCheckBox *>(w))
        return QStringLiteral("check");
    if (qobject_cast<QAbstractButton *>(w))
        return QStringLiteral("button");
    if (qobject_cast<QLabel *>(w))
        return QStringLiteral("label");
    return {};
}

// What a person reads as the control's name: the label beside a box, a button's own text, a
// label's shown text.
QString ExpectedName(QWidget *window, QWidget *w)
{
    if (auto *l = qobject_cast<QLabel *>(w))
        return Shown(l);
    if (auto *b = qobject_cast<QAbstractButton *>(w))
        return PlainText(b->text());
    for (QLabel *l : window->findChildren<QLabel *>())
        if (l->buddy() == w)
            return Shown(l);
    return {}; // no label: any name will do, as long as there is one
}

} // namespace

int main(int argc, char **argv)
{
    const std::vector<WindowRow> rows = EveryWindow();
    if (argc > 1 && qstrcmp(argv[1], "--list") == 0) {
        for (const WindowRow &r : rows)
            Say(QString::fromLatin1(r.tag));
        return 0;
    }
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const WindowRow *row = nullptr;
    for (const WindowRow &r : rows)
        if (args.value(1) == QLatin1String(r.tag))
            row = &r;
    if (!row) {
        std::fputs("unknown window\n", stderr);
        return 2;
    }
    Opened opened(row->make);
    QWidget *window = opened.window;
    window->activateWindow();
    QList<QWidget *> controls;
    PutAway putAway(opened.witness.seen, window);

    QSocketNotifier input(0, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        std::string raw;
        if (!std::getline(std::cin, raw)) {
            app.quit();
            return;
        }
        const QString command = QString::fromStdString(raw).trimmed();
        if (command == QLatin1String("quit")) {
            End();
            app.quit();
            return;
        }
        if (command == QLatin1String("controls")) {
            controls.clear();
            for (QWidget *w : Visible<QWidget>(window)) {
                const QString kind = KindOf(w);
                if (kind.isEmpty() || (kind == QLatin1String("label") && Shown(static_cast<QLabel *>(w)).isEmpty()))
                    continue;
                const QRect r(w->mapToGlobal(QPoint()), w->size());
                QJsonObject o{{"n", int(controls.size())},
                              {"kind", kind},
                              {"what", Describe(w)},
                              {"rect", QJsonArray{r.x(), r.y(), r.width(), r.height()}},
                              {"name", ExpectedName(window, w)},
                              {"enabled", w->isEnabled()}};
                if (auto *c = qobject_cast<QComboBox *>(w))
                    o.insert("entry", c->currentText());
                controls << w;
                Say(QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)));
            }
        } else if (command.startsWith(QLatin1String("click "))) {
            if (auto *b = qobject_cast<QAbstractButton *>(controls.value(command.mid(6).toInt())))
                ClickButton(b);
            Settle();
        } else if (command == QLatin1String("state")) {
            Settle();
            // The register's folder differs from run to run.
            QStringList lines = Reaction(window, opened.witness.seen);
            lines.replaceInStrings(opened.t.dir(), QStringLiteral("<folder>"));
            for (const QString &line : std::as_const(lines))
                Say(line);
        }
        End();
    });
    Say(QStringLiteral("READY"));
    std::fflush(stdout);
    return app.exec();
}
