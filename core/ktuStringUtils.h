#pragma once
// Text routines: the word-list tokenizer and the character stripper.
#include <QString>
#include <QStringList>

// Adds the tokens of text to list; nothing when no list is given. A token is a
// maximal run of characters that are not in Delimiters; runs of delimiters
// separate like one, and delimiters at either end are skipped. The first token
// is added even when it is empty, so an empty text, or one of delimiters only,
// adds one empty item.
void ktuBuildWordList(const QString &text, QStringList *list, const QString &Delimiters = QStringLiteral(","));

// While search occurs in text, deletes the single character where it occurs;
// with a one-character search every occurrence of it goes. An empty search
// leaves the text as it is.
QString ktuStripStr(const QString &text, const QString &search);

// The lines of a memo as a list box takes them: a final line break adds no line.
QStringList memoLines(const QString &text);
// The memo text of lines, one line break (CR LF) after each.
QString memoText(const QStringList &lines);

// A LIKE pattern (ESCAPE '\') that finds the text anywhere, its own
// characters taken as they are: '\', '%' and '_' escaped, '%' on either side.
QString ktuLikeContains(const QString &text);
