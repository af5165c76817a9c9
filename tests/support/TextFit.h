#pragma once

// Whether the texts a view shows are whole: every label's lines fit its width and
// its height, every line ends where the language lets a line end (never inside a
// word), and every button is as wide as its text needs.

#include "kit/ClampedLabel.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <QTextLayout>

#include <functional>

namespace muralis::test {

// Where each line of `text` starts when laid out in `font` within `width`, as a
// word-wrapping label lays it out; `overflows` tells whether a line is wider.
inline QList<int> wrappedLineStarts(const QString& text, const QFont& font, qreal width, bool wrap, bool* overflows,
                                    qreal* height)
{
    QString laid = text;
    laid.replace(u'\n', QChar::LineSeparator);
    QTextLayout layout(laid, font);
    QTextOption option;
    option.setWrapMode(wrap ? QTextOption::WordWrap : QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QList<int> starts;
    *overflows = false;
    *height = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(wrap ? width : 1e6);
        starts << line.textStart();
        *overflows = *overflows || line.naturalTextWidth() > width + 1.0;
        *height += line.height();
    }
    layout.endLayout();
    return starts;
}

// Whether every start but the first is a place where the language lets a line end.
inline bool breaksOnlyWhereAllowed(const QString& text, const QList<int>& starts)
{
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
    for (int start : starts.mid(1)) {
        if (start > 0 && text.at(start - 1) == u'\n')
            continue;
        breaks.setPosition(start);
        if (!breaks.isAtBoundary())
            return false;
    }
    return true;
}

// The texts under `root`, shown now, that are not shown whole, each with why;
// `mayBeCut` names widgets cut on purpose (a description ending with "…").
inline QStringList textsNotShownWhole(const QWidget* root, const std::function<bool(const QWidget*)>& mayBeCut = {})
{
    QStringList problems;
    const auto cutOnPurpose = [&](const QWidget* widget) { return mayBeCut && mayBeCut(widget); };
    for (const QLabel* label : root->findChildren<QLabel*>()) {
        const QString text = label->text();
        if (!label->isVisibleTo(root) || text.isEmpty() || cutOnPurpose(label) || label->textFormat() == Qt::RichText
            || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text)))
            continue;
        const QRect room
            = label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(), -label->margin());
        bool overflows = false;
        qreal height = 0;
        const QList<int> starts
            = wrappedLineStarts(text, label->font(), room.width(), label->wordWrap(), &overflows, &height);
        if (overflows)
            problems << QStringLiteral("too wide: ") + text;
        else if (height > room.height() + 1.0)
            problems << QStringLiteral("too tall: ") + text;
        else if (!breaksOnlyWhereAllowed(text, starts))
            problems << QStringLiteral("broken inside a word: ") + text;
    }
    for (const ClampedLabel* label : root->findChildren<ClampedLabel*>()) {
        if (!label->isVisibleTo(root) || label->text().isEmpty() || cutOnPurpose(label))
            continue;
        if (label->isCut(label->width()))
            problems << QStringLiteral("cut: ") + label->text();
        else if (label->heightForWidth(label->width()) > label->height())
            problems << QStringLiteral("too tall: ") + label->text();
        else if (!breaksOnlyWhereAllowed(label->text(), label->lineStarts(label->width())))
            problems << QStringLiteral("broken inside a word: ") + label->text();
    }
    for (const QAbstractButton* button : root->findChildren<QAbstractButton*>()) {
        if (!button->isVisibleTo(root) || button->text().isEmpty() || cutOnPurpose(button))
            continue;
        if (button->sizeHint().width() > button->width())
            problems << QStringLiteral("button narrower than its text: ") + button->text();
    }
    return problems;
}

} // namespace muralis::test
