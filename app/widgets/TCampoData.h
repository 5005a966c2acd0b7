#pragma once
// TCampoData: a date field that may stay blank, for the period of a search.
// The operator types the date as dd/mm/aaaa, with or without the slashes
// ("14/12/2026", "14122026"); on leaving the field a date it reads is shown
// as dd/mm/aaaa, and text it cannot read stays as typed, so the window that
// uses it can say so instead of searching without that date. Only digits and
// slashes are taken, at most 10 characters.
//
// The field is always wide enough to show ten such characters whole.
//
// Example: typed "14122026" -> shows "14/12/2026", date() 14/12/2026;
//          nothing typed    -> Vazio(), date() invalid;
//          typed "32/12/2026" -> stays, not Vazio(), date() invalid.
//
// User-interface thread only.

#include <initializer_list>

#include <QDate>
#include <QLineEdit>

class TCampoData : public QLineEdit
{
    Q_OBJECT
  public:
    explicit TCampoData(QWidget* parent = nullptr);

    // Never narrower than the room a whole date takes (any ten characters it
    // accepts, in its font and style), so a layout short of room squeezes
    // other fields, never the date into a scrolled tail.
    QSize minimumSizeHint() const override;

    // The date typed; invalid when the field is blank or its text cannot be read.
    QDate date() const;
    // Shows the date as dd/mm/aaaa; an invalid date leaves the field blank.
    void setDate(const QDate& data);
    // Nothing typed (spaces only count as nothing).
    bool Vazio() const;

    // The date of a typed text: dd/mm/aaaa (day and month of one or two
    // digits) or ddmmaaaa; invalid for anything else.
    static QDate LerData(const QString& texto);

    // The check of a period before its search: true when every field is blank
    // or holds a date. Otherwise the first field that does not is said
    // ("A data ... do período não é válida ...", titled "Atenção") and takes
    // the focus with its text selected, and the answer is false: the caller
    // searches nothing.
    static bool PeriodoLegivel(std::initializer_list<TCampoData*> campos);
};
