/*
 * Puts a push button inside the right edge of a single-line edit and keeps the two in step. A
 * click travels from the speed button through its container's OnClick to DoClickBtn, which F4
 * calls directly, and ends in the OnClickBtn handler; after a click the container also hands the
 * focus to the edit. PlaceButton positions the container, while FRightIndent keeps the text clear
 * of it through the text margins, so both must follow a change of the button's width. The edit's
 * enabled and read-only states decide whether the button is usable.
 */
#include "TISFEditBtn.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QStyleOptionToolButton>
#include <qdrawutil.h>

// ---------------------------------------------------------------- speed button

TISFSpeedButton::TISFSpeedButton(QWidget* parent) : QToolButton(parent)
{
    setAutoRaise(true);
    // QToolButton is a tab stop by default; without this, Tab would stop at the button before it
    // leaves the edit.
    setFocusPolicy(Qt::NoFocus);
}

void TISFSpeedButton::SetEtched(bool Value)
{
    FEtched = Value;
    update();
}

void TISFSpeedButton::SetFocused(bool Value)
{
    FFocused = Value;
    update();
}

void TISFSpeedButton::SetStyle(TButtonStyle Value)
{
    FStyle = Value;
    update();
}

void TISFSpeedButton::SetGreyed(bool Value)
{
    FGreyed = Value;
    update();
}

void TISFSpeedButton::enterEvent(QEnterEvent* event)
{
    FHot = true;
    update();
    QToolButton::enterEvent(event);
}

void TISFSpeedButton::leaveEvent(QEvent* event)
{
    FHot = false;
    update();
    QToolButton::leaveEvent(event);
}

void TISFSpeedButton::paintEvent(QPaintEvent* event)
{
    // The drop-down look leaves icon and caption to QToolButton and overdraws the two outer pixel
    // lines at the top and left, so FEtched and FGreyed have no effect on it.
    if (FStyle == TButtonStyle::bsDropDown) {
        QToolButton::paintEvent(event);
        QPainter p(this);
        p.setPen(palette().color(QPalette::Button));
        p.drawLine(0, 0, width() - 1, 0);
        p.drawLine(0, 0, 0, height() - 1);
        p.setPen(Qt::white);
        p.drawLine(1, 1, width() - 2, 1);
        p.drawLine(1, 1, 1, height() - 2);
        return;
    }
    QPainter p(this);
    const QRect r = rect();
    p.fillRect(r, palette().color(QPalette::Button));
    const bool sunken = isDown();
    if (FEtched) {
        qDrawShadeRect(&p, r, palette(), true, 1);
    } else {
        qDrawShadePanel(&p, r, palette(), sunken, 1);
    }
    // Pressing moves the content one pixel right and down: an icon 10 wide in a button 16 wide
    // goes from x 3 to x 4. An icon takes the place of the caption.
    const int shift = sunken ? 1 : 0;
    if (!icon().isNull()) {
        const QPixmap pm = icon().pixmap(iconSize(), isEnabled() ? QIcon::Normal : QIcon::Disabled);
        p.drawPixmap((r.width() - pm.width()) / 2 + shift, (r.height() - pm.height()) / 2 + shift, pm);
    } else {
        p.setPen(palette().color(FGreyed || !isEnabled() ? QPalette::Disabled : QPalette::Active,
                                 QPalette::ButtonText));
        p.drawText(r.translated(shift, shift), Qt::AlignCenter, text());
    }
}

// ---------------------------------------------------------------- container

TEditButton::TEditButton(QWidget* parent) : QWidget(parent), FButton(new TISFSpeedButton(this))
{
    FButton->setText(QStringLiteral("..."));
    resize(16, 25);
    connect(FButton, &QToolButton::clicked, this, &TEditButton::ButtonReleased);
}

void TEditButton::SetButtonWidth(int Value)
{
    resize(Value, height());
}

void TEditButton::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    FButton->setGeometry(rect());
}

void TEditButton::ButtonReleased()
{
    if (OnClick)
        OnClick();
    // A control without Tab focus, such as one with Qt::ClickFocus alone, is passed over.
    // FFocusControl is a QPointer, so a destroyed control reads as null here.
    if (FFocusControl && FFocusControl->isEnabled() && FFocusControl->isVisible() &&
        (FFocusControl->focusPolicy() & Qt::TabFocus)) {
        if (!FFocusControl->hasFocus())
            FFocusControl->setFocus(Qt::MouseFocusReason);
    } else if (focusPolicy() & Qt::TabFocus) {
        setFocus(Qt::MouseFocusReason);
    }
}

// ---------------------------------------------------------------- edit

TISFEditBtn::TISFEditBtn(QWidget* parent) : TISFEdit(parent), FButton(new TEditButton(this))
{
    FButton->resize(17, 17);
    FButton->SetFocusControl(this);
    FButton->OnClick = [this] { DoClickBtn(); };
    FButton->setCursor(Qt::PointingHandCursor);
    FButton->show();
    SetButtonWidth(16);
    // SetButtonWidth(16) has just left the indent at 17; it becomes 18 here, so the margins have
    // to be applied once more.
    FRightIndent = 18;
    ApplyTextMargins();
    PlaceButton();
}

void TISFEditBtn::SetButtonStyle(TButtonStyle Value)
{
    FButtonStyle = Value;
    FButton->Button()->SetStyle(Value);
}

void TISFEditBtn::SetButtonWidth(int Value)
{
    FButton->SetButtonWidth(Value);
    // Set before ApplyTextMargins, which reads it through RightIndent().
    FRightIndent = Value + 1;
    ApplyTextMargins();
    PlaceButton();
}

void TISFEditBtn::SetButtonHint(const QString& Value)
{
    FButtonHint = Value;
    FButton->Button()->setToolTip(Value);
}

void TISFEditBtn::SetReadOnly(bool Value)
{
    setReadOnly(Value);
    UpdateButtonEnabled();
}

// Reached from changeEvent as well as SetReadOnly, so a plain setEnabled or setReadOnly also
// updates the button.
void TISFEditBtn::UpdateButtonEnabled()
{
    const bool usable = isEnabled() && !isReadOnly();
    FButton->Button()->setEnabled(usable);
    FButton->Button()->SetGreyed(!usable);
}

int TISFEditBtn::MinEditHeight() const
{
    const int fontHeight = fontMetrics().height();
    const int systemHeight = QFontMetrics(QApplication::font()).height();
    // A font 20 high with an application font of 16 gives 20 + 16 / 4 = 24; a font of 12 gives 12
    // + 12 / 4 = 15.
    return fontHeight + std::min(fontHeight, systemHeight) / 4;
}

void TISFEditBtn::SetEditRect()
{
    ApplyTextMargins();
}

void TISFEditBtn::PlaceButton()
{
    if (height() < MinEditHeight()) {
        resize(width(), MinEditHeight());
        return; // the resize lays the edit out again
    }
    // In a framed edit of 100 by 25 a button 16 wide lands at x 82, y 2 and is 21 high.
    const int inset = hasFrame() ? 2 : 0;
    const int w = FButton->ButtonWidth();
    FButton->setGeometry(width() - w - inset, inset, w, height() - 2 * inset);
    SetEditRect();
    update();
}

void TISFEditBtn::DoClickBtn()
{
    if (OnClickBtn)
        OnClickBtn(this);
}

void TISFEditBtn::keyPressEvent(QKeyEvent* event)
{
    // The ignored key goes on to the parent widget, and F4 does not raise the click either.
    if (!FEditorEnabled) {
        event->ignore();
        return;
    }
    TISFEdit::keyPressEvent(event);
    const auto mods = event->modifiers();
    // Posted, not sent, so the Up key arrives after this handler has returned. The event queue
    // owns the new event and deletes it.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && (mods & Qt::ControlModifier))
        QCoreApplication::postEvent(this, new QKeyEvent(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier));
    // Ctrl+F4 and Alt+F4 commonly close windows and are left alone; Shift+F4 still counts as F4.
    if (event->key() == Qt::Key_F4 && !(mods & (Qt::ControlModifier | Qt::AltModifier))) {
        event->accept();
        DoClickBtn();
    }
}

void TISFEditBtn::resizeEvent(QResizeEvent* event)
{
    TISFEdit::resizeEvent(event);
    PlaceButton();
}

void TISFEditBtn::changeEvent(QEvent* event)
{
    TISFEdit::changeEvent(event);
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::ReadOnlyChange)
        UpdateButtonEnabled();
    // The minimum height depends on the font, so a larger font may have to grow the edit.
    if (event->type() == QEvent::FontChange)
        PlaceButton();
}

void TISFEditBtn::focusInEvent(QFocusEvent* event)
{
    TISFEdit::focusInEvent(event);
    SetEditRect();
}
