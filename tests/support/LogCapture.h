#pragma once

// Collects the program's log lines while it lives (they still reach the previous
// handler), so a test can count what a step wrote, and at which level and in which
// area ("muralis.engine") it wrote them.

#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace muralis::test {

class LogCapture {
public:
    LogCapture()
    {
        m_outer = s_current;
        s_current = this;
        m_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture()
    {
        qInstallMessageHandler(m_previous);
        s_current = m_outer;
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    struct Line {
        QtMsgType type = QtDebugMsg;
        QString category;
        QString text;
    };

    // The lines holding `text`, in order.
    QStringList containing(const QString& text) const
    {
        QStringList found;
        for (const Line& line : lines(text))
            found.append(line.text);
        return found;
    }
    int count(const QString& text) const { return int(lines(text).size()); }
    // The same, with their level and area.
    QList<Line> lines(const QString& text) const
    {
        QMutexLocker locked(&m_lock);
        QList<Line> found;
        for (const Line& line : m_lines)
            if (line.text.contains(text))
                found.append(line);
        return found;
    }
    // How many lines of this level, in this area ("muralis.catalog"), hold `text`.
    int count(QtMsgType type, const char* area, const QString& text) const
    {
        int found = 0;
        for (const Line& line : lines(text))
            found += line.type == type && line.category == QLatin1String(area) ? 1 : 0;
        return found;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (s_current) {
            QMutexLocker locked(&s_current->m_lock);
            s_current->m_lines.append({type, QString::fromUtf8(context.category), message});
        }
        if (s_current && s_current->m_previous)
            s_current->m_previous(type, context, message);
    }
    static inline LogCapture* s_current = nullptr;
    mutable QMutex m_lock; // lines may come from any thread
    QList<Line> m_lines;
    LogCapture* m_outer = nullptr;
    QtMessageHandler m_previous = nullptr;
};

} // namespace muralis::test
