/*
 * Builds a frameless tooltip-type popup around a list widget and turns a click on an item into
 * RowChosen with that item's row.
 */
#include "TListHintWindow.h"

#include <QListWidget>
#include <QSizeGrip>
#include <QVBoxLayout>

TListHintWindow::TListHintWindow(QWidget* owner)
    : QFrame(owner, Qt::ToolTip | Qt::FramelessWindowHint), FList(new QListWidget(this))
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFrameShape(QFrame::Box);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    FList->setFrameShape(QFrame::NoFrame);
    // Together with WA_ShowWithoutActivating, this leaves the keyboard where it was, both when the
    // popup appears and when its list is clicked.
    FList->setFocusPolicy(Qt::NoFocus);
    FList->setUniformItemSizes(true);
    layout->addWidget(FList);
    // The lower-right corner resizes the popup.
    auto* grip = new QSizeGrip(this);
    grip->setFixedSize(10, 10);
    layout->addWidget(grip, 0, Qt::AlignRight | Qt::AlignBottom);
    connect(FList, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { emit RowChosen(FList->row(item)); });
}
