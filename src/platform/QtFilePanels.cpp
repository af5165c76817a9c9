#include "platform/QtFilePanels.h"

#include <QApplication>
#include <QAbstractButton>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLineEdit>
#include <QPainter>
#include <QProxyStyle>

namespace muralis {

namespace {

// The file list's size, kind and date columns as values of their own: a date or
// "12 KB" keeps its reading order in a right-to-left list.
class IsolatedDetailsModel final : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override
    {
        QVariant value = QIdentityProxyModel::data(index, role);
        if (role != Qt::DisplayRole || index.column() == 0 || value.typeId() != QMetaType::QString)
            return value;
        const QString text = value.toString();
        if (text.isEmpty())
            return value;
        const QChar firstStrongIsolate(0x2068);
        const QChar popDirectionalIsolate(0x2069);
        return QString(firstStrongIsolate + text + popDirectionalIsolate);
    }
};

// Paints item texts left to right whatever the application's direction: the "Look
// in" box draws its path with a painter that takes the application's direction, which
// would put a path's leading "/" at its right end.
class LeftToRightTextStyle final : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    void drawItemText(QPainter* painter, const QRect& rect, int flags, const QPalette& palette, bool enabled,
                      const QString& text, QPalette::ColorRole role) const override
    {
        const Qt::LayoutDirection before = painter->layoutDirection();
        painter->setLayoutDirection(Qt::LeftToRight);
        QProxyStyle::drawItemText(painter, rect, flags, palette, enabled, text, role);
        painter->setLayoutDirection(before);
    }
};

// Qt's style draws a right-to-left push button's icon and text from one
// left-to-right layout, so the text runs past the button's left edge ("إلغاء" shows
// as "الغ"). Without the icon the text is centred and shown whole; the icons are
// taken off each time the dialog shows, as the dialog sets them anew.
class TextOnlyButtonsInRightToLeft final : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show || event->type() == QEvent::LanguageChange
            || event->type() == QEvent::LayoutDirectionChange) {
            auto* dialog = static_cast<QWidget*>(watched);
            if (dialog->isRightToLeft())
                for (QDialogButtonBox* box : dialog->findChildren<QDialogButtonBox*>())
                    for (QAbstractButton* button : box->buttons())
                        button->setIcon(QIcon());
        }
        return QObject::eventFilter(watched, event);
    }
};

// The dialog reads in the interface's direction; the paths and file names typed
// or shown in it read left to right, as paths do.
void prepare(QFileDialog& dialog)
{
    // Qt's own dialog, so it speaks the interface language and direction.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setLayoutDirection(QGuiApplication::layoutDirection());
    dialog.installEventFilter(new TextOnlyButtonsInRightToLeft(&dialog));
    if (QGuiApplication::layoutDirection() != Qt::RightToLeft)
        return;
    for (const char* name : {"lookInCombo", "fileNameEdit"})
        if (QWidget* field = dialog.findChild<QWidget*>(QLatin1String(name)))
            field->setLayoutDirection(Qt::LeftToRight);
    if (auto* lookIn = dialog.findChild<QComboBox*>(QStringLiteral("lookInCombo"))) {
        auto* style = new LeftToRightTextStyle(QApplication::style()->name());
        style->setParent(&dialog);
        lookIn->setStyle(style);
    }
    dialog.setProxyModel(new IsolatedDetailsModel(&dialog));
}

} // namespace

FilePanels& FilePanels::shared()
{
    static QtFilePanels instance;
    return instance;
}

std::optional<QString> QtFilePanels::chooseFolder(const QString& startFolder, const QString& confirmTitle)
{
    QFileDialog dialog(QApplication::activeWindow());
    dialog.setObjectName(FolderPanelName);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    prepare(dialog);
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
    dialog->setObjectName(FilePanelName);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    prepare(*dialog);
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
