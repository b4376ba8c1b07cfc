#pragma once
#include "engine/core/Seams.h"
#include <QStringList>

namespace quill {

// The save dialog behind the engine's FileChooser. A proposed name without a folder opens in
// startDirectory (the working directory captured at start-up). The process's current
// directory is never changed by the dialog.
class QtFileChooser : public FileChooser {
public:
    explicit QtFileChooser(QString startDirectory) : m_startDirectory(std::move(startDirectory)) {}
    std::optional<QString> chooseSaveFile(const SaveFileRequest &request) override;

    // "Backup Files (*.bak)|*.bak|All Files (*.*)|*.*|" as Qt's name filters:
    // {"Backup Files (*.bak)", "All Files (*)"}. "*.*" means every file, with or without a dot.
    static QStringList QtFilters(const QString &filter);

private:
    QString m_startDirectory;
};

} // namespace quill
