#pragma once
// Labels on a label printer: a layout (the label's size and its text
// fields), the label interface the windows talk to (layout, fields, text,
// print, last error), a scripted side for tests, and the real side: the
// layout drawn with the band engine at the label's exact size and submitted
// to a CUPS label queue with the matching media.
//
// Layouts: the built-in "Address" (89 x 28 mm, one field ADDRESS) and layout
// files "<name>.label" in one folder. A layout name is a plain name: no
// folder separators, no "..", so a name never reaches outside the folder.
//
// Text that does not fit its field shrinks to FitFloorPt, then wraps; still
// too big, the label is refused: a label is never printed cut. Each command
// sets the last error: NoError when it succeeded, else the reason. Printed
// means the queue accepted the job; nothing waits on the printer.
#include <QFont>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace print {

inline const QString LabelNoError = QStringLiteral("No error");

struct LabelField {
    QString name;  // upper case
    QRectF rect;   // mm on the label
    QFont font;
};

struct LabelLayout {
    QString name;
    QSizeF sizeMm;
    std::vector<LabelField> fields;
};

// The built-in layout "Address".
LabelLayout addressLayout();

// True for a layout name that stays inside the layout folder.
bool isLayoutName(const QString &name);

// The layout of that name: "Address" (any case) is the built-in one unless
// the folder holds "Address.label"; others are read from "<folder>/<name>.label".
// A file is JSON: {"width": mm, "height": mm, "fields": [{"name": "ADDRESS",
// "x": mm, "y": mm, "width": mm, "height": mm, "font": "DejaVu Sans", "size": pt,
// "bold": false}]}. On failure nothing, and error says why.
std::optional<LabelLayout> loadLayout(const QString &folder, const QString &name, QString *error);

// The font a text gets in a field: its own size or smaller down to the floor,
// wrapped at the floor when that makes it fit. Nothing when it does not fit.
struct FittedText {
    QFont font;
    bool wrap = false;
};
std::optional<FittedText> fitLabelText(const QString &text, const QFont &font, const QSizeF &boxMm);

// The media keyword for a label on a queue: the queue's own name for a size
// within 0.5 mm of the label (either way round), else "Custom.WxHmm".
QString labelMedia(const QString &queue, const QSizeF &sizeMm);

class LabelPrinter {
public:
    virtual ~LabelPrinter();

    // The layout to print on (a layout name); refused names leave the current one.
    virtual bool selectLayout(const QString &name) = 0;
    // A layout file of the folder by its file name ("Shipping.label" or "Shipping").
    virtual bool openLayoutFile(const QString &fileName) = 0;
    // The current layout's field names; empty with the reason in lastError() on failure.
    virtual QStringList fields() = 0;
    // The text of a field, one entry per line.
    virtual bool setText(const QString &field, const QStringList &lines) = 0;
    // One label with the texts set.
    virtual bool print() = 0;
    virtual QString lastError() const = 0;
};

// The real side: layouts from folder, labels to queue.
class CupsLabelPrinter : public LabelPrinter {
public:
    // noQueue: the last error when no queue is named ("No label printer is set." when empty).
    CupsLabelPrinter(const QString &queue, const QString &layoutFolder, const QString &noQueue = {});

    bool selectLayout(const QString &name) override;
    bool openLayoutFile(const QString &fileName) override;
    QStringList fields() override;
    bool setText(const QString &field, const QStringList &lines) override;
    bool print() override;
    QString lastError() const override { return error_; }

    QString jobTitle;  // the jobs' name; empty: "Label " and the layout's name
    const LabelLayout &layout() const { return layout_; }
    int lastJobId() const { return jobId_; }

private:
    bool done(bool ok, const QString &error = {});

    QString queue_;
    QString folder_;
    QString noQueue_;
    LabelLayout layout_;
    std::vector<std::pair<QString, QStringList>> texts_;
    QString error_ = LabelNoError;
    int jobId_ = 0;
};

// The scripted side: records each command as the label program's macro
// ("SelectTemplate(Address)", "SetObjectText(ADDRESS,a|b)", "Print") and
// answers from what the test set.
class ScriptedLabelPrinter : public LabelPrinter {
public:
    QStringList fieldList{QStringLiteral("ADDRESS")};
    bool fieldsFail = false;   // fields() fails
    QString printError;        // print() fails with it when set
    QStringList commands;

    bool selectLayout(const QString &name) override;
    bool openLayoutFile(const QString &fileName) override;
    QStringList fields() override;
    bool setText(const QString &field, const QStringList &lines) override;
    bool print() override;
    QString lastError() const override { return error_; }

private:
    QString error_ = LabelNoError;
};

}  // namespace print
