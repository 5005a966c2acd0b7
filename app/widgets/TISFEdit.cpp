// Input side of the typed edit: character filters, prefix and suffix, number
// formats, Esc undo, Enter as Tab, clipboard. The look, label, lookup list and
// persistence are in TISFEditLook.cpp.
#include "TISFEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QProxyStyle>
#include <QSignalBlocker>

#include <cmath>

#include "ISFEditRules.h"
#include "TListHintWindow.h"
#include "TRangeList.h"

using isf::DecimalSeparator;
using isf::ThousandSeparator;

namespace
{

// Shows "*" for each character of a password edit, whatever the style's own
// password character is.
class PasswordStarStyle : public QProxyStyle
{
  public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter)
            return '*';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// ASCII digits only. QChar::isDigit would also accept digits of other scripts, which the number
// routines would then have to parse.
bool IsDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool IsAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// Backspace and Enter travel through the character filter as control characters. keyPressEvent
// makes them from the key code, because it drops control characters from the event text.
constexpr QChar Backspace = u'\b';
constexpr QChar Enter = u'\r';

} // namespace

// The normal colours are read from the palette once, here; a palette set later does not change
// them by itself.
TISFEdit::TISFEdit(QWidget* parent) : QLineEdit(parent)
{
    resize(65, sizeHint().height());
    FNormalColor = palette().color(QPalette::Base);
    FNormalFontColor = palette().color(QPalette::Text);
    FFocusFontColor = FNormalFontColor;
    FModifiedColor = palette().color(QPalette::Highlight);
    // Text dropped on the edit would bypass the input filters; the original
    // edit took no drops either.
    setAcceptDrops(false);
    connect(this, &QLineEdit::textChanged, this, &TISFEdit::OnWindowTextChanged);
}

// SavePersist runs first, while the edit and its text still exist; the QLineEdit part is destroyed
// only after this body.
TISFEdit::~TISFEdit()
{
    SavePersist();
    delete FLabel.data();
}

bool TISFEdit::IsNumericType() const
{
    return FEditType == TAdvEditType::etNumeric || FEditType == TAdvEditType::etFloat ||
           FEditType == TAdvEditType::etMoney;
}

// ---------------------------------------------------------------- settings

void TISFEdit::SetEditType(TAdvEditType Value)
{
    // The type is stored before anything else because ApplyPasswordMode, Text-based formatting and
    // SetText all work from FEditType.
    FEditType = Value;
    ApplyPasswordMode();
    // Text that does not fit the new type is replaced by 0, not converted: a decimal number in an
    // edit switched to etNumeric becomes 0 and is not rounded. Types outside this switch keep
    // their text.
    const int kind = isf::NumberKind(Text());
    switch (FEditType) {
    case TAdvEditType::etNumeric:
        if (kind != isf::nkInteger)
            SetText(QStringLiteral("0"));
        break;
    case TAdvEditType::etFloat:
    case TAdvEditType::etMoney:
        if (kind != isf::nkInteger && kind != isf::nkDecimal)
            SetText(QStringLiteral("0"));
        break;
    case TAdvEditType::etHex:
        // Plain digits count as integer kind but are valid hexadecimal too, so both kinds keep
        // their text.
        if (kind != isf::nkInteger && kind != isf::nkHexadecimal)
            SetText(QStringLiteral("0"));
        break;
    default:
        break;
    }
}

void TISFEdit::ApplyPasswordMode()
{
    // One style object serves all password edits. QWidget::setStyle does not take ownership, so it
    // is created on first use and must not be deleted with an edit.
    static PasswordStarStyle* starStyle = nullptr;
    if (FEditType == TAdvEditType::etPassword) {
        if (!starStyle)
            starStyle = new PasswordStarStyle;
        setStyle(starStyle);
        setEchoMode(QLineEdit::Password);
        // Esc must not bring back an earlier password. SetCanUndo refuses to turn this on while
        // the type is etPassword, and leaving the type does not turn it on again.
        FCanUndo = false;
    } else {
        // The echo mode still holds the previous state here and tells whether the star style is in
        // place, so it has to be tested before it is reset. A null style returns the widget to the
        // application's style.
        if (echoMode() == QLineEdit::Password)
            setStyle(nullptr);
        setEchoMode(QLineEdit::Normal);
    }
}

void TISFEdit::SetPrecision(int Value)
{
    // Other types ignore the call entirely, etNumeric included, and keep the old precision.
    if (FEditType != TAdvEditType::etString && FEditType != TAdvEditType::etFloat &&
        FEditType != TAdvEditType::etMoney)
        return;
    FPrecision = Value;
    // The value is written again with the new number of decimals. Text that is not a number
    // becomes 0, in an etString edit as well, and SetDecimalValue marks the edit as modified.
    const int kind = isf::NumberKind(Text());
    SetDecimalValue(kind == isf::nkInteger || kind == isf::nkDecimal ? DecimalValue() : 0.0);
}

void TISFEdit::SetPrecisionDisplay(TPrecisionDisplay Value)
{
    FPrecisionDisplay = Value;
    // Writing the value back onto itself makes SetText apply the new display rule.
    SetText(Text());
}

void TISFEdit::SetAutoThousandSeparator(bool Value)
{
    FAutoThousandSeparator = Value;
    if (FEditType == TAdvEditType::etFloat || FEditType == TAdvEditType::etMoney)
        MoneyReformat();
}

void TISFEdit::SetPrefix(const QString& Value)
{
    // The value must be read while the old prefix is still set, because Text strips whatever
    // FPrefix holds. With window text "A10" and a change from "A" to "B", reading afterwards would
    // give "A10" and then show "BA10".
    const QString v = Text();
    FPrefix = Value;
    SetText(v);
}

void TISFEdit::SetSuffix(const QString& Value)
{
    // Read before the change for the same reason as in SetPrefix: Text can only strip the suffix
    // it knows.
    const QString v = Text();
    FSuffix = Value;
    SetText(v);
}

void TISFEdit::SetCanUndo(bool Value)
{
    if (FEditType == TAdvEditType::etPassword && Value)
        return;
    FCanUndo = Value;
}

void TISFEdit::SetEditAlign(TEditAlign Value)
{
    FEditAlign = Value;
    ApplyAlignment(Value);
}

void TISFEdit::ApplyAlignment(TEditAlign align)
{
    // Values other than right and center, eaDefault among them, align to the left.
    Qt::Alignment h = Qt::AlignLeft;
    if (align == TEditAlign::eaRight)
        h = Qt::AlignRight;
    else if (align == TEditAlign::eaCenter)
        h = Qt::AlignHCenter;
    setAlignment(h | Qt::AlignVCenter);
}

int TISFEdit::EditVersion() const
{
    return 5 << 24;
}

QString TISFEdit::Version() const
{
    const unsigned v = unsigned(EditVersion());
    return QStringLiteral("%1.%2.%3.%4")
        .arg(v >> 24)
        .arg((v >> 16) & 0xFF)
        .arg((v >> 8) & 0xFF)
        .arg(v & 0xFF);
}

// ---------------------------------------------------------------- value

QString TISFEdit::Text() const
{
    // The window text holds prefix, value and suffix. Only the value is returned, and the prefix
    // is removed only when it is really there.
    QString t = text();
    if (!FPrefix.isEmpty() && t.startsWith(FPrefix))
        t.remove(0, FPrefix.size());
    // Only a suffix that is really there is taken off, so a value typed
    // without it keeps its last characters.
    if (!FSuffix.isEmpty() && t.endsWith(FSuffix))
        t.chop(FSuffix.size());
    return t;
}

// Sets the value, not the window text: it normalises by type, puts prefix and suffix around it and
// clears the modified flag. Callers that act for the user have to call SetModified(true)
// afterwards.
void TISFEdit::SetText(const QString& Value)
{
    QString v = Value;
    const bool floatOrMoney = FEditType == TAdvEditType::etFloat || FEditType == TAdvEditType::etMoney;
    // Number types have no empty text when set from code; an empty value becomes 0. Typing can
    // still leave the edit empty until the focus leaves.
    if (v.isEmpty() && (IsNumericType() || FEditType == TAdvEditType::etHex))
        v = QStringLiteral("0");
    // The shortest display wins over FPrecision. Otherwise decimals are forced only for a
    // precision above 0; with 0 or a negative one the text stays as it was passed.
    if (floatOrMoney && FPrecisionDisplay == TPrecisionDisplay::pdShortest) {
        v = isf::FormatGeneral(isf::EditStrToFloat(v));
    } else if (FPrecision > 0 && !v.isEmpty()) {
        if (FEditType == TAdvEditType::etMoney)
            v = isf::FormatGrouped(isf::EditStrToFloat(v), FPrecision);
        else if (FEditType == TAdvEditType::etFloat)
            v = isf::FormatFixed(isf::EditStrToFloat(v), FPrecision);
    }
    if (FEditType == TAdvEditType::etHex)
        v = v.toUpper();
    QLineEdit::setText(FPrefix + v + FSuffix);
    SetModified(false);
    if (FShowURL)
        ApplyURLLook(TextIsURL());
}

// Reads the value according to the type. Half-typed numbers must not fail: an empty text or a lone
// minus counts as 0, and types without a numeric meaning also return 0.
double TISFEdit::DecimalValue() const
{
    QString t = Text();
    switch (FEditType) {
    case TAdvEditType::etString:
        return isf::ValFloat(t);
    case TAdvEditType::etMoney:
        // Grouping is only for display and would disturb the parser. A trailing separator appears
        // while decimals are about to be typed, so "12" followed by it reads as 12.
        t.remove(ThousandSeparator);
        if (t.endsWith(DecimalSeparator))
            t.chop(1);
        [[fallthrough]];
    case TAdvEditType::etNumeric:
    case TAdvEditType::etFloat:
        if (t.isEmpty() || t == QLatin1String("-"))
            return 0;
        return isf::EditStrToFloat(t);
    case TAdvEditType::etHex:
        return double(isf::HexValue(t));
    default:
        return 0;
    }
}

void TISFEdit::SetDecimalValue(double Value)
{
    // A negative precision means no fixed number of decimals, so the general format is used.
    auto numberText = [&] {
        return FPrecision < 0 ? isf::FormatGeneral(Value) : isf::FormatFixed(Value, FPrecision);
    };
    switch (FEditType) {
    case TAdvEditType::etString:
    case TAdvEditType::etFloat:
    // A numeric edit shows plain digits: grouped digits would read back as
    // their first group through IntegralValue.
    case TAdvEditType::etNumeric:
        SetText(numberText());
        break;
    case TAdvEditType::etMoney:
        SetText(numberText());
        // SetText groups the digits whenever a precision is set; this second pass applies
        // FAutoThousandSeparator to the result.
        MoneyReformat();
        break;
    case TAdvEditType::etHex:
        // Hexadecimal text has no fraction, so it is cut off toward zero: 255.9 becomes FF.
        SetText(QString::number(qint64(std::trunc(Value)), 16).toUpper());
        break;
    default:
        break;
    }
    // Needed after SetText, which has just cleared the flag.
    SetModified(true);
}

qint64 TISFEdit::IntegralValue() const
{
    QString t = Text();
    switch (FEditType) {
    case TAdvEditType::etNumeric:
    case TAdvEditType::etFloat:
        return isf::ValInteger(t);
    case TAdvEditType::etMoney:
        // The group separators go first, since parsing would otherwise end at the first group.
        return isf::ValInteger(t.remove(ThousandSeparator));
    case TAdvEditType::etHex:
        return isf::HexValue(t);
    default:
        return 0;
    }
}

void TISFEdit::SetIntegralValue(qint64 Value)
{
    switch (FEditType) {
    case TAdvEditType::etNumeric:
    case TAdvEditType::etFloat:
        SetText(QString::number(Value));
        break;
    case TAdvEditType::etMoney:
        SetText(QString::number(Value));
        MoneyReformat();
        break;
    case TAdvEditType::etHex:
        SetText(QString::number(Value, 16).toUpper());
        break;
    default:
        break;
    }
    SetModified(true);
}

// Parses the digits straight into Money without passing through a double. Empty text, a lone minus
// or text that TryParse rejects gives a default Money.
Money TISFEdit::MoneyValue() const
{
    QString t = Text();
    t.remove(ThousandSeparator);
    if (t.endsWith(DecimalSeparator))
        t.chop(1);
    Money m;
    if (t.isEmpty() || t == QLatin1String("-") || !Money::TryParse(t.toStdString(), m))
        return Money();
    return m;
}

void TISFEdit::SetMoneyValue(Money Value)
{
    // At most four decimals are written, whatever the precision; a precision of 6 gives 4 here.
    const int decimals = std::clamp(FPrecision, 0, 4);
    if (FEditType == TAdvEditType::etMoney && FPrecision >= 0 &&
        FPrecisionDisplay == TPrecisionDisplay::pdNormal) {
        // Written from the exact digits, never through a double.
        QString v = QString::fromStdString(Value.FormatBR(decimals));
        // The formatted text comes with group separators, so they are removed when grouping is
        // switched off.
        if (!FAutoThousandSeparator)
            v.remove(ThousandSeparator);
        // This bypasses SetText on purpose, because its money formatting parses the text into a
        // double.
        QLineEdit::setText(FPrefix + v + FSuffix);
        SetModified(true);
        return;
    }
    // Other types, a negative precision and the shortest display have no exact path and accept the
    // conversion to double.
    SetDecimalValue(Value.ToDouble());
}

bool TISFEdit::Modified() const
{
    return isModified();
}

void TISFEdit::SetModified(bool Value)
{
    // While loading or read-only the request is dropped, so neither the flag nor the font colour
    // changes.
    if (FLoading || isReadOnly())
        return;
    setModified(Value);
    if (FShowModified)
        ApplyFontColor(Value ? FModifiedColor : FNormalFontColor);
}

// Selects the value without prefix and suffix. In an edit that shows URLs the scheme stays outside
// the selection: with "://" found at index 4 the selection starts at 7, just behind it.
void TISFEdit::SelectAll()
{
    const QString v = Text();
    int start = 0;
    if (FShowURL) {
        int p = v.indexOf(QLatin1String("://"));
        if (p >= 0)
            start = p + 3;
        else if ((p = v.indexOf(QLatin1String("mailto:"))) >= 0)
            start = p + 7;
    }
    setSelection(PrefixLength() + start, int(v.size()) - start);
}

// Puts the caret in front of the decimal separator. Without a separator indexOf gives -1, which
// becomes the start of the value.
void TISFEdit::SelectBeforeDecimal()
{
    const int d = Text().indexOf(DecimalSeparator);
    setCursorPosition(PrefixLength() + std::max(d, 0));
}

void TISFEdit::SelectAfterDecimal()
{
    // In a value with the separator at index 2 the caret goes to 3, the first decimal; without one
    // it goes to the start of the value.
    const int d = Text().indexOf(DecimalSeparator);
    setCursorPosition(PrefixLength() + (d < 0 ? 0 : d + 1));
}

int TISFEdit::GetTextSize() const
{
    return fontMetrics().horizontalAdvance(Text());
}

int TISFEdit::CharFromPos(const QPoint& pt) const
{
    // cursorPositionAt is not const although it changes nothing here. The result counts from the
    // start of the window text, prefix included.
    return const_cast<TISFEdit*>(this)->cursorPositionAt(pt);
}

QPoint TISFEdit::PosFromChar(int uChar) const
{
    if (uChar <= 0)
        return QPoint(0, 0);
    // QLineEdit only tells the position of its own caret, so the caret is moved to the character,
    // measured and put back. Signals are blocked so that nobody sees the trip.
    auto* self = const_cast<TISFEdit*>(this);
    const QSignalBlocker blocker(self);
    const int oldPos = cursorPosition();
    const bool hadSelection = hasSelectedText();
    const int selStart = selectionStart();
    const int selLength = int(selectedText().size());
    // Moving the caret drops the selection. Which end the caret stood at has to be remembered too,
    // or a following Shift+arrow would extend the selection from the wrong side.
    const bool selAtStart = hadSelection && oldPos == selStart;
    self->setCursorPosition(std::min(uChar, int(text().size())));
    const QPoint p = cursorRect().topLeft() + QPoint(cursorRect().width() / 2, 0);
    if (hadSelection) {
        // A negative length selects backwards and leaves the caret at the start.
        if (selAtStart)
            self->setSelection(selStart + selLength, -selLength);
        else
            self->setSelection(selStart, selLength);
    } else {
        self->setCursorPosition(oldPos);
    }
    return p;
}

bool TISFEdit::RangeStrToList(TRangeList& rangelist) const
{
    return rangelist.StrToList(Text());
}

void TISFEdit::ListToRangeStr(TRangeList& rangelist)
{
    QLineEdit::setText(rangelist.ToRangeStr());
}

bool TISFEdit::ValidateText(const QString& value)
{
    // A handler may change the text or move the focus and so come back here. The nested call
    // reports valid without running the handler again.
    if (FValidating)
        return true;
    FValidating = true;
    // The value counts as valid unless the handler says otherwise, so an edit without a handler
    // accepts everything.
    bool IsValid = true;
    DoValueValidate(value, IsValid);
    FValidating = false;
    return IsValid;
}

void TISFEdit::DoValueValidate(const QString& value, bool& IsValid)
{
    if (OnValueValidate)
        OnValueValidate(this, value, IsValid);
}

// ---------------------------------------------------------------- typing

void TISFEdit::SetWindowTextKeepingChange(const QString& windowText)
{
    // QLineEdit::setText clears its modified flag. The flag is put back through setModified
    // directly, so the font colour is left alone as well.
    const bool m = isModified();
    QLineEdit::setText(windowText);
    setModified(m);
}

void TISFEdit::PostTab()
{
    // Posted and not sent, so the focus moves only after the current key has been handled
    // completely. The event queue takes ownership of the event.
    QCoreApplication::postEvent(this, new QKeyEvent(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier));
}

// Regroups the integer digits of the window text and leaves sign and decimals as typed. Called
// after each change that may shift the groups; it does not round, and it does not touch the
// modified flag.
void TISFEdit::MoneyReformat()
{
    const int caret = cursorPosition();
    const int oldLength = int(text().size());
    QString v = Text();
    // The sign is set aside so that the grouping sees digits only.
    const bool negative = v.startsWith(u'-');
    if (negative)
        v.remove(0, 1);
    const int d = v.indexOf(DecimalSeparator);
    const QString decimals = d < 0 ? QString() : v.mid(d, 255);
    const QString integer = isf::GroupIntegerDigits(d < 0 ? v : v.left(d), FAutoThousandSeparator);
    const QString windowText =
        FPrefix + (negative ? QStringLiteral("-") : QString()) + integer + decimals + FSuffix;
    if (windowText != text()) {
        // setText emits textChanged at once, so the flag is raised just around this one write,
        // which is a change of form and not of value.
        FSwallowChange = true;
        SetWindowTextKeepingChange(windowText);
        FSwallowChange = false;
    }
    // The caret keeps its distance from the end of the text. With 1234 and the caret at 4,
    // grouping makes the text five characters long and the caret goes to 4 + 5 - 4 = 5.
    const int newCaret = std::clamp(caret + int(text().size()) - oldLength, 0, int(text().size()));
    setCursorPosition(newCaret);
}

// Adds or removes the leading minus wherever the caret stands, and moves the caret by one so it
// stays beside the same digit: in -12 with the caret at the end, it goes from 3 to 2.
void TISFEdit::ToggleSign()
{
    const QString value = Text();
    const int caret = cursorPosition();
    // An empty value is treated like a fully selected one: the minus then starts a new negative
    // number instead of changing the old one.
    const bool wholeSelected = hasSelectedText() ? selectedText() == value : value.isEmpty();
    if (wholeSelected) {
        SetWindowTextKeepingChange(FPrefix + QStringLiteral("-") + FSuffix);
        setCursorPosition(PrefixLength() + 1);
    } else if (!value.contains(u'-')) {
        SetWindowTextKeepingChange(FPrefix + QStringLiteral("-") + value + FSuffix);
        setCursorPosition(caret + 1);
    } else {
        // Dropping one character relies on the minus being the first character of the value.
        SetWindowTextKeepingChange(FPrefix + value.mid(1) + FSuffix);
        setCursorPosition(std::max(PrefixLength(), caret - 1));
    }
    SetModified(true);
}

// Lets the platform edit insert the character (after OnKeyPress, which may
// change or cancel it).
void TISFEdit::TypeInto(QChar Key)
{
    if (OnKeyPress) {
        OnKeyPress(this, Key);
        // A null character from the handler cancels the key. Any other replacement is inserted
        // without passing the type filter again, since the filter ran before this call.
        if (Key.isNull())
            return;
    }
    if (Key == Backspace)
        backspace();
    else
        insert(QString(Key));
}

// Filters one character in three stages: general refusals, the rules of the edit type, then the
// work after an insertion. It returns true only when the character was handed to TypeInto. Key is
// a reference, so a replaced separator or changed case reaches the caller.
bool TISFEdit::KeyPressChar(QChar& Key, Qt::KeyboardModifiers modifiers, bool keypad)
{
    const bool ctrl = modifiers & Qt::ControlModifier;
    const QString value = Text();
    const int prefixLength = PrefixLength();
    const int caret = cursorPosition();
    // Two counts are in use below: caret includes the prefix, caretInValue does not. With a prefix
    // of three characters and the caret at 5, caretInValue is 2.
    const int caretInValue = caret - prefixLength;
    const bool signedNumeric = FSigned && IsNumericType();

    if (Key == Enter) {
        if (!ctrl && OnKeyPress) {
            // The handler gets a copy, so it can react to Enter but not turn it into a character.
            QChar k = Key;
            OnKeyPress(this, k);
        }
        return false;
    }
    if (FExcelStyleDecimalSeparator && keypad && (Key == u'.' || Key == u','))
        Key = DecimalSeparator;
    // Without a selection the next deletion would eat into the prefix.
    if (Key == Backspace && !FPrefix.isEmpty() && caret <= prefixLength && !hasSelectedText())
        return false;
    // The limit counts the integer part only. With limit 3, separator at index 3 and three digits
    // before it, a digit typed at caret 3 is refused but one at caret 4 is a decimal and passes. A
    // selection is let through because typing replaces it.
    if (FLengthLimit > 0 && !hasSelectedText() &&
        isf::IntegerPartLength(value, signedNumeric) >= FLengthLimit) {
        const int d = value.indexOf(DecimalSeparator);
        const bool beforeDecimal = d < 0 || caretInValue <= d;
        const bool exempt = Key == Backspace || Key == DecimalSeparator || (Key == u'-' && signedNumeric);
        if (beforeDecimal && !exempt)
            return false;
    }
    if (Key == u'-' && IsNumericType() && !FSigned)
        return false;
    if (Key == u'\n')
        return false;

    bool typed = false;
    // Kept to find out at the end whether anything changed, since OnKeyPress may have cancelled
    // the key.
    const QString before = text();
    switch (FEditType) {
    case TAdvEditType::etNumeric:
        if (Key == u'-') {
            ToggleSign();
            return false;
        }
        if (IsDigit(Key) || Key == Backspace || ctrl) {
            TypeInto(Key);
            typed = true;
        }
        break;
    case TAdvEditType::etFloat:
    case TAdvEditType::etMoney: {
        const bool money = FEditType == TAdvEditType::etMoney;
        // A second decimal separator is not inserted; it works as a jump to the first decimal. If
        // the whole value was selected, a new value starts from zero before the jump.
        if (money && Key == DecimalSeparator && (value.contains(DecimalSeparator) || FPrecision == 0)) {
            if (FPrecision > 0) {
                if (!value.isEmpty() && hasSelectedText() && selectedText() == value)
                    SetText(QStringLiteral("0") + DecimalSeparator + QStringLiteral("0"));
                setCursorPosition(prefixLength + Text().indexOf(DecimalSeparator) + 1);
            }
            return false;
        }
        // Comma and point are let through only if one of the two separators uses them.
        if ((Key == u',' && DecimalSeparator != u',' && ThousandSeparator != u',') ||
            (Key == u'.' && DecimalSeparator != u'.' && ThousandSeparator != u'.'))
            return false;
        if (!(IsDigit(Key) || Key == Backspace || Key == u',' || Key == u'-' || Key == u'.'))
            return false;
        const QString selected = selectedText();
        // The separator may be typed again when the selection contains the old one, as the
        // insertion then replaces it.
        if (Key == DecimalSeparator && !selected.contains(DecimalSeparator) &&
            (value.contains(DecimalSeparator) || FPrecision == 0)) {
            if (FPrecision > 0)
                setCursorPosition(prefixLength + value.indexOf(DecimalSeparator) + 1);
            return false;
        }
        if (Key == u',' && ThousandSeparator != u',') {
            // Only commas that survive the insertion count, so the selected part is taken out
            // before looking for another one.
            QString outside = value;
            if (hasSelectedText())
                outside.remove(selectionStart() - prefixLength, selected.size());
            if (outside.contains(u','))
                return false;
        }
        if ((Key == ThousandSeparator || Key == DecimalSeparator) &&
            !isf::SeparatorSpacingAccepts(value, caretInValue))
            return false;
        if ((IsDigit(Key) || Key == DecimalSeparator) && !hasSelectedText() &&
            isf::FullDecimals(value, caret, prefixLength, FPrecision)) {
            // With the decimals full, a digit overwrites the one after the caret: selecting it
            // makes the insertion replace it. In a value with decimals 25 and the caret before the
            // 2, typing 9 gives 95. At the end of the value there is nothing to overwrite and the
            // key is refused.
            if (IsDigit(Key) && caretInValue < value.size())
                setSelection(caret, 1);
            else
                return false;
        }
        // A separator typed into an empty value gets a leading 0, and the caret goes behind both
        // characters.
        if (Key == DecimalSeparator && value.isEmpty() && caretInValue == 0) {
            SetWindowTextKeepingChange(FPrefix + QStringLiteral("0") + DecimalSeparator + FSuffix);
            setCursorPosition(prefixLength + 2);
            SetModified(true);
            return false;
        }
        if (Key == u'-' && !hasSelectedText()) {
            // ToggleSign does not read the precision itself; the 0 is seen only by code that runs
            // from the text change inside it. The real value has to be restored before returning.
            const int precision = FPrecision;
            FPrecision = 0;
            ToggleSign();
            FPrecision = precision;
            return false;
        }
        TypeInto(Key);
        typed = true;
        const QString now = Text();
        // An empty value, a lone minus and a separator just typed are unfinished input and are
        // left as they are.
        if (money && !now.isEmpty() && now != QLatin1String("-") && Key != DecimalSeparator)
            MoneyReformat();
        break;
    }
    case TAdvEditType::etUppercase:
        Key = Key.toUpper();
        TypeInto(Key);
        typed = true;
        break;
    case TAdvEditType::etLowerCase:
        Key = Key.toLower();
        TypeInto(Key);
        typed = true;
        break;
    case TAdvEditType::etMixedCase: {
        TypeInto(Key);
        typed = true;
        // Setting the text moves the caret to the end, so its position is saved and restored
        // around the case change.
        const int pos = cursorPosition();
        SetWindowTextKeepingChange(FPrefix + isf::ProperCase(Text()) + FSuffix);
        setCursorPosition(pos);
        break;
    }
    case TAdvEditType::etRange:
        if (Key == u',' || Key == u'-' || Key == u';') {
            SetModified(true);
            static const QString marks = QStringLiteral(",-;");
            const QString t = text();
            // A mark may not open the value or stand next to another mark: after "1," a second
            // comma or a minus is refused until a digit follows. Both neighbours of the caret are
            // checked.
            const bool nearMark =
                (caret > 0 && marks.contains(t[caret - 1])) || (caret < t.size() && marks.contains(t[caret]));
            if (caret <= prefixLength || nearMark)
                return false;
            TypeInto(Key);
            typed = true;
        } else if (IsDigit(Key) || Key == Backspace) {
            SetModified(true);
            TypeInto(Key);
            typed = true;
        }
        break;
    case TAdvEditType::etHex:
        if (Key == Backspace || Key == u'-' || IsDigit(Key) || (Key >= u'A' && Key <= u'F') ||
            (Key >= u'a' && Key <= u'f')) {
            SetModified(true);
            TypeInto(Key);
            typed = true;
        }
        break;
    case TAdvEditType::etAlphaNumeric:
        if (Key == Backspace || IsDigit(Key) || IsAsciiLetter(Key)) {
            SetModified(true);
            TypeInto(Key);
            typed = true;
        }
        break;
    case TAdvEditType::etValidChars:
        // Backspace is named separately because FValidChars lists only the characters that can be
        // entered.
        if (Key == Backspace || FValidChars.contains(Key)) {
            SetModified(true);
            TypeInto(Key);
            typed = true;
        }
        break;
    case TAdvEditType::etString:
    case TAdvEditType::etPassword:
        SetModified(true);
        TypeInto(Key);
        typed = true;
        break;
    }
    if (!typed)
        return false;

    // Leaves for the next control once the integer part is full. The caret must also stand at the
    // limit: in an edit without prefix and with limit 3, a digit that fills a gap in the middle
    // leaves the caret at 2 and the focus stays.
    if (FTabOnFullLength && FLengthLimit > 0 &&
        isf::IntegerPartLength(Text(), signedNumeric) >= FLengthLimit && !hasSelectedText() &&
        cursorPosition() == FLengthLimit)
        PostTab();
    if (isModified() || text() != before)
        SetModified(true);
    RefreshLookup();
    return true;
}

// Handles keys before the character filter. True means the key is used up and keyPressEvent must
// stop; false lets it go on, possibly after the modified flag has been set.
bool TISFEdit::KeyDown(QKeyEvent* event)
{
    const int key = event->key();
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    const bool lookupShown = FListWindow && FListWindow->isVisible();
    const int prefixLength = PrefixLength();
    const QString value = Text();
    const int valueEnd = prefixLength + int(value.size());
    const int caret = cursorPosition();

    if (enter && lookupShown) {
        ChooseLookupRow(-1);
        return true;
    }
    if ((key == Qt::Key_Tab || enter) && ctrl)
        return false;
    // While the lookup list is open these keys move through its rows instead of moving the caret,
    // so this test has to come before the caret rules below.
    if (lookupShown && (key == Qt::Key_Home || key == Qt::Key_End || key == Qt::Key_PageDown ||
                        key == Qt::Key_PageUp || key == Qt::Key_Up || key == Qt::Key_Down)) {
        MoveLookupSelection(key);
        return true;
    }
    if (enter && FReturnIsTab) {
        if (isVisible())
            PostTab();
        // False although Tab is already posted, so that OnKeyPress still gets to see Enter through
        // KeyPressChar.
        return false;
    }
    if (!FSuffix.isEmpty()) {
        // The caret and Delete stop at the end of the value, so the suffix can be neither entered
        // nor removed with these keys.
        if (key == Qt::Key_Right && caret >= valueEnd)
            return true;
        if (key == Qt::Key_Delete) {
            if (caret >= valueEnd && !hasSelectedText())
                return true;
            SetModified(true);
        }
        if (key == Qt::Key_End) {
            if (shift)
                setSelection(caret, valueEnd - caret);
            else
                setCursorPosition(valueEnd);
            return true;
        }
    }
    if (!FPrefix.isEmpty()) {
        if (key == Qt::Key_Left && caret <= prefixLength)
            return true;
        if (key == Qt::Key_Home) {
            // Selects backwards from the end of the value, which puts the caret at the start of
            // the value and keeps the prefix out of the selection.
            if (shift)
                setSelection(valueEnd, -int(value.size()));
            else
                setCursorPosition(prefixLength);
            return true;
        }
        if (key == Qt::Key_Backspace && caret > prefixLength + 1)
            SetModified(true);
    }
    if (key == Qt::Key_Delete && caret >= prefixLength) {
        // The deletion is tried on a copy first, because removing the separator turns decimals
        // into integer digits. With limit 3, deleting the separator between 123 and 45 would leave
        // five integer digits, so the key is refused.
        QString remaining = value;
        if (hasSelectedText())
            remaining.remove(std::max(0, selectionStart() - prefixLength), selectedText().size());
        else
            remaining.remove(caret - prefixLength, 1);
        if (FLengthLimit > 0 && isf::IntegerPartLength(remaining, FSigned && IsNumericType()) > FLengthLimit)
            return true;
        SetModified(true);
    }
    return false;
}

// Clipboard, undo and Esc are handled first, then KeyDown, then the character filter. Keys that
// produce no character end up in QLineEdit. Copy does not ask EditorAccepts, as it changes
// nothing.
void TISFEdit::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Paste)) {
        if (EditorAccepts())
            DoPaste();
        event->accept();
        return;
    }
    if (event->matches(QKeySequence::Cut)) {
        if (EditorAccepts())
            DoCut();
        event->accept();
        return;
    }
    if (event->matches(QKeySequence::Copy)) {
        DoCopy();
        event->accept();
        return;
    }
    if (event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo)) {
        if (EditorAccepts() && BeforeCutOrUndo())
            QLineEdit::keyPressEvent(event);
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        if (FCanUndo) {
            // FOldText is the value saved when the edit got the focus, so Esc takes back
            // everything typed since then and not just the last key.
            SetText(FOldText);
            if (FFocusFontColor.isValid())
                ApplyFontColor(FFocusFontColor);
            SelectAll();
            SetModified(false);
        }
        // The window still sees Esc (to close a dialog, for example).
        event->ignore();
        return;
    }
    if (!EditorAccepts()) {
        event->ignore();
        return;
    }
    if (KeyDown(event)) {
        event->accept();
        return;
    }

    const int key = event->key();
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    // Ctrl together with Alt is how AltGr arrives on Windows and may produce a real character;
    // only Ctrl without Alt is treated as a shortcut.
    const bool ctrlOnly = (modifiers & Qt::ControlModifier) && !(modifiers & Qt::AltModifier);
    const bool keypad = modifiers & Qt::KeypadModifier;
    QString chars;
    if (key == Qt::Key_Backspace)
        chars = QString(Backspace);
    else if (key == Qt::Key_Return || key == Qt::Key_Enter)
        chars = QString(Enter);
    else if (!ctrlOnly)
        for (QChar c : event->text())
            if (c.unicode() >= 32 && c.unicode() != 127)
                chars += c;

    if (chars.isEmpty()) {
        QLineEdit::keyPressEvent(event);
        // QLineEdit removed the character itself, so the groups have to be rebuilt here.
        if (key == Qt::Key_Delete && FEditType == TAdvEditType::etMoney)
            MoneyReformat();
        // Keys that QLineEdit handles alone, such as a jump by words, can land in the prefix; the
        // caret is brought back to the start of the value.
        if (cursorPosition() < PrefixLength() && text().startsWith(FPrefix))
            setCursorPosition(PrefixLength());
        return;
    }
    for (QChar c : chars) {
        FProcessingChar = true;
        // The result is not needed: a refused character is accepted as an event below, so it does
        // not travel on to the parent widget.
        KeyPressChar(c, modifiers, keypad);
        FProcessingChar = false;
    }
    if (chars == QString(Enter) && !FReturnIsTab && !(modifiers & Qt::ControlModifier)) {
        // returnPressed for the owner, and the dialog's default button.
        QLineEdit::keyPressEvent(event);
        return;
    }
    event->accept();
}

void TISFEdit::inputMethodEvent(QInputMethodEvent* event)
{
    const QString commit = event->commitString();
    if (commit.isEmpty() || isReadOnly()) {
        QLineEdit::inputMethodEvent(event);
        return;
    }
    // Composed characters (dead keys) go through the same filter as typing.
    QInputMethodEvent preeditOnly(event->preeditString(), event->attributes());
    // The copy has no commit string, so QLineEdit shows the composition but inserts nothing past
    // the filter.
    QLineEdit::inputMethodEvent(&preeditOnly);
    if (!EditorAccepts())
        return;
    for (QChar c : commit) {
        FProcessingChar = true;
        KeyPressChar(c, Qt::NoModifier, false);
        FProcessingChar = false;
    }
}

// ---------------------------------------------------------------- clipboard

QString TISFEdit::SelectedValuePart() const
{
    // The selection may reach into prefix or suffix, so both ends are clamped to the value. With a
    // prefix of 3, a value of 4 and a suffix of 2 all selected, start is 0 and end is 9 - 3 = 6,
    // cut to 4: exactly the value.
    if (!hasSelectedText())
        return QString();
    const int prefixLength = PrefixLength();
    const int valueLength = int(Text().size());
    const int start = std::clamp(selectionStart() - prefixLength, 0, valueLength);
    const int end = std::clamp(selectionStart() + int(selectedText().size()) - prefixLength, 0, valueLength);
    return Text().mid(start, end - start);
}

void TISFEdit::DoPaste()
{
    if (!BeforePaste())
        return;
    PasteText(QGuiApplication::clipboard()->text());
}

// Common end of keyboard, menu and middle-button paste. It builds the value as it would look
// afterwards and accepts or refuses it as a whole; a refused paste leaves the text unchanged.
void TISFEdit::PasteText(const QString& clipboardText)
{
    if (isReadOnly() || clipboardText.isEmpty())
        return;
    const QString value = Text();
    const int prefixLength = PrefixLength();
    const bool hadSelection = hasSelectedText();
    const int valueLength = int(value.size());
    int start =
        std::clamp((hadSelection ? selectionStart() : cursorPosition()) - prefixLength, 0, valueLength);
    int length = 0;
    if (hadSelection)
        length =
            std::clamp(selectionStart() + int(selectedText().size()) - prefixLength, 0, valueLength) - start;
    // The checks below judge this complete value, because a harmless fragment can still make an
    // invalid number where it is inserted.
    QString newValue = value.left(start) + clipboardText + value.mid(start + length);

    bool allow = true;
    if (OnClipboardPaste)
        OnClipboardPaste(this, newValue, allow);
    if (!allow)
        return;
    // The replaced part is given back first: with a maximum of 10, a value of 8, 3 selected and 6
    // pasted, 6 + 8 - 3 = 11 and the paste is refused.
    if (maxLength() > 0 && clipboardText.size() + valueLength - length > maxLength())
        return;

    bool accepted = false;
    bool reformat = false;
    auto allDigitsOrLetters = [](const QString& s) {
        for (QChar c : s)
            if (!(IsDigit(c) || IsAsciiLetter(c)))
                return false;
        return true;
    };
    const int kind = isf::NumberKind(newValue);
    switch (FEditType) {
    case TAdvEditType::etString:
    case TAdvEditType::etPassword:
        accepted = true;
        break;
    case TAdvEditType::etNumeric:
        accepted = kind == isf::nkInteger && (FSigned || !newValue.contains(u'-'));
        break;
    case TAdvEditType::etFloat:
    case TAdvEditType::etMoney:
        // With precision 0 a decimal separator in the clipboard refuses the paste instead of being
        // rounded away.
        accepted = (kind == isf::nkInteger || kind == isf::nkDecimal) &&
                   !(FPrecision == 0 && clipboardText.contains(DecimalSeparator)) &&
                   (FSigned || !newValue.contains(u'-'));
        reformat = accepted;
        break;
    case TAdvEditType::etUppercase:
        newValue = newValue.toUpper();
        accepted = true;
        break;
    case TAdvEditType::etLowerCase:
        newValue = newValue.toLower();
        accepted = true;
        break;
    case TAdvEditType::etMixedCase:
        newValue = isf::ProperCase(newValue);
        accepted = true;
        break;
    case TAdvEditType::etAlphaNumeric:
        accepted = allDigitsOrLetters(newValue);
        break;
    case TAdvEditType::etValidChars:
        accepted = std::all_of(newValue.begin(), newValue.end(),
                               [this](QChar c) { return FValidChars.contains(c); });
        break;
    // These types leave accepted at false, so a paste does not change them.
    case TAdvEditType::etRange:
    case TAdvEditType::etHex:
        break;
    }
    if (!accepted)
        return;
    SetText(newValue);
    // Writing the parsed value back brings it to the set number of decimals.
    if (reformat)
        SetDecimalValue(DecimalValue());
    SetModified(true);

    // Regrouping may have moved the pasted digits, so positions from before the paste no longer
    // fit and the whole value is selected instead.
    if (FEditType == TAdvEditType::etMoney && Text().size() > 3) {
        SelectAll();
    } else if (hadSelection) {
        setSelection(prefixLength + start, int(clipboardText.size()));
    } else {
        setCursorPosition(std::min(prefixLength + start + int(clipboardText.size()), int(text().size())));
    }
    RefreshLookup();
    if (FTabOnFullLength && FLengthLimit > 0 && Text().size() == FLengthLimit)
        PostTab();
}

void TISFEdit::DoCut()
{
    // The echo mode test keeps a password from reaching the clipboard; DoCopy has the same one.
    if (isReadOnly() || !hasSelectedText() || echoMode() != QLineEdit::Normal)
        return;
    if (!BeforeCutOrUndo())
        return;
    // Taken before the deletion, and without prefix or suffix.
    const QString part = SelectedValuePart();
    bool allow = true;
    if (OnClipboardCut)
        OnClipboardCut(this, part, allow);
    if (!allow)
        return;
    QGuiApplication::clipboard()->setText(part);
    del();
    if (FEditType == TAdvEditType::etMoney)
        MoneyReformat();
}

void TISFEdit::DoCopy()
{
    if (!hasSelectedText() || echoMode() != QLineEdit::Normal)
        return;
    const QString part = SelectedValuePart();
    bool allow = true;
    if (OnClipboardCopy)
        OnClipboardCopy(this, part, allow);
    if (allow)
        QGuiApplication::clipboard()->setText(part);
}

void TISFEdit::contextMenuEvent(QContextMenuEvent* event)
{
    // The caller owns this menu. exec blocks until it closes, so it can be deleted right after.
    QMenu* menu = createStandardContextMenu();
    // The menu's paste, cut, delete and undo go through the same routines as
    // the keyboard, so a paste is filtered whatever way it arrives.
    // The standard actions are told apart by the shortcut shown after their
    // text (the same in every language).
    auto shortcutOf = [](QKeySequence::StandardKey key) {
        return QKeySequence(key).toString(QKeySequence::NativeText);
    };
    for (QAction* action : menu->actions()) {
        const QString text = action->text();
        const QString shortcut = text.contains(u'\t') ? text.section(u'\t', -1) : QString();
        if (shortcut.isEmpty())
            continue;
        auto reroute = [&](auto slot) {
            // The built-in connection has to go first, or QLineEdit would carry out the action a
            // second time without the filters.
            QObject::disconnect(action, &QAction::triggered, nullptr, nullptr);
            connect(action, &QAction::triggered, this, slot);
        };
        if (shortcut == shortcutOf(QKeySequence::Paste))
            reroute([this] {
                if (EditorAccepts())
                    DoPaste();
            });
        else if (shortcut == shortcutOf(QKeySequence::Cut))
            reroute([this] {
                if (EditorAccepts())
                    DoCut();
            });
        else if (shortcut == shortcutOf(QKeySequence::Copy))
            reroute([this] { DoCopy(); });
        else if (shortcut == shortcutOf(QKeySequence::Delete))
            reroute([this] {
                // An artificial Delete key makes the menu entry obey the suffix and length rules
                // in KeyDown.
                QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
                keyPressEvent(&del);
            });
        else if (shortcut == shortcutOf(QKeySequence::Undo) || shortcut == shortcutOf(QKeySequence::Redo)) {
            const bool redo = shortcut == shortcutOf(QKeySequence::Redo);
            // redo is copied because it is local to this pass of the loop, while the slot runs
            // later, from exec.
            reroute([this, redo] {
                if (EditorAccepts() && BeforeCutOrUndo())
                    redo ? QLineEdit::redo() : QLineEdit::undo();
            });
        }
    }
    menu->exec(event->globalPos());
    delete menu;
}

// ---------------------------------------------------------------- focus

void TISFEdit::focusInEvent(QFocusEvent* event)
{
    // The starting point for Esc. It is the value only, since SetText adds prefix and suffix
    // again.
    FOldText = Text();
    if (FFocusAlign != TEditAlign::eaDefault) {
        FAlignBeforeFocus = FEditAlign;
        ApplyAlignment(FFocusAlign);
    }
    QLineEdit::focusInEvent(event);
    FocusEnterLook(event->reason());
}

void TISFEdit::focusOutEvent(QFocusEvent* event)
{
    // A popup takes the focus with this reason while the edit is still in use, so the lookup list
    // stays open then.
    if (FListWindow && event->reason() != Qt::PopupFocusReason)
        ShowLookupWindow(false);
    const bool floatOrMoney = FEditType == TAdvEditType::etFloat || FEditType == TAdvEditType::etMoney;
    if (floatOrMoney && FPrecision > 0 && (!Text().isEmpty() || !FAllowNumericNullValue)) {
        // SetDecimalValue marks the edit as modified. Completing the decimals, such as 5 to two
        // places, is no change by the user, so the earlier state is put back.
        const bool m = Modified();
        SetDecimalValue(DecimalValue());
        SetModified(m);
    }
    // Only edits that do not allow a null value turn an empty text into 0 on leaving.
    if (Text().isEmpty() && !FAllowNumericNullValue) {
        if (FEditType == TAdvEditType::etNumeric)
            SetText(QStringLiteral("0"));
        else if (floatOrMoney)
            SetDecimalValue(0);
    }
    // Runs after the value has its final form and before QLineEdit emits editingFinished. The
    // result does not hold the focus back.
    ValidateText(Text());
    QLineEdit::focusOutEvent(event);
    if (FFocusAlign != TEditAlign::eaDefault)
        ApplyAlignment(FAlignBeforeFocus);
    FocusExitLook();
}

void TISFEdit::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection()) {
        // The selection paste of X11, filtered like any other paste.
        if (EditorAccepts() && !isReadOnly() && BeforePaste()) {
            // The text goes in where the click was. Moving the caret also drops a selection, so
            // this paste inserts and does not replace.
            setCursorPosition(cursorPositionAt(event->pos()));
            PasteText(QGuiApplication::clipboard()->text(QClipboard::Selection));
        }
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    const int prefixLength = PrefixLength();
    const int valueEnd = prefixLength + int(Text().size());
    if (hasSelectedText()) {
        // A mouse selection is trimmed to the value after the button is released, so typing over
        // it cannot remove prefix or suffix.
        const int start = std::max(selectionStart(), prefixLength);
        const int end = std::min(selectionStart() + int(selectedText().size()), valueEnd);
        if (start != selectionStart() || end != selectionStart() + selectedText().size())
            setSelection(start, std::max(0, end - start));
    } else if (cursorPosition() < prefixLength) {
        // A click into the prefix selects the whole value, while one behind the value only moves
        // the caret back to its end.
        setSelection(prefixLength, valueEnd - prefixLength);
    } else if (cursorPosition() > valueEnd) {
        setCursorPosition(valueEnd);
    }
}
