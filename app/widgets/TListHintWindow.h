#pragma once
// The popup that holds the typed edit's auto-complete list. It never takes the
// keyboard focus from the edit: the edit moves its selection with the arrow
// keys, and a click on a row chooses it.

#include <QFrame>

class QListWidget;

class TListHintWindow : public QFrame
{
    Q_OBJECT
  public:
    explicit TListHintWindow(QWidget* owner);
    QListWidget* ListControl() const { return FList; }

  signals:
    void RowChosen(int row);

  private:
    QListWidget* FList;
};
