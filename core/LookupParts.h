#pragma once
// Parts the lookup windows share: a box of radio buttons, the row of letter
// tabs ("All", then "&A" to "&Z") with the bytewise letter range the tabs
// narrow a list to, a read-only list grid, and two bases: TLookupDialog (a
// dialog whose handler FormShow runs at each show) and TLetterLookup (a
// search box, Sort by code or name, Select / Cancel / Add and the letter
// tabs over a list; the customer and analyte lookups).
#include "platform/data/Db.h"
#include "platform/ui/Seam.h"

#include <QByteArray>
#include <QDialog>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

class QButtonGroup;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class TForm_Add;
namespace data {
class DbGrid;
}

// A titled box of radio buttons in the given number of columns, the first
// one checked; group receives the buttons, numbered from 0.
QGroupBox *lookupRadioGroup(const QString &title, const QStringList &items, int columns, QButtonGroup *&group,
                            QWidget *parent);

// A read-only grid of whole rows, one chosen at a time, without row headers,
// its rows rowHeight high and its titles left-aligned.
data::DbGrid *lookupGrid(const QString &name, QWidget *parent, int rowHeight = 20);

// Tabs 0 "All" and 1 to 26 the letters A to Z (object names "tabAll",
// "tabA" ...), perRow to a row; one is checked at a time, "All" at first.
class LetterTabs : public QWidget {
    Q_OBJECT
public:
    explicit LetterTabs(int perRow, QWidget *parent = nullptr);
    QButtonGroup *group() const { return group_; }
    int index() const;
    void setIndex(int index);  // checks the tab; emits nothing
    // The letter of a tab from 1 to 26; a null character for "All".
    static QChar letter(int index);

signals:
    void clicked(int index);

private:
    QButtonGroup *group_;
};

// The letter range of a tab, compared bytewise whatever the database's
// collation: a value from the letter followed by a blank up to below the
// letter followed by "~".
class LetterRange {
public:
    explicit LetterRange(QChar letter)
        : low_((QString(letter) + QLatin1Char(' ')).toUtf8()), high_((QString(letter) + QLatin1Char('~')).toUtf8())
    {
    }
    bool contains(const QString &value) const
    {
        const QByteArray v = value.toUtf8();
        return v >= low_ && v < high_;
    }

private:
    QByteArray low_, high_;
};

// A lookup dialog: FormShow runs at each show that is not the window
// system's own (a restore).
class TLookupDialog : public QDialog {
    Q_OBJECT
public:
    virtual void FormShow() = 0;

protected:
    TLookupDialog(const QString &name, const QString &title, QWidget *parent, Qt::WindowFlags flags);
    void showEvent(QShowEvent *event) override;
};

// A lookup over a list with a search box, Sort by code (0) or name (1), the
// letter tabs and the buttons Select (default), Cancel and Add. The derived
// window places the sort box (sortBox()) and further controls into fields(),
// adds its list below the tabs (addList) and gives the parts' handlers.
class TLetterLookup : public TLookupDialog {
    Q_OBJECT
public:
    struct Captions {
        QString name, title;                 // object name and caption of the window
        QString searchLabelName, searchLabel; // the search box's label
        QString searchName;                  // the search box
        QString sortName, sortTitle;         // the sort box
        QString addCaption;                  // the Add button
        QString tabsName;                    // the letter tabs
    };
    ~TLetterLookup() override;

    // The letter tab: 0 "All", 1 to 26 the letters A to Z. Setting it runs its change.
    int tabIndex() const;
    void setTabIndex(int index);
    // Sort by: 0 code, 1 name. Setting it runs its click.
    int sortIndex() const;
    void setSortIndex(int index);

    // Select, or a double click on the list; Add.
    virtual void Button_SelectClick() = 0;
    virtual void Button_AddClick() = 0;

    QPushButton *Button_Select;  // "Select &7", the default
    QPushButton *Button_Cancel;  // "Cancel &0"
    QPushButton *Button_Add;

protected:
    TLetterLookup(const Captions &captions, QWidget *parent);

    // What the window does when a letter tab is clicked or set, a sort
    // choice clicked or set, and the search box's text changes.
    void setPartHandlers(std::function<void()> tabChanged, std::function<void()> sortChanged,
                         std::function<void()> searchChanged);
    // Checks the tab without running tabChanged.
    void checkTab(int index);
    // Keeps a control of the window's own after the sort box in the focus order.
    void focusAfterSortBox(QWidget *control);

    // Row 0 holds the search box; the window puts its rows below.
    QGridLayout *fields() const { return fields_; }
    QGroupBox *sortBox() const { return sortBox_; }
    QVBoxLayout *outer() const { return outer_; }
    // The tabs and then the list below what outer() holds; the window is made
    // wide enough for the grid's columns (and its scroll bar) and height high.
    void addList(QWidget *list, data::DbGrid *grid, int columnsWidth, int height);

    // The add dialog: the program's Form_Add, else one of the window's own.
    TForm_Add &addDialog();
    // Runs an add of the window's data module (a result enum with Added,
    // EmptyCode and CodeInUse): an error or a refusal is shown ("A <what>
    // code is required", "That code is already in use"); true when added.
    template <class Result>
    static bool added(const std::function<Result()> &add, const QString &what)
    {
        Result result;
        try {
            result = add();
        } catch (const data::DbError &e) {
            ui::seam().message(e.message(), ui::Seam::Icon::Error);
            return false;
        }
        if (result == Result::EmptyCode) {
            ui::seam().message(QStringLiteral("A %1 code is required").arg(what), ui::Seam::Icon::Warning);
            return false;
        }
        if (result == Result::CodeInUse) {
            ui::seam().message(QStringLiteral("That code is already in use"));
            return false;
        }
        return true;
    }
    // Closes on a row just added: locate puts the list on it; when the tabs
    // hide it, "All" is shown and locate runs again; then Select.
    void selectAdded(const std::function<bool()> &locate);

    QLabel *searchLabel_;
    QLineEdit *search_;
    LetterTabs *tabs_;

private:
    QGroupBox *sortBox_;
    QButtonGroup *sortGroup_;
    QGridLayout *fields_;
    QVBoxLayout *outer_;
    std::function<void()> tabChanged_, sortChanged_, searchChanged_;
    std::unique_ptr<TForm_Add> ownAdd_;  // when the program's Form_Add is not there
};
