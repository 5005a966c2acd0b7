// Presentation of the typed edit: focus, error, modified and disabled colours,
// flat and focus borders, the caption label, the URL look, the empty text,
// the error marker, the large-text hint, the auto-complete list and the INI
// persistence of the value and of the list.
#include "TISFEdit.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QToolTip>

#include "IniFile.h"
#include "TListHintWindow.h"

namespace
{

// The caption label; passes its clicks to the edit's label events.
class TEditLabel : public QLabel
{
  public:
    TEditLabel(TISFEdit* edit, QWidget* parent) : QLabel(parent), FEdit(edit) {}

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        QLabel::mouseReleaseEvent(event);
        // Qt delivers a second release after a double-click, so a double-click raises OnLabelClick
        // twice, once before and once after OnLabelDblClick.
        if (event->button() == Qt::LeftButton && FEdit && FEdit->OnLabelClick)
            FEdit->OnLabelClick(FEdit);
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        QLabel::mouseDoubleClickEvent(event);
        if (FEdit && FEdit->OnLabelDblClick)
            FEdit->OnLabelDblClick(FEdit);
    }

  private:
    // The label is a child of the edit's parent, not of the edit, so either can be destroyed
    // first. The QPointer turns null when the edit goes, and the handlers test it.
    QPointer<TISFEdit> FEdit;
};

// Pixel height of one list row. RefreshLookup uses it both for the items and for the window
// height, which must agree for whole rows to show.
constexpr int LookupRowHeight = 12;

} // namespace

// ---------------------------------------------------------------- colours

void TISFEdit::ApplyBackground(const QColor& color)
{
    // The background changes in this code come through here, which lets FTransparent override the
    // focus, error and disabled colours alike. FNormalColor is left untouched, so callers can
    // return to it later.
    QPalette p = palette();
    p.setColor(QPalette::Base, FTransparent ? QColor(Qt::transparent) : color);
    setPalette(p);
}

void TISFEdit::ApplyFontColor(const QColor& color)
{
    QPalette p = palette();
    p.setColor(QPalette::Text, color);
    setPalette(p);
}

void TISFEdit::SetColor(const QColor& Value)
{
    FNormalColor = Value;
    ApplyBackground(Value);
}

void TISFEdit::SetFontColor(const QColor& Value)
{
    FNormalFontColor = Value;
    ApplyFontColor(Value);
}

void TISFEdit::SetInError(bool Value)
{
    // Nothing is recorded while loading, and an unchanged state leaves the palette alone, so
    // validating on each text change does not repaint the colours each time.
    if (FLoading || Value == FInError)
        return;
    FInError = Value;
    // The state is kept even when it is not shown; InError is therefore independent of the
    // colours.
    if (!FShowError)
        return;
    if (Value) {
        ApplyBackground(FErrorColor);
        ApplyFontColor(FErrorFontColor);
    } else if (hasFocus()) {
        // Clearing an error returns to the look that fits the current focus. A focus colour that
        // was never set is invalid and falls back to the normal one.
        ApplyBackground(FFocusColor.isValid() ? FFocusColor : FNormalColor);
        ApplyFontColor(FFocusFontColor.isValid() ? FFocusFontColor : FNormalFontColor);
    } else {
        ApplyBackground(FNormalColor);
        ApplyFontColor(FNormalFontColor);
    }
}

void TISFEdit::FocusEnterLook(Qt::FocusReason reason)
{
    if (FFocusColor.isValid())
        ApplyBackground(FFocusColor);
    if (!(FInError && FShowError) && !FShowModified) {
        // Remembers the text colour before the focus colour replaces it, because FocusExitLook
        // restores from FNormalFontColor. A URL keeps its own colour during focus.
        FNormalFontColor = palette().color(QPalette::Text);
        if (!(FShowURL && TextIsURL()) && FFocusFontColor.isValid())
            ApplyFontColor(FFocusFontColor);
    }
    // AutoSelect: all but a mouse click select the whole value.
    if (reason != Qt::MouseFocusReason)
        SelectAll();
    if (FFocusLabel && FLabel) {
        QFont f = FLabel->font();
        f.setBold(true);
        FLabel->setFont(f);
    }
    // FocusExitLook subtracts the same amount, so enter and exit must come in pairs and
    // FFocusWidthInc must not change in between: with 20, a width of 100 goes to 120 and back to
    // 100.
    if (FFocusWidthInc)
        resize(width() + FFocusWidthInc, height());
    update();
}

void TISFEdit::FocusExitLook()
{
    if (!FInError)
        ApplyBackground(FNormalColor);
    if (!(FInError && FShowError) && !FShowModified && !(FShowURL && TextIsURL()))
        ApplyFontColor(FNormalFontColor);
    if (FFocusLabel && FLabel) {
        QFont f = FLabel->font();
        f.setBold(false);
        FLabel->setFont(f);
    }
    if (FFocusWidthInc)
        resize(width() - FFocusWidthInc, height());
    // History grows when the edit is left, not while typing, so half-typed values stay out. The
    // value is trimmed, and blank or exactly equal entries are skipped. ValueList gets no
    // counterpart; ChooseLookupRow then falls back to the display text.
    if (FLookup.Enabled && FLookup.History) {
        const QString v = Text().trimmed();
        if (!v.isEmpty() && !FLookup.DisplayList.contains(v))
            FLookup.DisplayList.append(v);
    }
    update();
}

void TISFEdit::OnWindowTextChanged()
{
    // A one-shot flag: it suppresses a single change notification and clears itself, so the next
    // change is reported again.
    if (FSwallowChange) {
        FSwallowChange = false;
        return;
    }
    Change();
}

void TISFEdit::Change()
{
    if (OnChange)
        OnChange(this);
    // Validation reads Text() after OnChange has run, so a value rewritten by the handler is the
    // one that is judged.
    if (!FLoading && FShowError)
        SetInError(!ValidateText(Text()));
    if (FShowURL)
        ApplyURLLook(TextIsURL());
    if (FTransparent)
        update();
}

bool TISFEdit::TextIsURL() const
{
    const QString v = Text().toLower();
    return v.contains(QLatin1String("://")) || v.indexOf(u'@') > 0 || v.startsWith(QLatin1String("www."));
}

void TISFEdit::SetShowURL(bool Value)
{
    FShowURL = Value;
    ApplyURLLook(Value && TextIsURL());
}

void TISFEdit::ApplyURLLook(bool on)
{
    // Runs on each text change when FShowURL is set. Without this test every keystroke would set
    // the font again, and each real font change goes through changeEvent to the label and the
    // margins.
    if (on == FURLLook)
        return;
    FURLLook = on;
    QFont f = font();
    f.setUnderline(on);
    setFont(f);
    ApplyFontColor(on ? FURLColor : FNormalFontColor);
}

void TISFEdit::SetFlat(bool Value)
{
    // Before loading is over only the wish is stored; Loaded calls SetFlat(true) once the normal
    // colours are known.
    if (FLoading) {
        FFlat = Value;
        return;
    }
    if (Value) {
        // FFlat still holds the previous state here. On a repeated call the palette may already
        // show the parent's colour, which must not be taken for the normal one.
        if (!FFlat)
            FNormalColor = palette().color(QPalette::Base);
        if (FFlatParentColor && parentWidget()) {
            const QColor parentColor = parentWidget()->palette().color(parentWidget()->backgroundRole());
            // Taking the parent's colour as focus colour as well keeps a flat edit blended in when
            // it gets the focus.
            FFocusColor = parentColor;
            ApplyBackground(parentColor);
        } else {
            ApplyBackground(FNormalColor);
        }
        setFrame(false);
    } else {
        ApplyBackground(FNormalColor);
        setFrame(true);
    }
    // Has to precede ApplyTextMargins, which reads FFlat.
    FFlat = Value;
    ApplyTextMargins();
    update();
}

void TISFEdit::ApplyTextMargins()
{
    const int flat = FFlat ? 4 : 0;
    // The order is left, top, right, bottom. With a right indent of 18, a flat edit gets a right
    // margin of 22 and a framed one 18.
    setTextMargins(flat + LeftIndent(), FFlat ? 3 : 0, flat + RightIndent(), flat);
}

void TISFEdit::SetTransparent(bool Value)
{
    FTransparent = Value;
    // FTransparent is already set at this point, so the ApplyBackground call below picks either
    // the transparent colour or the normal one.
    setAutoFillBackground(!Value);
    ApplyBackground(FNormalColor);
}

void TISFEdit::SetEmptyText(const QString& Value)
{
    FEmptyText = Value;
    update();
}

void TISFEdit::SetErrorMarkerPos(int Value)
{
    FErrorMarkerPos = Value;
    update();
}

void TISFEdit::SetErrorMarkerLen(int Value)
{
    FErrorMarkerLen = Value;
    update();
}

void TISFEdit::Loaded()
{
    // Called from the first showEvent; FLoadedDone keeps later shows from running it again.
    // FLoading must be cleared before SetFlat, which otherwise would just store its flag, and the
    // normal colours must be read before the flat or disabled look replaces them.
    FLoadedDone = true;
    FLoading = false;
    FNormalColor = palette().color(QPalette::Base);
    FNormalFontColor = palette().color(QPalette::Text);
    if (FFlat)
        SetFlat(true);
    PlaceLabel();
    if (!isEnabled())
        ApplyBackground(FDisabledColor);
    LoadPersist();
    if (FLabel)
        FLabel->setEnabled(FLabelAlwaysEnabled || isEnabled());
}

// ---------------------------------------------------------------- painting

void TISFEdit::paintEvent(QPaintEvent* event)
{
    QLineEdit::paintEvent(event);
    QPainter p(this);
    const QRect r = rect();
    const QColor grey(128, 128, 128);
    if (FFlat && !FFocusBorder) {
        p.setPen(isEnabled() ? FFlatLineColor : grey);
        // The line starts two pixels left of the text and stops before the right indent, so it
        // does not run beneath a button there. With a left margin of 4 it begins at x 2.
        const int left = std::max(0, textMargins().left() - 2);
        if (FSoftBorder)
            p.drawRect(std::max(0, textMargins().left() - 4), 0,
                       r.width() - 1 - std::max(0, textMargins().left() - 4), r.height() - 1);
        else
            p.drawLine(left, r.height() - 1, r.width() - 1 - RightIndent(), r.height() - 1);
    }
    if (Text().isEmpty() && !hasFocus() && !FEmptyText.isEmpty()) {
        p.setPen(grey);
        p.setFont(QApplication::font());
        p.drawText(QRect(2 + textMargins().left(), 2, r.width() - 4, r.height() - 4),
                   Qt::AlignLeft | Qt::AlignVCenter, FEmptyText);
    }
    if (!hasFocus() && FErrorMarkerLen > 0) {
        const int prefixLength = PrefixLength();
        const int textLength = int(text().size());
        // Marker positions count from the start of the value, so the prefix length is added:
        // position 2 after a prefix of 3 is character 5. Positions at or past the end of the text
        // map to 4 pixels behind the last character.
        auto xAt = [&](int i) {
            if (i + prefixLength >= textLength)
                return PosFromChar(textLength).x() + 4;
            return PosFromChar(i + prefixLength).x();
        };
        const int x0 = xAt(FErrorMarkerPos);
        // At least 3 pixels wide, which gives the zigzag two points even for a marker at the end
        // of the text. From x 10 to x 20 the points lie at 10, 13, 16 and 19, alternately 0 and 3
        // pixels down.
        const int x1 = std::max(x0 + 3, xAt(FErrorMarkerPos + FErrorMarkerLen));
        const int y = PosFromChar(std::max(1, prefixLength)).y() +
                      fontMetrics().boundingRect(QStringLiteral("gh")).height();
        QPen pen(Qt::red);
        pen.setWidth(2);
        p.setPen(pen);
        QPolygon zigzag;
        bool down = false;
        for (int x = x0; x <= x1; x += 3, down = !down)
            zigzag << QPoint(x, y + (down ? 3 : 0));
        p.drawPolyline(zigzag);
    }
    const bool hot = FMouseInControl || hasFocus();
    // At most one of these borders is drawn, the disabled one first, then the coloured focus
    // border, then the two-line focus border. The rectangles are one pixel smaller because
    // drawRect paints its right and bottom edges one pixel beyond the given size.
    if (!isEnabled() && FDisabledBorder) {
        p.setPen(QColor(0xC0, 0xC0, 0xC0));
        p.drawRect(r.adjusted(0, 0, -1, -1));
    } else if (FFocusBorderColor.isValid() && hasFocus()) {
        p.setPen(FFocusBorderColor);
        p.drawRect(r.adjusted(0, 0, -1, -1));
    } else if (FFocusBorder && (FFlat || hot)) {
        // A flat edit without mouse or focus gets a frame in the window colour, so the border
        // seems to appear on hovering.
        p.setPen(hot ? palette().color(QPalette::Button) : palette().color(QPalette::Window));
        p.drawRect(r.adjusted(0, 0, -1, -1));
        if (hot) {
            p.setPen(palette().color(QPalette::Dark));
            p.drawRect(r.adjusted(1, 1, -2, -2));
        }
    }
}

// ---------------------------------------------------------------- mouse, state

void TISFEdit::enterEvent(QEnterEvent* event)
{
    QLineEdit::enterEvent(event);
    // With the mouse reason, FocusEnterLook leaves the selection alone, so merely hovering does
    // not select the value.
    if (FAutoFocus)
        setFocus(Qt::MouseFocusReason);
    if (isEnabled())
        FMouseInControl = true;
    // The mouse state influences the painting only through the focus border, so other edits need
    // no repaint here.
    if (FFocusBorder)
        update();
    if (OnMouseEnter)
        OnMouseEnter(this);
}

void TISFEdit::leaveEvent(QEvent* event)
{
    QLineEdit::leaveEvent(event);
    FMouseInControl = false;
    update();
    if (OnMouseLeave)
        OnMouseLeave(this);
}

void TISFEdit::changeEvent(QEvent* event)
{
    QLineEdit::changeEvent(event);
    switch (event->type()) {
    case QEvent::EnabledChange:
        if (isEnabled()) {
            ApplyBackground(FNormalColor);
        } else {
            // Must be stored before ApplyBackground overwrites it; otherwise enabling the edit
            // would bring back FDisabledColor as its normal colour.
            FNormalColor = palette().color(QPalette::Base);
            ApplyBackground(FDisabledColor);
        }
        if (FLabel && !FLabelAlwaysEnabled)
            FLabel->setEnabled(isEnabled());
        break;
    case QEvent::ParentChange:
        if (FLabel) {
            // The label is a sibling and does not follow the edit by itself. QWidget::setParent
            // hides the widget it moves, so the visibility is set again; without a parent the
            // label would become a window of its own and stays hidden.
            FLabel->setParent(parentWidget());
            FLabel->setVisible(parentWidget() && !ExplicitlyHidden());
            PlaceLabel();
        }
        break;
    case QEvent::FontChange:
        if (FLabel && FParentFont)
            FLabel->setFont(font());
        ApplyTextMargins();
        break;
    default:
        break;
    }
}

void TISFEdit::moveEvent(QMoveEvent* event)
{
    QLineEdit::moveEvent(event);
    // The label's position is worked out from the edit's geometry, so each move and each resize
    // has to place it again.
    PlaceLabel();
}

void TISFEdit::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    ApplyTextMargins();
    PlaceLabel();
}

void TISFEdit::showEvent(QShowEvent* event)
{
    QLineEdit::showEvent(event);
    if (!FLoadedDone)
        Loaded();
    if (FLabel)
        FLabel->setVisible(true);
}

void TISFEdit::hideEvent(QHideEvent* event)
{
    QLineEdit::hideEvent(event);
    // When just the parent is hidden, the label disappears along with it and needs no change of
    // its own.
    if (FLabel && ExplicitlyHidden())
        FLabel->setVisible(false);
    if (FListWindow)
        ShowLookupWindow(false);
}

bool TISFEdit::event(QEvent* event)
{
    // The full text appears over the edit when it is wider than the edit. Returning true keeps
    // QLineEdit from showing the ordinary tool tip on top.
    if (event->type() == QEvent::ToolTip && FHintShowLargeText && GetTextSize() > width()) {
        QToolTip::showText(mapToGlobal(QPoint(0, 0)), Text(), this);
        return true;
    }
    return QLineEdit::event(event);
}

bool TISFEdit::eventFilter(QObject* watched, QEvent* event)
{
    // The lookup list closes when its window moves or loses the activation,
    // and when the mouse is pressed elsewhere.
    if (FListWindow && FListWindow->isVisible() && watched == window()) {
        const auto type = event->type();
        if (type == QEvent::Move || type == QEvent::WindowDeactivate || type == QEvent::MouseButtonPress)
            ShowLookupWindow(false);
    }
    return QLineEdit::eventFilter(watched, event);
}

// ---------------------------------------------------------------- label

QString TISFEdit::LabelCaption() const
{
    return FLabel ? FLabel->text() : QString();
}

void TISFEdit::SetLabelCaption(const QString& Value)
{
    // The label is created with its first caption; until then the other label setters merely store
    // their values for PlaceLabel.
    if (!FLabel) {
        FLabel = new TEditLabel(this, parentWidget());
        FLabel->setBuddy(this);
        FLabel->setFont(FParentFont && parentWidget() ? parentWidget()->font() : FLabelFont);
        if (ExplicitlyHidden())
            FLabel->hide();
        FLabel->setEnabled(FLabelAlwaysEnabled || isEnabled());
    }
    FLabel->setText(Value);
    PlaceLabel();
}

void TISFEdit::SetLabelPosition(TLabelPosition Value)
{
    FLabelPosition = Value;
    PlaceLabel();
}

void TISFEdit::SetLabelMargin(int Value)
{
    FLabelMargin = Value;
    PlaceLabel();
}

void TISFEdit::SetLabelTransparent(bool Value)
{
    FLabelTransparent = Value;
    PlaceLabel();
}

void TISFEdit::SetLabelAlwaysEnabled(bool Value)
{
    FLabelAlwaysEnabled = Value;
    if (FLabel)
        FLabel->setEnabled(Value || isEnabled());
}

void TISFEdit::SetLabelFont(const QFont& Value)
{
    FLabelFont = Value;
    PlaceLabel();
}

void TISFEdit::SetParentFont(bool Value)
{
    FParentFont = Value;
    PlaceLabel();
}

void TISFEdit::PlaceLabel()
{
    if (!FLabel)
        return;
    FLabel->setAutoFillBackground(!FLabelTransparent);
    if (!FParentFont)
        FLabel->setFont(FLabelFont);
    // Size and font must be settled before the measurements below are taken. All positions are in
    // the parent's coordinates, which the label shares with the edit.
    FLabel->adjustSize();
    const int L = x();
    const int T = y();
    const int W = width();
    const int H = height();
    const int lw = FLabel->width();
    const int lh = FLabel->height();
    const int tw = FLabel->fontMetrics().horizontalAdvance(FLabel->text());
    const int m = FLabelMargin;
    int top = T;
    int left = L;
    switch (FLabelPosition) {
    case TLabelPosition::lpLeftTop:
        top = T;
        // The margin lies between the end of the caption and the edit: with the edit at x 100, a
        // caption 40 wide and a margin of 4, the label starts at x 56.
        left = L - tw - m;
        break;
    case TLabelPosition::lpLeftCenter:
        // Centres the label on the edit's height: 25 against a label of 13 puts it 6 pixels below
        // the edit's top.
        top = T + (H - lh) / 2;
        left = L - tw - m;
        break;
    case TLabelPosition::lpLeftBottom:
        top = T + H - lh;
        left = L - tw - m;
        break;
    case TLabelPosition::lpTopLeft:
        top = T - lh - m;
        left = L;
        break;
    case TLabelPosition::lpBottomLeft:
        top = T + H + m;
        left = L;
        break;
    case TLabelPosition::lpLeftTopLeft:
        top = T;
        // Here the margin is measured from the edit to the label's left side, whatever the
        // caption's length, so the captions of stacked edits line up: x 100 with a margin of 80
        // gives x 20.
        left = L - m;
        break;
    case TLabelPosition::lpLeftCenterLeft:
        top = T + (H - lh) / 2;
        left = L - m;
        break;
    case TLabelPosition::lpLeftBottomLeft:
        top = T + H - lh;
        left = L - m;
        break;
    case TLabelPosition::lpTopCenter:
        top = T - lh - m;
        // A label wider than the edit sticks out equally on both sides: width 100 against 140
        // starts it 20 pixels left of the edit.
        left = L + (W - lw) / 2;
        break;
    case TLabelPosition::lpBottomCenter:
        top = T + H + m;
        left = L + (W - lw) / 2;
        break;
    case TLabelPosition::lpRightTop:
        top = T;
        left = L + W + m;
        break;
    case TLabelPosition::lpRightCenter:
        top = T + (H - lh) / 2;
        left = L + W + m;
        break;
    case TLabelPosition::lpRighBottom:
        top = T + H - lh;
        left = L + W + m;
        break;
    }
    FLabel->move(left, top);
}

// ---------------------------------------------------------------- lookup list

void TISFEdit::ShowLookupWindow(bool show)
{
    if (!FListWindow)
        return;
    if (show) {
        FListWindow->show();
        // Installing the same filter again does not double it; Qt moves the existing one to the
        // front.
        window()->installEventFilter(this);
    } else {
        FListWindow->hide();
    }
}

void TISFEdit::RefreshLookup()
{
    if (!FLookup.Enabled)
        return;
    const QString value = Text();
    QString fragment = value;
    FLookupFragmentStart = 0;
    if (FLookup.Multi) {
        // With ";" as separator, "red;gr" gives s = 3, a fragment start of 4 and the fragment
        // "gr". Without a separator s is -1, so the start is 0 and the whole value is the
        // fragment.
        const int s = value.lastIndexOf(FLookup.Separator);
        FLookupFragmentStart = s + 1;
        fragment = value.mid(s + 1);
    }
    if (fragment.size() < FLookup.NumChars()) {
        ShowLookupWindow(false);
        return;
    }
    if (!FListWindow) {
        FListWindow = new TListHintWindow(this);
        connect(FListWindow, &TListHintWindow::RowChosen, this, [this](int row) { ChooseLookupRow(row); });
    }
    QListWidget* list = FListWindow->ListControl();
    const QColor color = FLookup.Color.isValid() ? FLookup.Color : palette().color(QPalette::Base);
    QPalette pal = FListWindow->palette();
    pal.setColor(QPalette::Base, color);
    pal.setColor(QPalette::Window, color);
    FListWindow->setPalette(pal);
    list->setPalette(pal);
    QFont listFont(QStringLiteral("Arial"));
    listFont.setPointSize(8);
    list->setFont(listFont);

    list->clear();
    // Both sides of the comparison are put in upper case unless case matters, while the items keep
    // their original spelling.
    const QString key = FLookup.CaseSensitive ? fragment : fragment.toUpper();
    int widest = 0;
    for (int i = 0; i < FLookup.DisplayList.size(); ++i) {
        const QString& entry = FLookup.DisplayList[i];
        if (!(FLookup.CaseSensitive ? entry : entry.toUpper()).startsWith(key))
            continue;
        auto* item = new QListWidgetItem(entry, list);
        // Sorting changes the row numbers, so each item carries its index in DisplayList.
        // ChooseLookupRow needs that index to find the matching entry in ValueList.
        item->setData(Qt::UserRole, i);
        item->setSizeHint(QSize(0, LookupRowHeight));
        widest = std::max(widest, QFontMetrics(listFont).horizontalAdvance(entry));
    }
    const int count = list->count();
    list->sortItems();
    if (count == 0) {
        ShowLookupWindow(false);
        return;
    }
    list->setCurrentRow(0);
    const int rows = std::min(count, FLookup.DisplayCount);
    int w = std::max(widest, 50) + 10;
    // The scroll bar gets its own room when not all the matches fit. Five rows make the window 5 *
    // 12 + 4 = 64 high.
    if (count > FLookup.DisplayCount)
        w += style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // The width is set when the list opens and kept while it stays open, so it does not jump about
    // during typing; the height follows the number of matches.
    if (!FListWindow->isVisible())
        FListWindow->resize(w, rows * LookupRowHeight + 4);
    else
        FListWindow->resize(FListWindow->width(), rows * LookupRowHeight + 4);
    // Anchors the list at the start of the fragment, not at the end of the text, so in multi mode
    // it opens under the entry being typed.
    const QPoint caret = PosFromChar(PrefixLength() + FLookupFragmentStart);
    FListWindow->move(mapToGlobal(QPoint(caret.x() + 8, height() - 6)));
    ShowLookupWindow(true);
}

void TISFEdit::MoveLookupSelection(int key)
{
    // FListWindow is used untested, so the list must have been created by RefreshLookup before
    // this is called.
    QListWidget* list = FListWindow->ListControl();
    const int last = list->count() - 1;
    const int current = list->currentRow();
    const int page = FLookup.DisplayCount;
    int row = current;
    switch (key) {
    case Qt::Key_Home:
        row = 0;
        break;
    case Qt::Key_End:
        row = last;
        break;
    case Qt::Key_PageDown:
        // Paging stops at the ends: with a page of 8 and a last row of 12, row 10 goes down to 12
        // and up to 2, and row 3 goes up to 0.
        row = std::min(current + page, last);
        break;
    case Qt::Key_PageUp:
        row = current > page ? current - page : 0;
        break;
    case Qt::Key_Up:
        row = std::max(current - 1, 0);
        break;
    case Qt::Key_Down:
        row = std::min(current + 1, last);
        break;
    default:
        break;
    }
    list->setCurrentRow(row);
}

void TISFEdit::ChooseLookupRow(int row)
{
    if (!FListWindow)
        return;
    QListWidget* list = FListWindow->ListControl();
    // A negative row means the current one.
    QListWidgetItem* item = list->item(row < 0 ? list->currentRow() : row);
    if (!item)
        return;
    activateWindow();
    setFocus(Qt::OtherFocusReason);
    ShowLookupWindow(false);
    // Index and value are copied before the handlers and SetText run, because a RefreshLookup in
    // between would clear the list and delete the item.
    const int index = item->data(Qt::UserRole).toInt();
    // ValueList may be shorter than DisplayList, as with entries added by the history; those yield
    // the displayed text itself.
    QString value = index < FLookup.ValueList.size() ? FLookup.ValueList[index] : item->text();
    if (OnLookupSelect)
        OnLookupSelect(this, value);
    if (OnLookupIndexSelect)
        OnLookupIndexSelect(this, index, value);
    if (FLookup.Multi) {
        const QString current = Text();
        // Keeps everything up to and including the last separator: choosing "green" for "red;gr"
        // gives "red;green;", with the cursor at the end, ready for the next entry.
        const QString head = current.left(current.lastIndexOf(FLookup.Separator) + 1);
        SetText(head + value + FLookup.Separator);
        setCursorPosition(PrefixLength() + int(Text().size()));
    } else {
        SetText(value);
        SelectAll();
    }
}

// ---------------------------------------------------------------- persistence

QString TISFEdit::PersistFile() const
{
    if (!FPersistence.Key.isEmpty())
        return FPersistence.Key;
    const QFileInfo program(QCoreApplication::applicationFilePath());
    // completeBaseName drops just the last suffix, so a program "tool.v2.exe" uses "tool.v2.INI"
    // in its own directory.
    return program.path() + QLatin1Char('/') + program.completeBaseName() + QStringLiteral(".INI");
}

QString TISFEdit::PersistSection() const
{
    // The value is stored under the object name, but the LOOKUP keys carry no such name, so edits
    // that share a section also share one stored list.
    return FPersistence.Section.isEmpty() ? objectName() : FPersistence.Section;
}

void TISFEdit::SavePersist()
{
    if (!FPersistence.Enable)
        return;
    try {
        platform::TIniFile ini(PersistFile().toStdString());
        const std::string section = PersistSection().toStdString();
        // Writes the raw text(), prefix included; LoadPersist puts it back with
        // QLineEdit::setText, which likewise works on the raw text.
        ini.WriteString(section, objectName().toStdString(), text().toStdString());
        if (FLookup.Enabled && FLookup.History) {
            ini.WriteInteger(section, "LOOKUPCOUNT", int(FLookup.DisplayList.size()));
            for (int n = 1; n <= FLookup.DisplayList.size(); ++n)
                ini.WriteString(section, "LOOKUPDISPL" + std::to_string(n),
                                FLookup.DisplayList[n - 1].toStdString());
            // Keys count from 1, the lists from 0. With five display texts and three values,
            // LOOKUPVAL1 to LOOKUPVAL3 are written.
            const int pairs = int(std::min(FLookup.DisplayList.size(), FLookup.ValueList.size()));
            for (int n = 1; n <= pairs; ++n)
                ini.WriteString(section, "LOOKUPVAL" + std::to_string(n),
                                FLookup.ValueList[n - 1].toStdString());
        }
    } catch (const std::exception&) {
        // Runs while the edit goes away: a file that cannot be written loses
        // only the remembered value, never the screen.
    }
}

void TISFEdit::LoadPersist()
{
    if (!FPersistence.Enable)
        return;
    platform::TIniFile ini(PersistFile().toStdString());
    const std::string section = PersistSection().toStdString();
    if (FLookup.Enabled && FLookup.History) {
        // The count limits the reading, so higher-numbered keys left by a longer list are ignored.
        // A missing count reads as 0 and adds nothing.
        const int count = ini.ReadInteger(section, "LOOKUPCOUNT", 0);
        // Entries are read by position, empty ones too, so that a display
        // text keeps the value of its own index.
        for (int n = 1; n <= count; ++n) {
            const std::string valKey = "LOOKUPVAL" + std::to_string(n);
            const std::string dispKey = "LOOKUPDISPL" + std::to_string(n);
            // A missing value key adds no entry, so ValueList stays shorter and ChooseLookupRow
            // can use the display text instead of an empty value.
            if (ini.ValueExists(section, valKey))
                FLookup.ValueList.append(QString::fromStdString(ini.ReadString(section, valKey, "")));
            FLookup.DisplayList.append(QString::fromStdString(ini.ReadString(section, dispKey, "")));
        }
    }
    // The default "@" marks a missing key. An empty stored text differs from it and is therefore
    // restored, replacing the text set before loading.
    const std::string v = ini.ReadString(section, objectName().toStdString(), "@");
    if (v != "@")
        QLineEdit::setText(QString::fromStdString(v));
}
