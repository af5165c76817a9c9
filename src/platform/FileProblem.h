#pragma once

#include <QString>

class QFileDevice;

namespace muralis {

// Why a file could not be written or read: whether the disk is full (the one cause
// the system often words badly, or not at all) and the system's own words.
class FileProblem final {
public:
    enum class Kind { noSpace, other };

    FileProblem(Kind kind, QString systemText) : m_kind(kind), m_systemText(std::move(systemText)) {}

    // What went wrong with `file` just now; `folder` is where it was written, whose
    // free space tells a full disk apart when the system gave no reason.
    static FileProblem of(const QFileDevice& file, const QString& folder);
    // From an errno value of a failed system call.
    static FileProblem fromErrno(int error);

    Kind kind() const { return m_kind; }
    bool isNoSpace() const { return m_kind == Kind::noSpace; }
    // The system's words, untranslated: for log lines.
    QString systemText() const { return m_systemText; }

private:
    Kind m_kind;
    QString m_systemText;
};

} // namespace muralis
