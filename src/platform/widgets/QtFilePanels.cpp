#include "platform/widgets/QtFilePanels.h"

#include "base/LogCategories.h"
#include "platform/X11Support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHash>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLineEdit>
#include <QLocale>
#include <QMimeDatabase>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QTimer>
#include <QTreeView>
#include <QWindow>

namespace muralis {

namespace {

// The file list's size, kind and date columns in the program's language: Qt's file
// model writes sizes and dates in the system's locale and names a folder "Folder"
// whatever the language; here they follow the default locale, which the program
// sets from its interface language, as the MIME database's file kinds do. In a
// right-to-left list each is a value of its own, so that a date or "12 KB" keeps
// its reading order.
class LocalizedDetailsModel final : public QIdentityProxyModel {
public:
    enum Column { name, size, kind, date };

    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override
    {
        QVariant value = QIdentityProxyModel::data(index, role);
        if (role != Qt::DisplayRole || index.column() == name)
            return value;
        if (const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel())) {
            const QModelIndex source = mapToSource(index);
            const QLocale locale;
            switch (index.column()) {
            case size:
                if (!files->isDir(source))
                    value = locale.formattedDataSize(files->size(source), 1, QLocale::DataSizeTraditionalFormat);
                break;
            case kind:
                value = kindName(*files, source, locale);
                break;
            case date:
                value = locale.toString(files->lastModified(source), QLocale::ShortFormat);
                break;
            default:
                break;
            }
        }
        if (value.typeId() != QMetaType::QString || QGuiApplication::layoutDirection() != Qt::RightToLeft)
            return value;
        const QString text = value.toString();
        if (text.isEmpty())
            return value;
        const QChar firstStrongIsolate(0x2068);
        const QChar popDirectionalIsolate(0x2069);
        return QString(firstStrongIsolate + text + popDirectionalIsolate);
    }

private:
    // The MIME database's name of the kind, in the default locale's language (told
    // by the name alone, as the list is drawn); kept per kind and language.
    QString kindName(const QFileSystemModel& files, const QModelIndex& source, const QLocale& locale) const
    {
        const QMimeType type = files.isDir(source)
            ? m_mimeTypes.mimeTypeForName(QStringLiteral("inode/directory"))
            : m_mimeTypes.mimeTypeForFile(files.filePath(source), QMimeDatabase::MatchExtension);
        const QString key = locale.name() + u'|' + type.name();
        auto found = m_kindNames.constFind(key);
        if (found == m_kindNames.constEnd())
            found = m_kindNames.insert(key, type.comment());
        return *found;
    }

    QMimeDatabase m_mimeTypes;
    mutable QHash<QString, QString> m_kindNames;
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

} // namespace

QtFilePanels::Chooser QtFilePanels::chooserOfThisSession()
{
    return qEnvironmentVariableIsEmpty("QT_QPA_PLATFORMTHEME") ? Chooser::qts : Chooser::desktops;
}

// The dialog reads in the interface's direction; the paths and file names typed
// or shown in it read left to right, as paths do.
void QtFilePanels::prepare(QFileDialog& dialog) const
{
    // The desktop's own chooser speaks the desktop's language and takes none of the below.
    if (m_chooser == Chooser::desktops)
        return;
    // Qt's own dialog, so it speaks the interface language and direction.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setLayoutDirection(QGuiApplication::layoutDirection());
    dialog.installEventFilter(new TextOnlyButtonsInRightToLeft(&dialog));
    dialog.setProxyModel(new LocalizedDetailsModel(&dialog));
    // The detail columns are as wide as their texts in the language shown; the name takes the rest.
    if (auto* details = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        QHeaderView* header = details->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(LocalizedDetailsModel::name, QHeaderView::Stretch);
        for (int column : {LocalizedDetailsModel::size, LocalizedDetailsModel::kind, LocalizedDetailsModel::date})
            header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    }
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
}

namespace {

// Once the panel closes, however it closes, the window it came from is the active
// one again and the keyboard is back on the control that opened it: a window
// manager may leave the input with no window at all, or take the request for a
// window it already holds active and tell the application nothing, so that Qt
// goes on seeing no active window while the keys reach the window. A person who
// went to another program meanwhile keeps it.
class FocusComeback final {
public:
    explicit FocusComeback(QtFilePanels::Handback handback)
        : m_window(QApplication::activeWindow())
        , m_opener(QApplication::focusWidget())
        , m_handback(std::move(handback))
    {}
    FocusComeback(const FocusComeback&) = delete;
    FocusComeback& operator=(const FocusComeback&) = delete;
    ~FocusComeback()
    {
        if (!m_window || !m_window->isVisible())
            return;
        if (m_handback.requestActivation)
            m_handback.requestActivation(m_window);
        refocusOpener();
        QTimer::singleShot(kSettleTime, m_window, [window = m_window, opener = m_opener, handback = m_handback] {
            settle(window, opener, handback);
        });
    }

    QWidget* window() const { return m_window; }

private:
    // Time the window manager takes to answer the request.
    static constexpr std::chrono::milliseconds kSettleTime{150};

    void refocusOpener() const { refocus(m_window, m_opener); }

    static void refocus(QWidget* window, QWidget* opener)
    {
        if (opener && opener->window() == window && opener->isVisible() && opener->isEnabled())
            opener->setFocus(Qt::OtherFocusReason);
    }

    static void settle(const QPointer<QWidget>& window, const QPointer<QWidget>& opener,
                       const QtFilePanels::Handback& handback)
    {
        if (!window || !window->isVisible() || QApplication::activeWindow() == window)
            return;
        // Another window of ours, or another program, has the input.
        const QWindow* focused = QGuiApplication::focusWindow();
        if ((focused && focused != window->windowHandle() && focused->isVisible()) || !handback.desktopHoldsInput
            || !handback.desktopHoldsInput(window))
            return;
        qCInfo(lcPlatform) << "The window manager kept the window active without telling; making it active here";
        QApplication::setActiveWindow(window);
        refocus(window, opener);
    }

    QPointer<QWidget> m_window;
    QPointer<QWidget> m_opener;
    QtFilePanels::Handback m_handback;
};

} // namespace

QtFilePanels::Handback QtFilePanels::desktopHandback()
{
    Handback handback;
    handback.requestActivation = [](QWidget* window) { window->activateWindow(); };
    handback.desktopHoldsInput = [](QWidget* window) {
        xcb_connection_t* c = x11::connection();
        if (!c || !window->windowHandle())
            return false;
        const xcb_window_t id = xcb_window_t(window->winId());
        const auto active = x11::cardinals(c, x11::rootWindow(c), x11::atom(c, "_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW);
        if (active && !active->isEmpty())
            return active->first() == id;
        const auto focus = x11::own(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        return focus && focus->focus == id;
    };
    return handback;
}

std::optional<QString> QtFilePanels::chooseFolder(const QString& startFolder, const QString& confirmTitle)
{
    const FocusComeback comeback(m_handback);
    QFileDialog dialog(comeback.window());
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

void QtFilePanels::chooseFiles(const QString& filterName, const QStringList& nameFilters,
                               std::function<void(const QStringList& paths)> chosen)
{
    auto* dialog = new QFileDialog(QApplication::activeWindow());
    dialog->setObjectName(FilePanelName);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    prepare(*dialog);
    // Offered by its name; the patterns (each in both cases, for choosers that match
    // names as they are written) stay out of sight.
    const QString patterns = nameFilters.join(QLatin1Char(' '));
    dialog->setOption(QFileDialog::HideNameFilterDetails, !filterName.isEmpty());
    dialog->setNameFilter(filterName.isEmpty() ? patterns : filterName + QStringLiteral(" (") + patterns + u')');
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
