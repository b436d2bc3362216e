/*
 * Text helpers for word lists, character stripping, memo lines and LIKE patterns, each working on
 * a copy of its input.
 */
#include "core/ktuStringUtils.h"

void ktuBuildWordList(const QString &text, QStringList *list, const QString &Delimiters)
{
    if (!list) return;
    const qsizetype n = text.size();
    qsizetype i = 0;
    auto skipDelimiters = [&] {
        while (i < n && Delimiters.contains(text.at(i))) ++i;
    };
    auto token = [&] {
        const qsizetype start = i;
        while (i < n && !Delimiters.contains(text.at(i))) ++i;
        return text.mid(start, i - start);
    };
    // The first token is taken before the loop checks for the end, so "" gives [""] and ",a,,b,"
    // gives [a, b].
    skipDelimiters();
    list->append(token());
    for (;;) {
        skipDelimiters();
        if (i >= n) break;
        list->append(token());
    }
}

QString ktuStripStr(const QString &text, const QString &search)
{
    QString result = text;
    if (search.isEmpty()) return result;
    // The search starts again from the beginning after each removal. "aab" with "ab" becomes "ab"
    // and then "b".
    for (qsizetype at = result.indexOf(search); at >= 0; at = result.indexOf(search)) result.remove(at, 1);
    return result;
}

QStringList memoLines(const QString &text)
{
    if (text.isEmpty()) return {};
    QString t = text;
    // CR LF is turned into LF first, so that pair makes one line break and a lone CR still makes
    // one.
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = t.split(QLatin1Char('\n'));
    // "a\nb\n" splits into [a, b, ""], and dropping the last item leaves [a, b].
    if (t.endsWith(QLatin1Char('\n'))) lines.removeLast();
    return lines;
}

QString memoText(const QStringList &lines)
{
    QString text;
    for (const QString &line : lines) text += line + QLatin1String("\r\n");
    return text;
}

QString ktuLikeContains(const QString &text)
{
    QString s = text;
    // The backslash is escaped first, so the escapes added for % and _ are not doubled. For
    // example, "50%" becomes "%50\%%".
    s.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    s.replace(QLatin1Char('%'), QLatin1String("\\%"));
    s.replace(QLatin1Char('_'), QLatin1String("\\_"));
    return QLatin1Char('%') + s + QLatin1Char('%');
}
