#include "platform/QtFilePanels.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace muralis {

FilePanels& FilePanels::shared()
{
    static QtFilePanels instance;
    return instance;
}

std::optional<QString> QtFilePanels::chooseFolder(const QString& startFolder, const QString& confirmTitle)
{
    QFileDialog dialog(QApplication::activeWindow());
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setLabelText(QFileDialog::Accept, confirmTitle);
    // Open at the nearest folder that exists.
    QString start = startFolder;
    while (!start.isEmpty() && !QFileInfo(start).isDir() && start != QDir::rootPath())
        start = QFileInfo(start).absolutePath();
    dialog.setDirectory(start.isEmpty() ? QDir::homePath() : start);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || chosen.first().isEmpty())
        return std::nullopt;
    return QFileInfo(chosen.first()).absoluteFilePath();
}

void QtFilePanels::chooseFiles(const QStringList& nameFilters, std::function<void(const QStringList& paths)> chosen)
{
    auto* dialog = new QFileDialog(QApplication::activeWindow());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setNameFilter(nameFilters.join(QLatin1Char(' ')));
    QObject::connect(dialog, &QFileDialog::filesSelected, dialog,
                     [chosen = std::move(chosen)](const QStringList& files) {
                         QStringList paths;
                         for (const QString& file : files)
                             if (!file.isEmpty())
                                 paths.append(QFileInfo(file).absoluteFilePath());
                         if (!paths.isEmpty() && chosen)
                             chosen(paths);
                     });
    dialog->open();
}

} // namespace muralis
