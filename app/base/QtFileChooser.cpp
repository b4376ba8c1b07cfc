#include "app/base/QtFileChooser.h"
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>

namespace quill {

QStringList QtFileChooser::QtFilters(const QString &filter)
{
    QStringList out;
    const QStringList parts = filter.split(u'|');
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i].trimmed();
        const QString patternText = parts[i + 1].trimmed();
        if (description.isEmpty() && patternText.isEmpty())
            continue;
        // The description usually repeats its patterns in brackets; Qt reads the patterns from
        // the brackets, so they are written once, from the pattern half.
        description.remove(QRegularExpression(QStringLiteral("\\s*\\([^)]*\\)\\s*$")));
        QStringList patterns;
        for (const QString &p : patternText.split(u';', Qt::SkipEmptyParts)) {
            const QString t = p.trimmed();
            patterns << (t == QLatin1String("*.*") ? QStringLiteral("*") : t);
        }
        if (patterns.isEmpty())
            patterns << QStringLiteral("*");
        if (description.isEmpty())
            description = patterns.join(u' ');
        out << description + QStringLiteral(" (") + patterns.join(u' ') + u')';
    }
    return out;
}

std::optional<QString> QtFileChooser::chooseSaveFile(const SaveFileRequest &request)
{
    const QString before = QDir::currentPath();
    QWidget *parent = QApplication::activeModalWidget();
    if (!parent)
        parent = QApplication::activeWindow();

    QFileDialog dialog(parent, request.title);
    dialog.setObjectName(QStringLiteral("quillSaveDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    const QStringList filters = QtFilters(request.filter);
    if (!filters.isEmpty())
        dialog.setNameFilters(filters);
    QString suffix = request.defaultExtension.trimmed();
    while (suffix.startsWith(u'.'))
        suffix.remove(0, 1);
    dialog.setDefaultSuffix(suffix);
    if (!request.askBeforeReplace)
        dialog.setOption(QFileDialog::DontConfirmOverwrite, true);

    // A proposed name without a folder (or with a relative one) lies in the start directory.
    const QString start = m_startDirectory.isEmpty() ? before : m_startDirectory;
    const QFileInfo proposed(QDir(start).filePath(request.proposedName));
    dialog.setDirectory(request.proposedName.isEmpty() ? start : proposed.absolutePath());
    if (!request.proposedName.isEmpty())
        dialog.selectFile(proposed.fileName());

    const bool chosen = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
    // Every file name the program derives rests on the working directory of the start;
    // whatever a dialog did, it stays where it was.
    if (QDir::currentPath() != before)
        QDir::setCurrent(before);
    if (!chosen)
        return std::nullopt;
    const QString file = dialog.selectedFiles().constFirst();
    if (file.isEmpty())
        return std::nullopt;
    return QFileInfo(file).absoluteFilePath();
}

} // namespace quill
